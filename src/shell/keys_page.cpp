/*
 * Builds the Keys page widgets and lays them out; it holds no logic of its own, and the controller
 * reaches the buttons, list, label and radio group through the public members set here. The list
 * with its label fills the top left, with the Signature choice and the Sign, Verify and Help
 * buttons to its right. The ring and key button panels sit centred below.
 */
#include "shell/keys_page.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "shell/widgets.h"

namespace sarvel {

KeysPage::KeysPage(QWidget* parent) : QWidget(parent) {
    setObjectName("KeysPage");
    KeyLabel = new QLabel("No key ring selected", this);
    KeyLabel->setObjectName("KeyLabel");
    KeyListBox = MakeListBox(this, "KeyListBox", true);
    KeyListBox->setAccessibleName("Keys in the key ring");
    // Long owner texts scroll sideways rather than being cut short.
    KeyListBox->setUniformItemSizes(false);
    KeyListBox->setTextElideMode(Qt::ElideNone);
    KeyLabel->setBuddy(KeyListBox);

    KeyRingPanel = new QGroupBox("Key ring", this);
    KeyRingPanel->setObjectName("KeyRingPanel");
    KeyRingNewBtn = MakeButton(KeyRingPanel, "KeyRingNewBtn", "&New", "Create a new key ring");
    KeyRingOpenBtn = MakeButton(KeyRingPanel, "KeyRingOpenBtn", "&Open", "Open a key ring");
    KeyRingCloseBtn =
        MakeButton(KeyRingPanel, "KeyRingCloseBtn", "&Close", "Close current key ring");
    KeyRingDefaultBtn =
        MakeButton(KeyRingPanel, "KeyRingDefaultBtn", "De&fault", "Open default key ring");
    auto* ringButtons = new QHBoxLayout(KeyRingPanel);
    for (QPushButton* button :
         {KeyRingNewBtn, KeyRingOpenBtn, KeyRingCloseBtn, KeyRingDefaultBtn}) {
        ringButtons->addWidget(button);
    }

    KeyPanel = new QGroupBox("Public keys", this);
    KeyPanel->setObjectName("KeyPanel");
    KeyCreateBtn = MakeButton(KeyPanel, "KeyCreateBtn", "C&reate", "Create a new public key");
    KeyToEditorBtn =
        MakeButton(KeyPanel, "KeyToEditorBtn", "E&xport", "Copy selected keys to editor");
    KeyFromEditorBtn =
        MakeButton(KeyPanel, "KeyFromEditorBtn", "&Import", "Add new keys from editor");
    KeyDeleteBtn = MakeButton(KeyPanel, "KeyDeleteBtn", "&Delete", "Delete selected keys");
    auto* keyButtons = new QHBoxLayout(KeyPanel);
    for (QPushButton* button : {KeyCreateBtn, KeyToEditorBtn, KeyFromEditorBtn, KeyDeleteBtn}) {
        keyButtons->addWidget(button);
    }

    // The order of these three choices is the order of the index the controller reads with
    // CheckedIndex, clamps to 0 to 2 and turns into the signature source.
    Signature =
        MakeRadioGroup(this, "Signature", "Signature", {"Disk file", "Editor", "Clipboard"});
    KeySignBtn = MakeButton(this, "KeySignBtn", "&Sign", "Sign document with selected key");
    KeyVerifyBtn =
        MakeButton(this, "KeyVerifyBtn", "&Verify", "Verify signature with selected key");
    KeyHelpBtn = MakeButton(this, "KeyHelpBtn", "&Help", "Help on keys");
    auto* signButtons = new QVBoxLayout;
    signButtons->addWidget(KeySignBtn);
    signButtons->addWidget(KeyVerifyBtn);
    // The stretch pushes Help to the bottom, apart from Sign and Verify.
    signButtons->addStretch();
    signButtons->addWidget(KeyHelpBtn);

    // No ring is open: only New, Open and Default work.
    for (QPushButton* button : {KeyRingCloseBtn, KeyCreateBtn, KeyToEditorBtn, KeyFromEditorBtn,
                                KeyDeleteBtn, KeySignBtn, KeyVerifyBtn}) {
        // Help is not in this list and stays enabled; the controller enables the others from the
        // model once a ring is listed.
        button->setEnabled(false);
    }

    auto* side = new QVBoxLayout;
    side->addWidget(Signature);
    side->addLayout(signButtons);
    auto* grid = new QGridLayout;
    grid->addWidget(KeyLabel, 0, 0);
    grid->addWidget(KeyListBox, 1, 0);
    grid->addLayout(side, 1, 1);
    // Only the list's column stretches, so the side buttons keep their width.
    grid->setColumnStretch(0, 1);
    // The public-key panel sits under the key-ring panel, aligned to its left edge.
    auto* panels = new QVBoxLayout;
    panels->addWidget(KeyRingPanel, 0, Qt::AlignLeft);
    panels->addWidget(KeyPanel, 0, Qt::AlignLeft);
    // Equal stretches on both sides centre the panel column horizontally.
    auto* centred = new QHBoxLayout;
    centred->addStretch();
    centred->addLayout(panels);
    centred->addStretch();
    auto* layout = new QVBoxLayout(this);
    // The grid takes all extra height; the panels below keep their natural size.
    layout->addLayout(grid, 1);
    layout->addLayout(centred);
}

}  // namespace sarvel
