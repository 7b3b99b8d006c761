/*
 * Builds the Wipe page's widgets and layout and keeps the drive box filled with mount points. The
 * label and list box sit in the left grid column, which takes the spare width. The source group
 * and the drive and pass settings stack to its right, and the button row runs centred beneath
 * both. The controls are public members so the controller can connect to them and set their state.
 * fillDrives runs at construction and on each show.
 */
#include "shell/wipe_page.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "platform/drive_info.h"
#include "shell/widgets.h"

namespace sarvel {

WipePage::WipePage(QWidget* parent) : QWidget(parent) {
    setObjectName("WipePage");
    // The text matches an empty list until the controller writes the real totals.
    WipeLabel = new QLabel("0 files, 0 bytes", this);
    WipeLabel->setObjectName("WipeLabel");
    WipeListBox = MakeListBox(this, "WipeListBox");
    WipeListBox->setAccessibleName("Files to wipe");
    // Sorting is switched on here, but WipeController turns it off so the rows keep its model's
    // order.
    WipeListBox->setSortingEnabled(true);
    WipeLabel->setBuddy(WipeListBox);
    WipeSourceGB =
        MakeRadioGroup(this, "WipeSourceGB", "Source to wipe",
                       {"Files in list", "Slack in list", "Slack on drive", "Free drive space"});
    WipeDrive = new QComboBox(this);
    WipeDrive->setObjectName("WipeDrive");
    // Long mount points must not widen the page: the box keeps a modest width and the
    // whole path shows in its list.
    WipeDrive->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    WipeDrive->setMinimumContentsLength(16);
    // Editable so a path can be typed. NoInsert keeps typed text out of the items, so a reload of
    // the mount points never carries typed entries along.
    WipeDrive->setEditable(true);
    WipeDrive->setInsertPolicy(QComboBox::NoInsert);
    WipeSpinEdit = new QSpinBox(this);
    WipeSpinEdit->setObjectName("WipeSpinEdit");
    // The range bounds what the controller copies into the run settings; the engines clamp again
    // through ClampPasses.
    WipeSpinEdit->setRange(1, 10);
    WipeSpinEdit->setValue(1);
    auto* settings = new QGroupBox("Settings", this);
    auto* form = new QFormLayout(settings);
    form->addRow("Dri&ve:", WipeDrive);
    form->addRow("&Passes:", WipeSpinEdit);
    // addRow has already placed both fields in the group's layout; these calls name the group box
    // as their parent.
    WipeDrive->setParent(settings);
    WipeSpinEdit->setParent(settings);

    WipePanel = new QWidget(this);
    WipePanel->setObjectName("WipePanel");
    WipeCopyBtn = MakeButton(WipePanel, "WipeCopyBtn", "C&opy", "Copy the Encrypt page's list");
    WipeAddBtn = MakeButton(WipePanel, "WipeAddBtn", "&Add", "Add files to the list");
    WipeRemoveBtn = MakeButton(WipePanel, "WipeRemoveBtn", "&Remove", "Remove selected files");
    WipeClearBtn = MakeButton(WipePanel, "WipeClearBtn", "C&lear", "Clear the list");
    WipeWipeBtn = MakeButton(WipePanel, "WipeWipeBtn", "&Wipe", "Wipe the source");
    WipeHelpBtn = MakeButton(WipePanel, "WipeHelpBtn", "&Help", "Help on wiping");
    auto* buttons = new QHBoxLayout(WipePanel);
    for (QPushButton* button :
         {WipeCopyBtn, WipeAddBtn, WipeRemoveBtn, WipeClearBtn, WipeWipeBtn, WipeHelpBtn}) {
        buttons->addWidget(button);
    }
    // Empty lists on both pages.
    WipeCopyBtn->setEnabled(false);
    WipeRemoveBtn->setEnabled(false);
    WipeClearBtn->setEnabled(false);
    WipeWipeBtn->setEnabled(false);

    auto* groups = new QVBoxLayout;
    groups->addWidget(WipeSourceGB);
    groups->addWidget(settings);
    groups->addStretch();
    auto* grid = new QGridLayout;
    grid->addWidget(WipeLabel, 0, 0);
    grid->addWidget(WipeListBox, 1, 0);
    grid->addLayout(groups, 1, 1);
    grid->setColumnStretch(0, 1);
    auto* layout = new QVBoxLayout(this);
    // Stretch 1 gives the grid all spare height, and the button panel keeps its natural height.
    layout->addLayout(grid, 1);
    layout->addWidget(WipePanel, 0, Qt::AlignHCenter);
    fillDrives();
}

// The shown text, picked or typed, is put back after the reload. Because the box is editable,
// setCurrentText keeps text that is no longer a mount point as the edit text.
void WipePage::fillDrives() {
    const QString shown = WipeDrive->currentText();
    WipeDrive->clear();
    for (const MountEntry& drive : LocalDrives()) {
        WipeDrive->addItem(QString::fromStdString(drive.mountPoint));
    }
    if (!shown.isEmpty()) WipeDrive->setCurrentText(shown);
}

// The base handler runs first, then the drive list is read again for this showing.
void WipePage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    fillDrives();
}

}  // namespace sarvel
