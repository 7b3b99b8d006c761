#pragma once
// TPW2Form: the password of a container, captioned with the source name, with the note
// whether case sensitivity is on and "Echo asterisks".

#include <QDialog>
#include <optional>
#include <string_view>

#include "platform/interaction.h"
#include "platform/secure_memory.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace sarvel {

class TPW2Form : public QDialog {
    Q_OBJECT
  public:
    // ui shows the refusal of a character that no password can hold.
    explicit TPW2Form(QWidget* parent = nullptr, Interaction* ui = nullptr);

    // Prepares the window: caption, case note, an empty edit.
    void prepare(std::string_view caption, bool caseSensitive);
    // Shows it modally; the password, or nothing after Cancel.
    std::optional<SecureString> ask(std::string_view caption, bool caseSensitive);
    // Reads the password as Windows-1252 bytes and overwrites the edit with
    // "xxxxxxxxxxxxxxx"; nothing when a character has no Windows-1252 form.
    std::optional<SecureString> takePassword();

    QLineEdit* PasswordEdit = nullptr;
    QLabel* CaseLabel = nullptr;
    QCheckBox* EchoCB = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void okPressed();
    Interaction* ui_;
};

}  // namespace sarvel
