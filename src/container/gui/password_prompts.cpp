#include "container/gui/password_prompts.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace sarvel {
namespace {

constexpr int kMaxPassword = 50;

QLineEdit* passwordEdit(QWidget* parent, const char* name) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setEchoMode(QLineEdit::Password);
    edit->setMaxLength(kMaxPassword);
    edit->setMinimumWidth(260);
    return edit;
}

// Overwrites what the edit held before it is cleared.
void scrub(QLineEdit* edit) {
    edit->setText(QString(edit->text().size(), 'x'));
    edit->clear();
}

}  // namespace

std::string_view NewPasswordError(std::string_view password, std::string_view confirmation,
                                  bool eightCharacterMinimum) {
    if (password != confirmation) return "Password mismatch, try again.";
    if (eightCharacterMinimum && password.size() < 8) return "Password is less than 8 characters.";
    if (password.empty()) return "No password entered.";
    return {};
}

std::optional<NewPassword> PromptNewPassword(QWidget* parent, Interaction& ui) {
    QDialog dialog(parent);
    dialog.setObjectName("TPW1Form");
    dialog.setWindowTitle("Encryption Password");
    QLineEdit* first = passwordEdit(&dialog, "PasswordEdit");
    QLineEdit* second = passwordEdit(&dialog, "ConfirmEdit");
    auto* options = new QGroupBox("Password options", &dialog);
    auto* caseSensitive = new QCheckBox("Case sensitive", options);
    auto* minimum = new QCheckBox("8 character minimum", options);
    auto* echo = new QCheckBox("Echo asterisks", options);
    for (QCheckBox* box : {caseSensitive, minimum, echo}) box->setChecked(true);
    auto* optionsLayout = new QVBoxLayout(options);
    optionsLayout->addWidget(caseSensitive);
    optionsLayout->addWidget(minimum);
    optionsLayout->addWidget(echo);
    QObject::connect(echo, &QCheckBox::toggled, &dialog, [first, second](bool on) {
        first->setEchoMode(on ? QLineEdit::Password : QLineEdit::Normal);
        second->setEchoMode(on ? QLineEdit::Password : QLineEdit::Normal);
    });
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    auto* form = new QFormLayout;
    form->addRow("Enter password:", first);
    form->addRow("Enter again to confirm:", second);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addLayout(form);
    layout->addWidget(options);
    layout->addWidget(buttons);

    std::optional<NewPassword> result;
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
        SecureString password(first->text().toStdString());
        const SecureString confirmation(second->text().toStdString());
        const std::string_view error =
            NewPasswordError(password.view(), confirmation.view(), minimum->isChecked());
        if (!error.empty()) {
            ui.message(Box::Error, error, Buttons::Ok);
            return;
        }
        NewPassword accepted;
        accepted.caseSensitive = caseSensitive->isChecked();
        std::string text(password.view().substr(0, kMaxPassword));
        if (!accepted.caseSensitive) {
            for (char& c : text) {
                if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
            }
        }
        accepted.password.assign(text);
        secureZero(text.data(), text.size());
        result = std::move(accepted);
        dialog.accept();
    });
    dialog.exec();
    scrub(first);
    scrub(second);
    return result;
}

std::optional<SecureString> PromptPassword(QWidget* parent, std::string_view caption,
                                           bool caseSensitive) {
    QDialog dialog(parent);
    dialog.setObjectName("TPW2Form");
    dialog.setWindowTitle(
        QString::fromUtf8(caption.data(), static_cast<qsizetype>(caption.size())));
    QLineEdit* edit = passwordEdit(&dialog, "PasswordEdit");
    auto* note =
        new QLabel(caseSensitive ? "Case sensitivity is ON" : "Case sensitivity is OFF", &dialog);
    auto* echo = new QCheckBox("Echo asterisks", &dialog);
    echo->setChecked(true);
    QObject::connect(echo, &QCheckBox::toggled, &dialog, [edit](bool on) {
        edit->setEchoMode(on ? QLineEdit::Password : QLineEdit::Normal);
    });
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto* form = new QFormLayout;
    form->addRow("Enter password:", edit);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addLayout(form);
    layout->addWidget(note);
    layout->addWidget(echo);
    layout->addWidget(buttons);

    std::optional<SecureString> result;
    if (dialog.exec() == QDialog::Accepted) result.emplace(edit->text().toStdString());
    scrub(edit);
    return result;
}

}  // namespace sarvel
