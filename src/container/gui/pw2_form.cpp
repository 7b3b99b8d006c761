/*
 * Asks for one existing password, with a caption and a note on case sensitivity set per call. ask
 * calls prepare, runs the dialog modally and then always calls takePassword. takePassword reads
 * the edit again and overwrites it, and the result is returned only when the dialog was accepted.
 * okPressed checks only that the text converts, shows the conversion error through ui_ when there
 * is one, and keeps the dialog open on failure.
 */
#include "container/gui/pw2_form.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "container/gui/pw1_form.h"
#include "container/password_rules.h"

namespace sarvel {

// ui may be null; then a text that fails conversion keeps the dialog open without any message.
TPW2Form::TPW2Form(QWidget* parent, Interaction* ui) : QDialog(parent), ui_(ui) {
    setObjectName("TPW2Form");
    PasswordEdit = new QLineEdit(this);
    PasswordEdit->setObjectName("PasswordEdit");
    PasswordEdit->setEchoMode(QLineEdit::Password);
    PasswordEdit->setMaxLength(static_cast<int>(kMaxPasswordLength));
    PasswordEdit->setMinimumWidth(260);
    CaseLabel = new QLabel(this);
    CaseLabel->setObjectName("CaseLabel");
    EchoCB = new QCheckBox("Echo asterisks", this);
    EchoCB->setObjectName("EchoCB");
    EchoCB->setChecked(true);
    connect(EchoCB, &QCheckBox::toggled, this, [this](bool on) {
        PasswordEdit->setEchoMode(on ? QLineEdit::Password : QLineEdit::Normal);
    });
    OKBtn = new QPushButton("OK", this);
    OKBtn->setObjectName("OKBtn");
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton("Cancel", this);
    CancelBtn->setObjectName("CancelBtn");
    connect(OKBtn, &QPushButton::clicked, this, &TPW2Form::okPressed);
    // Cancel closes directly; ask still calls takePassword afterwards, so the edit is overwritten
    // on both paths.
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);

    auto* form = new QFormLayout;
    form->addRow("Enter password:", PasswordEdit);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(CaseLabel);
    layout->addWidget(EchoCB);
    layout->addLayout(buttons);
}

void TPW2Form::prepare(std::string_view caption, bool caseSensitive) {
    setWindowTitle(QString::fromUtf8(caption.data(), static_cast<qsizetype>(caption.size())));
    CaseLabel->setText(caseSensitive ? "Case sensitivity is ON" : "Case sensitivity is OFF");
    // The edit is emptied both here and again in showEvent.
    PasswordEdit->clear();
}

std::optional<SecureString> TPW2Form::ask(std::string_view caption, bool caseSensitive) {
    prepare(caption, caseSensitive);
    const bool ok = exec() == QDialog::Accepted;
    // Called before the Cancel check so the edit is overwritten whether or not the password is
    // returned.
    std::optional<SecureString> password = takePassword();
    if (!ok) return std::nullopt;
    return password;
}

void TPW2Form::okPressed() {
    // A character without a Windows-1252 form cannot be part of any container's password.
    std::string error;
    // The converted password is dropped here; takePassword converts the text again after exec
    // returns.
    if (!SecureText(PasswordEdit->text(), error)) {
        if (ui_ != nullptr) ui_->message(Box::Error, error, Buttons::Ok);
        return;
    }
    accept();
}

std::optional<SecureString> TPW2Form::takePassword() {
    std::string error;
    std::optional<SecureString> password = SecureText(PasswordEdit->text(), error);
    // The edit holds fifteen x's afterwards whatever the password's length, and the conversion
    // error is not reported here.
    PasswordEdit->setText("xxxxxxxxxxxxxxx");
    return password;
}

void TPW2Form::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Focus goes to the emptied edit each time the dialog appears.
    PasswordEdit->clear();
    PasswordEdit->setFocus();
}

}  // namespace sarvel
