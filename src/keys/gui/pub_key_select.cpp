/*
 * Builds and runs the key picker. The constructor lays out a label, a monospace drop-down and
 * three buttons. prepare resets everything and lists the given ring through LoadKeyRing, and ask
 * runs the dialog and turns the chosen line into a SelectedKey through chosenKey. ring_ names the
 * ring whose lines fill KeyRingCB and is set only after that ring reads without error, so an empty
 * ring_ means there is nothing to choose. chosenKey reads the record again from the file at the
 * line's index; no records are kept in memory.
 */
#include "keys/gui/pub_key_select.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "keys/key_ring.h"

namespace sarvel {

TPubKeySelect::TPubKeySelect(Interaction& ui, QWidget* parent) : QDialog(parent), ui_(ui) {
    setObjectName("TPubKeySelect");
    setWindowTitle("Select a public key");
    KeyLabel = new QLabel("No key ring selected", this);
    KeyLabel->setObjectName("KeyLabel");
    KeyRingCB = new QComboBox(this);
    KeyRingCB->setObjectName("KeyRingCB");
    KeyRingCB->setMinimumContentsLength(40);
    KeyRingCB->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // A typewriter-style fixed font keeps the columns of the list lines aligned.
    QFont fixed = KeyRingCB->font();
    fixed.setStyleHint(QFont::TypeWriter);
    fixed.setFamily("monospace");
    KeyRingCB->setFont(fixed);
    KeyLabel->setBuddy(KeyRingCB);
    KeyRingBtn = new QPushButton("&Key Ring", this);
    KeyRingBtn->setObjectName("KeyRingBtn");
    KeyRingBtn->setToolTip("Open another key ring");
    OKBtn = new QPushButton("OK", this);
    OKBtn->setObjectName("OKBtn");
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton("Cancel", this);
    CancelBtn->setObjectName("CancelBtn");

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(KeyRingBtn);
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(KeyLabel);
    layout->addWidget(KeyRingCB);
    layout->addLayout(buttons);

    connect(KeyRingBtn, &QPushButton::clicked, this, &TPubKeySelect::KeyRingBtnClick);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

void TPubKeySelect::prepare(const QString& caption, const std::string& ring,
                            const std::string& label) {
    setWindowTitle(caption);
    KeyRingCB->clear();
    ring_.clear();
    KeyLabel->setText("No key ring selected");
    // An empty path or an unreadable ring leaves nothing listed; in the second case LoadKeyRing
    // has already shown its error box.
    if (ring.empty() || !LoadKeyRing(ring)) return;
    // MatchStartsWith finds the line that begins with the label; with no label or no match the
    // first line is taken.
    const int found = label.empty()
                          ? -1
                          : KeyRingCB->findText(QString::fromStdString(label), Qt::MatchStartsWith);
    KeyRingCB->setCurrentIndex(found >= 0 ? found : 0);
}

std::optional<SelectedKey> TPubKeySelect::ask(const QString& caption, const std::string& ring,
                                              const std::string& label) {
    prepare(caption, ring, label);
    if (exec() != QDialog::Accepted) return std::nullopt;
    return chosenKey();
}

bool TPubKeySelect::LoadKeyRing(const std::string& ring) {
    // Clearing before the read means a failed read leaves an empty list and an empty ring_, never
    // the previous ring's lines.
    KeyRingCB->clear();
    ring_.clear();
    KeyLabel->setText("No key ring selected");
    const KeyRing keys = ReadKeyRing(ring);
    if (keys.status != RingStatus::Ok) {
        ui_.message(Box::Error, RingErrorText(keys.status, ring));
        return false;
    }
    for (const KeyRecord& record : keys.records) {
        KeyRingCB->addItem(QString::fromStdString(ListLine(record)));
    }
    ring_ = ring;
    KeyLabel->setText(QString::fromStdString(CountLine(keys.records.size(), RingFileName(ring))));
    // An empty ring gets index -1, so chosenKey returns nothing instead of reading record 0.
    KeyRingCB->setCurrentIndex(keys.records.empty() ? -1 : 0);
    return true;
}

void TPubKeySelect::KeyRingBtnClick() {
    if (!chooseRing_) return;
    // An empty path means the chooser was cancelled, and the current list stays as it is.
    const std::string ring = chooseRing_(this);
    if (!ring.empty()) LoadKeyRing(ring);
}

std::optional<SelectedKey> TPubKeySelect::chosenKey() const {
    const int index = KeyRingCB->currentIndex();
    if (ring_.empty() || index < 0) return std::nullopt;
    RingStatus status = RingStatus::Ok;
    // The list index is the record's position in the ring, because LoadKeyRing adds one line per
    // record in ring order. If the file changed since it was listed, the read can fail: with
    // status Ok or BadIndex nothing is shown, and any other status gets the ring's error box.
    auto record = ReadKeyRecord(ring_, static_cast<size_t>(index), &status);
    if (!record) {
        if (status != RingStatus::Ok && status != RingStatus::BadIndex) {
            ui_.message(Box::Error, RingErrorText(status, ring_));
        }
        return std::nullopt;
    }
    SelectedKey key;
    key.ring = ring_;
    key.index = static_cast<size_t>(index);
    // The label is the line's first 9 characters, the same prefix that prepare matches a label
    // against.
    key.label = KeyRingCB->currentText().left(9).toStdString();
    key.record = *record;
    return key;
}

}  // namespace sarvel
