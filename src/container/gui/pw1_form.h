#pragma once
// TPW1Form, "Encryption Password": the password typed twice, with the options "Case
// sensitive", "8 character minimum" and "Echo asterisks". One window serves the whole run of
// the program, so the options keep the state the user left them in.

#include <QDialog>
#include <optional>
#include <string>

#include "platform/interaction.h"

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace sarvel {

class TPW1Form : public QDialog {
    Q_OBJECT
  public:
    explicit TPW1Form(Interaction& ui, QWidget* parent = nullptr);

    // Shows the dialog modally; the accepted password, or nothing after Cancel.
    std::optional<NewPassword> ask();
    // The OK button: checks the rules (the dialog stays open with an error box when one
    // fails), then keeps the password and closes.
    void okPressed();
    // The password kept by the last OK; taking it leaves nothing behind in the window.
    std::optional<NewPassword> takePassword();

    QLineEdit* PasswordEdit = nullptr;
    QLineEdit* ConfirmEdit = nullptr;
    QCheckBox* CaseCB = nullptr;
    QCheckBox* MinimumCB = nullptr;
    QCheckBox* EchoCB = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

  public slots:
    void reject() override;  // Cancel empties both edits

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void clearEdits();

    Interaction& ui_;
    std::optional<NewPassword> accepted_;
};

// Overwrites what a password edit held, then empties it.
void ScrubEdit(QLineEdit* edit);
// The edit's text as the Windows-1252 bytes of a password (see PasswordFromTyped), without
// leaving a plain copy behind; nothing, with error set, when a character has no such form.
std::optional<SecureString> SecureText(const QString& text, std::string& error);

}  // namespace sarvel
