#pragma once
// TPW3Form, the private-key dialog of a public-key container: the container's recipient and
// trustee key blocks, the user's own key from a key ring and its password. Decrypt in either
// group checks the choice and closes the window; the caller unwraps and, for trustees, shows
// the window again until enough shares are in.

#include <QDialog>
#include <functional>
#include <optional>
#include <string>

#include "container/public_key_hooks.h"
#include "keys/private_key_unlock.h"
#include "platform/interaction.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace sarvel {

class TPW3Form : public QDialog {
    Q_OBJECT
  public:
    explicit TPW3Form(Interaction& ui, QWidget* parent = nullptr);
    ~TPW3Form() override;

    // Asks for a key-ring file to list ("Select a key ring file to open"); empty: cancelled.
    using RingChooser = std::function<std::string(QWidget* parent)>;
    void setRingChooser(RingChooser chooser) { chooseRing_ = std::move(chooser); }
    // The options' default key ring and the user's own key label.
    void setOwnKey(const std::string& ring, const std::string& label) {
        defaultRing_ = ring;
        ownLabel_ = label;
    }
    // Fills the caption, the two groups and their id lists from the container.
    void setContainer(const PublicKeyContainer& container, const std::string& sourceName);
    // Before every showing: the own key from the default ring when none is chosen yet, each
    // id list on the own key (or its first line), an empty password with the focus.
    void prepare();

    // Lists a ring in PubKeyCB; an unreadable ring leaves it empty after its message.
    bool LoadKeyRing(const std::string& ring);
    void KeyRingBtnClick();
    void RecipientDecryptBtnClick();
    void TrusteeDecryptBtnClick();
    // After the window closed with a Decrypt: the choice, the password taken out of its edit.
    std::optional<PrivateKeyChoice> takeChoice();
    // Shows which trustee shares are in: the block's line is marked, and the share line counts.
    void shareDecrypted(size_t row, size_t count, size_t threshold);

    QGroupBox* RecipientGB = nullptr;
    QLabel* RecipientLabel = nullptr;
    QComboBox* KeyIDCB = nullptr;
    QPushButton* RecipientDecryptBtn = nullptr;
    QGroupBox* TrusteeGB = nullptr;
    QLabel* TrusteeLabel = nullptr;
    QComboBox* TrustIDCB = nullptr;
    QLabel* ShareLabel = nullptr;  // "Shares decrypted: 1 of 2" once the first share is in
    QPushButton* TrusteeDecryptBtn = nullptr;
    QGroupBox* PubKeyGB = nullptr;
    QComboBox* PubKeyCB = nullptr;
    QLabel* RingPanel = nullptr;
    QPushButton* KeyRingBtn = nullptr;
    QLineEdit* PasswordEdit = nullptr;
    QCheckBox* EchoCB = nullptr;
    QPushButton* CancelBtn = nullptr;

  protected:
    void showEvent(QShowEvent* event) override;

  public slots:
    void reject() override;  // Cancel leaves no password behind

  private:
    void decryptPressed(bool trustee);
    void focusMoved(QWidget* now);

    Interaction& ui_;
    RingChooser chooseRing_;
    std::string defaultRing_;
    std::string ownLabel_;
    std::string ring_;  // the ring listed in PubKeyCB
    std::optional<PrivateKeyChoice> choice_;
    QMetaObject::Connection focusWatch_;  // the application's focus changes, while we exist
};

}  // namespace sarvel
