#pragma once
// TPubKeySelect, "Select a public key": one key of a key ring, picked from a drop-down list
// of the ring's list lines. It starts with the default key ring and key; "Key Ring" lists
// another ring. Used to choose the key that signs or verifies, and the default key of the
// configuration.

#include <QDialog>
#include <functional>
#include <optional>
#include <string>

#include "keys/key_record.h"
#include "platform/interaction.h"

class QComboBox;
class QLabel;
class QPushButton;

namespace sarvel {

struct SelectedKey {
    std::string ring;   // full path of the key ring
    size_t index = 0;   // the record's position in the ring
    std::string label;  // the first 9 characters of the chosen line
    KeyRecord record;
};

class TPubKeySelect : public QDialog {
    Q_OBJECT
  public:
    explicit TPubKeySelect(Interaction& ui, QWidget* parent = nullptr);

    // Asks for a key-ring file to list ("Select a key ring file to open"); empty: cancelled.
    using RingChooser = std::function<std::string(QWidget* parent)>;
    void setRingChooser(RingChooser chooser) { chooseRing_ = std::move(chooser); }

    // Sets the caption and lists the ring (when one is given), selecting the line with the
    // label or else the first line.
    void prepare(const QString& caption, const std::string& ring, const std::string& label);
    // Shows the dialog modally; the chosen key with its record, or nothing when no key was
    // chosen or its record could not be read whole.
    std::optional<SelectedKey> ask(const QString& caption, const std::string& ring,
                                   const std::string& label);

    // Lists a ring: "Error opening PATH" or "Unrecognized format in PATH" leave the list
    // empty and no ring selected.
    bool LoadKeyRing(const std::string& ring);
    void KeyRingBtnClick();
    // The key of the chosen line, read from the ring; nothing when none is chosen.
    std::optional<SelectedKey> chosenKey() const;

    QLabel* KeyLabel = nullptr;
    QComboBox* KeyRingCB = nullptr;
    QPushButton* KeyRingBtn = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

  private:
    Interaction& ui_;
    RingChooser chooseRing_;
    std::string ring_;
};

}  // namespace sarvel
