/*
 * Runs the recipient picker over a RecipientList owned by the caller. The left list shows a key
 * ring and the right list mirrors list_; Add, Remove and Clear change list_ and then rebuild the
 * right list through showRecipients. ring_ holds the path of the listed ring and is set only after
 * a successful read, and Add reads each selected record again from that file by its row. The
 * enabled state of Add, Remove, Clear and OK follows the selections and the list size, and OK
 * stays disabled while list_ is empty.
 */
#include "keys/gui/recipients_form.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "keys/key_ring.h"

namespace sarvel {
namespace {

QPushButton* button(QWidget* parent, const char* name, const QString& text, const QString& tip) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setToolTip(tip);
    return b;
}

QListWidget* keyList(QWidget* parent, const char* name) {
    auto* list = new QListWidget(parent);
    list->setObjectName(name);
    // Extended selection lets one press add or remove several keys.
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    QFont fixed = list->font();
    fixed.setStyleHint(QFont::TypeWriter);
    fixed.setFamily("monospace");
    list->setFont(fixed);
    list->setMinimumWidth(300);
    return list;
}

}  // namespace

TRecipients::TRecipients(RecipientList& list, Interaction& ui, QWidget* parent)
    : QDialog(parent), list_(list), ui_(ui) {
    setObjectName("TRecipients");
    setWindowTitle("Select Recipients");
    KeyRingLB = keyList(this, "KeyRingLB");
    RecipientLB = keyList(this, "RecipientLB");
    KeyRingLB->setAccessibleName("Keys in the key ring");
    RecipientLB->setAccessibleName("Recipients");
    RingLabel = new QLabel("No key ring selected", this);
    RingLabel->setObjectName("RingLabel");
    RingLabel->setBuddy(KeyRingLB);
    RecipientLabel = new QLabel("Recipients: 0", this);
    RecipientLabel->setObjectName("RecipientLabel");
    RecipientLabel->setBuddy(RecipientLB);
    TrusteeLabel = new QLabel("Trustees: 0/0", this);
    TrusteeLabel->setObjectName("TrusteeLabel");
    KeyRingBtn = button(this, "KeyRingBtn", "&Key Ring", "Open a public key ring");
    DefaultBtn = button(this, "DefaultBtn", "&Default", "Open default key ring");
    AddBtn = button(this, "AddBtn", "&Add", "Add selected keys to recipient list");
    RemoveBtn = button(this, "RemoveBtn", "&Remove", "Remove selected recipients from list");
    ClearBtn = button(this, "ClearBtn", "C&lear", "Remove all recipients from list");
    OKBtn = button(this, "OKBtn", "OK", "Continue with encryption process");
    OKBtn->setDefault(true);
    CancelBtn = button(this, "CancelBtn", "Cancel", "Cancel encryption");
    HelpBtn = button(this, "HelpBtn", "&Help", "Help on choosing recipients");

    auto* middle = new QVBoxLayout;
    middle->addStretch();
    middle->addWidget(AddBtn);
    middle->addWidget(RemoveBtn);
    middle->addWidget(ClearBtn);
    middle->addStretch();
    auto* grid = new QGridLayout;
    grid->addWidget(RingLabel, 0, 0);
    grid->addWidget(RecipientLabel, 0, 2);
    grid->addWidget(KeyRingLB, 1, 0);
    grid->addLayout(middle, 1, 1);
    grid->addWidget(RecipientLB, 1, 2);
    grid->addWidget(TrusteeLabel, 2, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(KeyRingBtn);
    buttons->addWidget(DefaultBtn);
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    buttons->addWidget(HelpBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);

    connect(KeyRingBtn, &QPushButton::clicked, this, &TRecipients::KeyRingBtnClick);
    connect(DefaultBtn, &QPushButton::clicked, this, &TRecipients::DefaultBtnClick);
    connect(AddBtn, &QPushButton::clicked, this, &TRecipients::AddBtnClick);
    connect(RemoveBtn, &QPushButton::clicked, this, &TRecipients::RemoveBtnClick);
    connect(ClearBtn, &QPushButton::clicked, this, &TRecipients::ClearBtnClick);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(HelpBtn, &QPushButton::clicked, this, [this] {
        if (help_) help_();
    });
    connect(KeyRingLB, &QListWidget::itemSelectionChanged, this,
            &TRecipients::ringSelectionChanged);
    connect(RecipientLB, &QListWidget::itemSelectionChanged, this,
            &TRecipients::recipientSelectionChanged);
    // A click in the list leaves Clear, like Remove, enabled only while a recipient is selected;
    // Add and Remove enable it again while the list is not empty.
    connect(RecipientLB, &QListWidget::itemClicked, this,
            [this] { ClearBtn->setEnabled(!RecipientLB->selectedItems().isEmpty()); });
    // Starting with prepare makes the labels and enabled buttons match list_ before the first real
    // prepare.
    prepare(0, 0, CivilDate{});
}

void TRecipients::prepare(int trusteeThreshold, int trusteeCount, const CivilDate& today) {
    // today_ is passed to list_.add for each added key. The listed ring is dropped, but list_ is
    // kept and shown again.
    today_ = today;
    KeyRingLB->clear();
    ring_.clear();
    RingLabel->setText("No key ring selected");
    TrusteeLabel->setText(QString("Trustees: %1/%2").arg(trusteeThreshold).arg(trusteeCount));
    showRecipients();
}

void TRecipients::showRecipients() {
    RecipientLB->clear();
    for (const KeyRecord& record : list_.records()) {
        RecipientLB->addItem(QString::fromStdString(ListLine(record)));
    }
    RecipientLabel->setText(QString("Recipients: %1").arg(list_.size()));
    // Both enable rules run after every rebuild, because clearing RecipientLB empties its
    // selection and the list size may have changed.
    ringSelectionChanged();
    recipientSelectionChanged();
}

void TRecipients::ringSelectionChanged() {
    // Add needs a listed ring as well as a selection, because AddBtnClick reads the records from
    // ring_.
    AddBtn->setEnabled(!ring_.empty() && !KeyRingLB->selectedItems().isEmpty());
}

void TRecipients::recipientSelectionChanged() {
    RemoveBtn->setEnabled(!RecipientLB->selectedItems().isEmpty());
    // Clear and OK follow the list size, not the selection; for example, with 3 recipients and
    // none selected, Remove is disabled while Clear and OK are enabled.
    ClearBtn->setEnabled(list_.size() > 0);
    OKBtn->setEnabled(list_.size() > 0);
}

bool TRecipients::LoadKeyRing(const std::string& ring) {
    KeyRingLB->clear();
    ring_.clear();
    RingLabel->setText("No key ring selected");
    const KeyRing keys = ReadKeyRing(ring);
    if (keys.status != RingStatus::Ok) {
        ui_.message(Box::Error, RingErrorText(keys.status, ring));
        // After a failed read the ring list is empty, so this disables Add.
        ringSelectionChanged();
        return false;
    }
    for (const KeyRecord& record : keys.records) {
        KeyRingLB->addItem(QString::fromStdString(ListLine(record)));
    }
    ring_ = ring;
    RingLabel->setText(QString::fromStdString(CountLine(keys.records.size(), RingFileName(ring))));
    ringSelectionChanged();
    return true;
}

void TRecipients::KeyRingBtnClick() {
    if (!chooseRing_) return;
    const std::string ring = chooseRing_(this);
    if (!ring.empty()) LoadKeyRing(ring);
}

void TRecipients::DefaultBtnClick() {
    if (defaultLabel_.empty()) {
        ui_.message(Box::Information,
                    "You must specify a default key with the\rConfigure button on the Main page.");
        return;
    }
    // A failed load has shown its own error box, so there is nothing left to report here.
    if (!LoadKeyRing(defaultRing_)) return;
    const QString label = QString::fromStdString(defaultLabel_);
    for (int row = 0; row < KeyRingLB->count(); ++row) {
        // Compares each line's first 9 characters with the whole label; the first match becomes
        // the only selection and the search stops.
        if (KeyRingLB->item(row)->text().left(9) == label) {
            KeyRingLB->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
            return;
        }
    }
    ui_.message(Box::Warning, "Default key " + defaultLabel_ + " not found.");
}

void TRecipients::AddBtnClick() {
    if (ring_.empty()) return;
    // Rows are walked in ring order, and each selected record is read afresh from ring_ at its
    // row, which is its position in the ring because LoadKeyRing lists one line per record in
    // order.
    for (int row = 0; row < KeyRingLB->count(); ++row) {
        if (!KeyRingLB->item(row)->isSelected()) continue;
        // The limit is checked before each addition, so a selection that crosses
        // kMaxRecipientCount adds keys up to the limit, shows the box once and stops.
        if (list_.size() >= kMaxRecipientCount) {
            ui_.message(Box::Information, "Maximum limit of 250 recipients has been reached.");
            break;
        }
        RingStatus status = RingStatus::Ok;
        const auto record = ReadKeyRecord(ring_, static_cast<size_t>(row), &status);
        if (!record) {
            // The ring changed on disk since it was listed.
            ui_.message(Box::Error, "Stream error reading key");
            break;
        }
        // Stopped from list_.add ends the loop and leaves the remaining selected keys out; any
        // other outcome goes on to the next selected row.
        if (list_.add(*record, today_, ui_) == AddOutcome::Stopped) break;
    }
    // The right list is rebuilt even after a break, so the keys added before it are shown.
    showRecipients();
}

void TRecipients::RemoveBtnClick() {
    // Rows are removed from the bottom up so each removal leaves the rows still to visit where
    // they were. Going top-down and removing rows 1 and 3 would remove old rows 1 and 4, because
    // old row 3 moves up to row 2.
    for (int row = RecipientLB->count() - 1; row >= 0; --row) {
        if (RecipientLB->item(row)->isSelected()) list_.remove(static_cast<size_t>(row));
    }
    showRecipients();
}

void TRecipients::ClearBtnClick() {
    list_.clear();
    showRecipients();
}

}  // namespace sarvel
