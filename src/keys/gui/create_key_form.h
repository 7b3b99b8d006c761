#pragma once
// TCreateKey, "Create a Public Key": key size, where the primes come from, owner name and
// e-mail address, the password twice and the expiry date. Create checks the entries in the
// order the key creation asks for and stays open with an error box while one fails.

#include <QDialog>
#include <functional>
#include <optional>
#include <string>

#include "keys/key_creation.h"
#include "platform/interaction.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace sarvel {

class TCreateKey : public QDialog {
    Q_OBJECT
  public:
    explicit TCreateKey(Interaction& ui, QWidget* parent = nullptr);

    void setHelp(std::function<void()> help) { help_ = std::move(help); }

    // Prepares the dialog for a new key in the named ring: "Add key to: NAME", expiry one
    // year from today, the text fields empty and the name field focused.
    void prepare(const QString& ringName, const CivilDate& today);
    // Shows the dialog modally; the request, or nothing after Cancel.
    std::optional<KeyRequest> ask(const QString& ringName, const CivilDate& today);

    // The Create button: checks the entries; on success keeps the request and closes.
    void CreateBtnClick();
    // The request kept by the last successful Create; taking it clears the password fields.
    std::optional<KeyRequest> takeRequest();

    QLabel* RingLabel = nullptr;
    QGroupBox* KeySizeRG = nullptr;
    QGroupBox* PrimeGen = nullptr;
    QLineEdit* NameEdit = nullptr;
    QLineEdit* EMailEdit = nullptr;
    QLineEdit* PWEdit = nullptr;
    QLineEdit* ConfirmEdit = nullptr;
    QCheckBox* PWEchoCB = nullptr;
    QComboBox* KeyMonth = nullptr;
    QSpinBox* KeyDay = nullptr;
    QSpinBox* KeyYear = nullptr;
    QPushButton* CreateBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
    QPushButton* HelpBtn = nullptr;

  private:
    // The entries; nothing, with error set, when a password has a character that passwords
    // cannot hold.
    std::optional<KeyForm> readForm(std::string& error) const;
    void clearPasswords();

    Interaction& ui_;
    std::function<void()> help_;
    std::optional<KeyRequest> request_;
};

}  // namespace sarvel
