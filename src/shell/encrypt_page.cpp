/*
 * Lays out the Encrypt page: a count label over the file list, the source and target radio groups
 * beside the list, and a row of buttons centred under them. The page only builds and places its
 * controls; the encrypt controller connects them and sets their states later.
 */
#include "shell/encrypt_page.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "shell/widgets.h"

namespace sarvel {

EncryptPage::EncryptPage(QWidget* parent) : QWidget(parent) {
    setObjectName("EncryptPage");
    EncryptLabel = new QLabel("0 files, 0 bytes", this);
    EncryptLabel->setObjectName("EncryptLabel");
    EncryptListBox = MakeListBox(this, "EncryptListBox");
    EncryptListBox->setAccessibleName("Files to encrypt");
    // Sorting is on only until the encrypt controller takes the list over and turns it off.
    EncryptListBox->setSortingEnabled(true);
    // With the label as buddy, the label's accelerator moves focus to the list.
    EncryptLabel->setBuddy(EncryptListBox);
    EncryptSourceGB = MakeRadioGroup(this, "EncryptSourceGB", "Source (plaintext)",
                                     {"File list", "Editor", "Clipboard"});
    EncryptTargetGB = MakeRadioGroup(
        this, "EncryptTargetGB", "Target (ciphertext)",
        {"Binary QEX file", "ASCII QEX file", "Self-Extract file", "Editor", "Clipboard"});

    EncryptPanel = new QWidget(this);
    EncryptPanel->setObjectName("EncryptPanel");
    EncryptAddBtn = MakeButton(EncryptPanel, "EncryptAddBtn", "&Add", "Add files to the list");
    EncryptRemoveBtn =
        MakeButton(EncryptPanel, "EncryptRemoveBtn", "&Remove", "Remove selected files");
    EncryptClearBtn = MakeButton(EncryptPanel, "EncryptClearBtn", "C&lear", "Clear the list");
    EncryptEncryptBtn =
        MakeButton(EncryptPanel, "EncryptEncryptBtn", "&Encrypt", "Encrypt the source");
    EncryptHelpBtn = MakeButton(EncryptPanel, "EncryptHelpBtn", "&Help", "Help on encrypting");
    auto* buttons = new QHBoxLayout(EncryptPanel);
    for (QPushButton* button :
         {EncryptAddBtn, EncryptRemoveBtn, EncryptClearBtn, EncryptEncryptBtn, EncryptHelpBtn}) {
        buttons->addWidget(button);
    }
    // An empty list: only Add works until files arrive.
    EncryptRemoveBtn->setEnabled(false);
    EncryptClearBtn->setEnabled(false);
    EncryptEncryptBtn->setEnabled(false);

    auto* groups = new QVBoxLayout;
    groups->addWidget(EncryptSourceGB);
    groups->addWidget(EncryptTargetGB);
    groups->addStretch();
    auto* grid = new QGridLayout;
    grid->addWidget(EncryptLabel, 0, 0);
    grid->addWidget(EncryptListBox, 1, 0);
    grid->addLayout(groups, 1, 1);
    // The list's column takes all the spare width; the radio groups keep their natural size.
    grid->setColumnStretch(0, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid, 1);
    // The button row gets no stretch, so extra height goes to the grid above it.
    layout->addWidget(EncryptPanel, 0, Qt::AlignHCenter);
}

}  // namespace sarvel
