#pragma once
// TRecipients, "Select Recipients": the keys of a key ring on the left, the recipient list on
// the right. The list itself belongs to the caller and outlives the window, so the recipients
// chosen for one encryption are offered again for the next.

#include <QDialog>
#include <functional>
#include <string>

#include "keys/recipients.h"
#include "platform/interaction.h"

class QLabel;
class QListWidget;
class QPushButton;

namespace sarvel {

class TRecipients : public QDialog {
    Q_OBJECT
  public:
    TRecipients(RecipientList& list, Interaction& ui, QWidget* parent = nullptr);

    // Asks for a key-ring file to list ("Select a key ring file to open"); empty: cancelled.
    using RingChooser = std::function<std::string(QWidget* parent)>;
    void setRingChooser(RingChooser chooser) { chooseRing_ = std::move(chooser); }
    void setHelp(std::function<void()> help) { help_ = std::move(help); }
    // The options' default key ring and key label, for "Default".
    void setDefaultKey(const std::string& ring, const std::string& label) {
        defaultRing_ = ring;
        defaultLabel_ = label;
    }
    // The state before the window shows: no ring listed, the recipients as they are, the
    // trustee line filled in.
    void prepare(int trusteeThreshold, int trusteeCount, const CivilDate& today);

    // Lists a ring; an unreadable ring leaves the list empty with its message.
    bool LoadKeyRing(const std::string& ring);
    void KeyRingBtnClick();
    void DefaultBtnClick();
    void AddBtnClick();
    void RemoveBtnClick();
    void ClearBtnClick();

    QListWidget* KeyRingLB = nullptr;
    QListWidget* RecipientLB = nullptr;
    QLabel* RingLabel = nullptr;
    QLabel* RecipientLabel = nullptr;
    QLabel* TrusteeLabel = nullptr;
    QPushButton* KeyRingBtn = nullptr;
    QPushButton* DefaultBtn = nullptr;
    QPushButton* AddBtn = nullptr;
    QPushButton* RemoveBtn = nullptr;
    QPushButton* ClearBtn = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
    QPushButton* HelpBtn = nullptr;

  private:
    void showRecipients();
    void ringSelectionChanged();
    void recipientSelectionChanged();

    RecipientList& list_;
    Interaction& ui_;
    RingChooser chooseRing_;
    std::function<void()> help_;
    std::string defaultRing_;
    std::string defaultLabel_;
    std::string ring_;  // the ring listed in KeyRingLB; empty when none
    CivilDate today_{};
};

}  // namespace sarvel
