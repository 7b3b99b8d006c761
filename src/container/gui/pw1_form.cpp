/*
 * Asks for a new password twice, with three options preset checked, and hands back only a password
 * that CheckNewPassword accepted. okPressed converts both edits with SecureText and reports a
 * conversion failure through the Interaction. It then passes both passwords and the two rule
 * options to CheckNewPassword, and only an empty error stores the result in accepted_ and closes
 * the dialog. ask clears accepted_, runs the dialog modally and moves the result out through
 * takePassword. OK and Cancel both scrub the edits, but nothing resets the option boxes between
 * runs.
 */
#include "container/gui/pw1_form.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "container/password_rules.h"

namespace sarvel {

void ScrubEdit(QLineEdit* edit) {
    // The text is first replaced by as many 'x' characters as it held (a 12-character entry
    // becomes twelve x's), then emptied.
    edit->setText(QString(edit->text().size(), QLatin1Char('x')));
    edit->clear();
}

std::optional<SecureString> SecureText(const QString& text, std::string& error) {
    // A temporary UTF-8 copy of the typed text, handed to PasswordFromTyped as a string_view.
    QByteArray bytes = text.toUtf8();
    std::optional<SecureString> secret = PasswordFromTyped(
        std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())), error);
    // The temporary bytes go to secureZero after both success and failure, before the result is
    // returned.
    secureZero(bytes.data(), static_cast<size_t>(bytes.size()));
    return secret;
}

namespace {

QLineEdit* passwordEdit(QWidget* parent, const char* name) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setEchoMode(QLineEdit::Password);
    // Typing stops at kMaxPasswordLength characters, so longer input never reaches the rule check.
    edit->setMaxLength(static_cast<int>(kMaxPasswordLength));
    edit->setMinimumWidth(260);
    return edit;
}

QCheckBox* option(QWidget* parent, const char* name, const QString& text) {
    auto* box = new QCheckBox(text, parent);
    box->setObjectName(name);
    // Every option starts checked, but only when the window is built; later runs keep whatever the
    // user left.
    box->setChecked(true);
    return box;
}

}  // namespace

TPW1Form::TPW1Form(Interaction& ui, QWidget* parent) : QDialog(parent), ui_(ui) {
    setObjectName("TPW1Form");
    setWindowTitle("Encryption Password");
    PasswordEdit = passwordEdit(this, "PasswordEdit");
    ConfirmEdit = passwordEdit(this, "ConfirmEdit");
    auto* options = new QGroupBox("Password options", this);
    options->setObjectName("OptionsGB");
    CaseCB = option(options, "CaseCB", "Case sensitive");
    MinimumCB = option(options, "MinimumCB", "8 character minimum");
    EchoCB = option(options, "EchoCB", "Echo asterisks");
    auto* optionsLayout = new QVBoxLayout(options);
    for (QCheckBox* box : {CaseCB, MinimumCB, EchoCB}) optionsLayout->addWidget(box);
    // Checked masks both edits and unchecked shows them plainly; the two edits always switch
    // together.
    connect(EchoCB, &QCheckBox::toggled, this, [this](bool on) {
        const auto mode = on ? QLineEdit::Password : QLineEdit::Normal;
        PasswordEdit->setEchoMode(mode);
        ConfirmEdit->setEchoMode(mode);
    });

    OKBtn = new QPushButton("OK", this);
    OKBtn->setObjectName("OKBtn");
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton("Cancel", this);
    CancelBtn->setObjectName("CancelBtn");
    connect(OKBtn, &QPushButton::clicked, this, &TPW1Form::okPressed);
    // Cancel reaches the reject override below, as Escape does, so accepted_ is cleared and the
    // edits are scrubbed.
    connect(CancelBtn, &QPushButton::clicked, this, &TPW1Form::reject);

    auto* form = new QFormLayout;
    form->addRow("Enter password:", PasswordEdit);
    form->addRow("Enter again to confirm:", ConfirmEdit);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(options);
    layout->addLayout(buttons);
}

std::optional<NewPassword> TPW1Form::ask() {
    // Without this reset, a dialog closed without OK could return a password kept from an earlier
    // run.
    accepted_.reset();
    exec();
    return takePassword();
}

std::optional<NewPassword> TPW1Form::takePassword() {
    // A moved-from optional is still engaged, so the explicit reset is what leaves accepted_
    // empty.
    std::optional<NewPassword> result = std::move(accepted_);
    accepted_.reset();
    return result;
}

void TPW1Form::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Each time the dialog appears, the cursor starts in the first edit.
    PasswordEdit->setFocus();
}

void TPW1Form::okPressed() {
    std::string error;
    const std::optional<SecureString> password = SecureText(PasswordEdit->text(), error);
    std::optional<SecureString> confirmation;
    // The confirmation is converted only when the first edit converted, so error holds the first
    // failure's message.
    if (password) confirmation = SecureText(ConfirmEdit->text(), error);
    if (!password || !confirmation) {
        ui_.message(Box::Error, error, Buttons::Ok);
        return;
    }
    // Only the case and minimum options take part in the rules; Echo only changes how the edits
    // display.
    NewPasswordCheck check = CheckNewPassword(
        {password->view(), confirmation->view(), CaseCB->isChecked(), MinimumCB->isChecked()});
    if (!check.error.empty()) {
        ui_.message(Box::Error, check.error, Buttons::Ok);
        return;
    }
    // The password is kept and the edits scrubbed before accept() ends exec() in ask.
    accepted_ = std::move(check.accepted);
    clearEdits();
    accept();
}

void TPW1Form::reject() {
    // Clearing here makes takePassword return nothing after a Cancel.
    accepted_.reset();
    clearEdits();
    QDialog::reject();
}

void TPW1Form::clearEdits() {
    ScrubEdit(PasswordEdit);
    ScrubEdit(ConfirmEdit);
}

}  // namespace sarvel
