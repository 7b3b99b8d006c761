/*
 * Builds the encryption options dialog: two exclusive radio groups (encrypt with, algorithm) and
 * four check boxes, in a grid above OK and Cancel. Each radio button's id in its QButtonGroup is
 * its position in the list, so the integer fields of EncryptChoices map straight to buttons.
 * setChoices pushes a record into the widgets, and choices reads the same record back. The record
 * includes the wipe box's enabled state, so a round trip keeps it.
 */
#include "container/gui/encrypt_form.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace sarvel {
namespace {

// Creates the buttons with ids 0, 1, … in list order and checks the first, so a group starts with
// a selection. The button group is handed back through the reference for reading ids later. The
// list must not be empty, since button(0) is used.
QGroupBox* radioGroup(QWidget* parent, const char* name, const QString& title,
                      const QStringList& items, QButtonGroup*& buttons) {
    auto* group = new QGroupBox(title, parent);
    group->setObjectName(name);
    // Parented to the group box, so it is deleted along with it.
    buttons = new QButtonGroup(group);
    auto* layout = new QVBoxLayout(group);
    for (int i = 0; i < items.size(); ++i) {
        auto* button = new QRadioButton(items[i], group);
        buttons->addButton(button, i);
        layout->addWidget(button);
    }
    buttons->button(0)->setChecked(true);
    return group;
}

QCheckBox* checkBox(QWidget* parent, const char* name, const QString& text) {
    auto* box = new QCheckBox(text, parent);
    box->setObjectName(name);
    return box;
}

// An index with no button leaves the current selection as it is; e.g. algorithm 7 keeps whichever
// button was checked.
void check(QButtonGroup* group, int index) {
    if (QAbstractButton* button = group->button(index)) button->setChecked(true);
}

}  // namespace

TEncryptForm::TEncryptForm(QWidget* parent) : QDialog(parent) {
    setObjectName("TEncryptForm");
    setWindowTitle("Sarvel Encryption");
    HeadingLabel = new QLabel(this);
    HeadingLabel->setObjectName("HeadingLabel");
    QFont bold = HeadingLabel->font();
    bold.setBold(true);
    HeadingLabel->setFont(bold);
    EncryptWithRG = radioGroup(this, "EncryptWithRG", "Encrypt with", {"Password", "Public key(s)"},
                               encryptWith_);
    AlgorithmRG = radioGroup(this, "AlgorithmRG", "Algorithm",
                             {"40-bit PC1", "128-bit CAST", "160-bit Blowfish", "288-bit Cascade"},
                             algorithm_);
    CompressCB = checkBox(this, "CompressCB", "Compress Data");
    HeadersCB = checkBox(this, "HeadersCB", "Encrypt Headers");
    SignCB = checkBox(this, "SignCB", "Sign Plaintext");
    WipeCB = checkBox(this, "WipeCB", "Wipe Plaintext");
    OKBtn = new QPushButton("OK", this);
    OKBtn->setObjectName("OKBtn");
    // Enter accepts the dialog through OK.
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton("Cancel", this);
    CancelBtn->setObjectName("CancelBtn");
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);

    auto* boxes = new QVBoxLayout;
    for (QCheckBox* box : {CompressCB, HeadersCB, SignCB, WipeCB}) boxes->addWidget(box);
    boxes->addStretch();
    auto* grid = new QGridLayout;
    grid->addWidget(EncryptWithRG, 0, 0);
    grid->addLayout(boxes, 1, 0);
    // The algorithm box spans both rows of the right column, beside the encrypt-with group and the
    // check boxes.
    grid->addWidget(AlgorithmRG, 0, 1, 2, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(HeadingLabel);
    layout->addLayout(grid);
    layout->addLayout(buttons);
}

void TEncryptForm::setHeading(const QString& heading) {
    HeadingLabel->setText(heading);
}

void TEncryptForm::setChoices(const EncryptChoices& choices) {
    check(encryptWith_, choices.encryptWith);
    check(algorithm_, choices.algorithm);
    CompressCB->setChecked(choices.compress);
    HeadersCB->setChecked(choices.headers);
    SignCB->setChecked(choices.sign);
    // When wiping is forced (wipeEnabled false), the box shows checked and disabled whatever wipe
    // says; e.g. wipe false with wipeEnabled false reads back as wipe true.
    WipeCB->setChecked(choices.wipe || !choices.wipeEnabled);
    WipeCB->setEnabled(choices.wipeEnabled);
}

EncryptChoices TEncryptForm::choices() const {
    EncryptChoices choices;
    // checkedId is -1 when no button is checked; qMax turns that into 0.
    choices.encryptWith = qMax(0, encryptWith_->checkedId());
    choices.algorithm = qMax(0, algorithm_->checkedId());
    choices.compress = CompressCB->isChecked();
    choices.headers = HeadersCB->isChecked();
    choices.sign = SignCB->isChecked();
    choices.wipe = WipeCB->isChecked();
    choices.wipeEnabled = WipeCB->isEnabled();
    return choices;
}

}  // namespace sarvel
