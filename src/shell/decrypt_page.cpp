/*
 * Builds the Decrypt page's widgets and layout and leaves their behaviour to the controller that
 * connects to them. The entry list sits under its column header on the left. The Source, Target
 * and Info groups are stacked on the right, with the button row centred below both. Every button
 * except Open and Help starts disabled, matching the state the controller's reset also sets.
 */
#include "shell/decrypt_page.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "shell/list_header.h"
#include "shell/widgets.h"

namespace sarvel {
namespace {

QLabel* infoLabel(QWidget* parent, const char* name) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    // A minimum width keeps the Info group from shrinking when the labels are empty before
    // anything is opened.
    label->setMinimumWidth(150);
    return label;
}

}  // namespace

DecryptPage::DecryptPage(QWidget* parent) : QWidget(parent) {
    setObjectName("DecryptPage");
    DecryptLabel = new QLabel("No file selected", this);
    DecryptLabel->setObjectName("DecryptLabel");
    // The object names set here and below allow the widgets to be found by name.
    DecryptListBox = MakeListBox(this, "DecryptListBox", true);
    DecryptListBox->setAccessibleName("Files in the QEX file");
    DecryptListBox->setAccessibleDescription("Name, size, compression ratio, date and CRC");
    // Ties the caption label to the list, so the label's accessibility and keyboard focus point at
    // the list.
    DecryptLabel->setBuddy(DecryptListBox);
    // Column captions are built from DecryptListColumns() for the list's lines; the header is kept
    // as its own widget above the list.
    DecryptListHeader = new ListColumnHeader(DecryptListBox, DecryptListColumns(), this);
    DecryptListHeader->setObjectName("DecryptListHeader");
    // Radio order matters: the controller casts the checked index straight to DecryptSource and
    // DecryptTarget, so File or Disk must stay first.
    DecryptSourceGB = MakeRadioGroup(this, "DecryptSourceGB", "Source (ciphertext)",
                                     {"QEX file", "Editor", "Clipboard"});
    DecryptTargetGB = MakeRadioGroup(this, "DecryptTargetGB", "Target (plaintext)",
                                     {"Disk file(s)", "Editor", "Clipboard"});
    DecryptInfoGB = new QGroupBox("Info", this);
    DecryptInfoGB->setObjectName("DecryptInfoGB");
    DecryptInfo1 = infoLabel(DecryptInfoGB, "DecryptInfo1");
    DecryptInfo2 = infoLabel(DecryptInfoGB, "DecryptInfo2");
    DecryptInfo3 = infoLabel(DecryptInfoGB, "DecryptInfo3");
    DecryptInfo4 = infoLabel(DecryptInfoGB, "DecryptInfo4");
    auto* info = new QVBoxLayout(DecryptInfoGB);
    // Tight spacing keeps the four Info lines together as one block.
    info->setSpacing(2);
    for (QLabel* label : {DecryptInfo1, DecryptInfo2, DecryptInfo3, DecryptInfo4}) {
        info->addWidget(label);
    }

    DecryptPanel = new QWidget(this);
    DecryptPanel->setObjectName("DecryptPanel");
    DecryptOpenBtn = MakeButton(DecryptPanel, "DecryptOpenBtn", "&Open", "Open a QEX file");
    DecryptSelectBtn =
        MakeButton(DecryptPanel, "DecryptSelectBtn", "Select &All", "Select every entry");
    DecryptDecryptBtn =
        MakeButton(DecryptPanel, "DecryptDecryptBtn", "&Decrypt", "Decrypt the selected entries");
    DecryptCloseBtn = MakeButton(DecryptPanel, "DecryptCloseBtn", "&Close", "Close the QEX file");
    DecryptHelpBtn = MakeButton(DecryptPanel, "DecryptHelpBtn", "&Help", "Help on decrypting");
    auto* buttons = new QHBoxLayout(DecryptPanel);
    for (QPushButton* button :
         {DecryptOpenBtn, DecryptSelectBtn, DecryptDecryptBtn, DecryptCloseBtn, DecryptHelpBtn}) {
        buttons->addWidget(button);
    }
    // Nothing is open yet.
    DecryptSelectBtn->setEnabled(false);
    // Decrypt also waits for a selected entry once something is open.
    DecryptDecryptBtn->setEnabled(false);
    DecryptCloseBtn->setEnabled(false);

    auto* groups = new QVBoxLayout;
    groups->addWidget(DecryptSourceGB);
    groups->addWidget(DecryptTargetGB);
    groups->addWidget(DecryptInfoGB);
    // The stretch pushes the three groups to the top of the right column.
    groups->addStretch();
    auto* grid = new QGridLayout;
    grid->addWidget(DecryptLabel, 0, 0);
    auto* listColumn = new QVBoxLayout;
    listColumn->setSpacing(0);
    listColumn->addWidget(DecryptListHeader);
    listColumn->addWidget(DecryptListBox, 1);
    grid->addLayout(listColumn, 1, 0);
    grid->addLayout(groups, 1, 1);
    // Only the list column grows when the window widens; the groups keep their size.
    grid->setColumnStretch(0, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid, 1);
    // The button row keeps its natural width and stays centred under the page.
    layout->addWidget(DecryptPanel, 0, Qt::AlignHCenter);
}

}  // namespace sarvel
