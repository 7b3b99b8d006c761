/*
 * Drives the Wipe page. The constructor wires the buttons, the source radio buttons, the Encrypt
 * page's listChanged signal and file drops to handlers that change the WipeList model held in
 * list_. Every handler that changes that list ends with showList, which rebuilds the list box from
 * the model's entries, and then ShowWipeListInfo, which asks the model for button states and
 * colours for the current source. StartWipe hands the list, source, drive and settings to the wipe
 * engine. For a file wipe it then passes the wiped paths to the Encrypt controller.
 */
#include "shell/wipe_controller.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <algorithm>

#include "crypto/random.h"
#include "platform/interaction.h"
#include "shell/encrypt_controller.h"
#include "shell/encrypt_page.h"
#include "shell/file_drop.h"
#include "shell/main_window.h"
#include "shell/page_dialogs.h"
#include "shell/widgets.h"
#include "shell/wipe_page.h"
#include "shell/workbench.h"

namespace sarvel {
namespace {

// QColor's three-argument constructor leaves alpha fully opaque.
QColor toColour(const Rgb& rgb) {
    return QColor(rgb.red, rgb.green, rgb.blue);
}

}  // namespace

// The form becomes the Qt parent, so the controller is deleted with it; the other references are
// only held and must outlive it.
WipeController::WipeController(TForm1& form, Workbench& workbench, Interaction& ui,
                               PageDialogs& dialogs, EncryptController& encrypt)
    : QObject(&form),
      form_(form),
      workbench_(workbench),
      ui_(ui),
      dialogs_(dialogs),
      encrypt_(encrypt) {
    // WipePage turns sorting on and this turns it off, so row i of the box is entry i of list_,
    // which RemoveWipeFiles relies on when it passes row numbers to the model.
    WipePage* page = form_.wipePage;
    // The list shows the model's order (letter case ignored, equal names side by side).
    page->WipeListBox->setSortingEnabled(false);
    connect(page->WipeCopyBtn, &QPushButton::clicked, this, &WipeController::CopyEncryptList);
    connect(page->WipeAddBtn, &QPushButton::clicked, this, &WipeController::AddWipeFiles);
    connect(page->WipeRemoveBtn, &QPushButton::clicked, this, &WipeController::RemoveWipeFiles);
    connect(page->WipeClearBtn, &QPushButton::clicked, this, &WipeController::ClearWipeList);
    connect(page->WipeWipeBtn, &QPushButton::clicked, this, &WipeController::StartWipe);
    connect(page->WipeListBox, &QListWidget::itemSelectionChanged, this,
            &WipeController::WipeListClicked);
    // Moving the choice toggles the old button off and the new one on; reacting only to "on"
    // refreshes the page once per change.
    for (QRadioButton* button : page->WipeSourceGB->findChildren<QRadioButton*>()) {
        connect(button, &QRadioButton::toggled, this, [this](bool on) {
            if (on) WipeSourceChanged();
        });
    }
    // Copy follows the Encrypt page's list.
    connect(&encrypt_, &EncryptController::listChanged, this, &WipeController::WipeSourceChanged);
    // Drops are accepted only while Add is enabled, so the model's PageState decides for both ways
    // of adding.
    AcceptFileDrops(
        page->WipeListBox, [page] { return page->WipeAddBtn->isEnabled(); },
        [this](const QList<QUrl>& urls) { dropFiles(urls); });
    // Sets the buttons for the empty list and the first source before the page is shown.
    WipeSourceChanged();
}

// -1 (nothing checked) or an index past the four items is clamped into 0..3, so -1 reads as the
// first source.
WipeSourceIndex WipeController::source() const {
    const int index = CheckedIndex(form_.wipePage->WipeSourceGB);
    return static_cast<WipeSourceIndex>(std::clamp(index, 0, 3));
}

// The blocker keeps clear and addItem from emitting itemSelectionChanged, so WipeListClicked does
// not run against a half-built box; any selection is lost on each rebuild.
void WipeController::showList() {
    QListWidget* box = form_.wipePage->WipeListBox;
    const QSignalBlocker blocker(box);
    box->clear();
    for (const std::string& path : list_.Entries()) box->addItem(QString::fromStdString(path));
}

// The model decides every button and both colours from the source, whether rows are selected and
// whether the Encrypt list is empty; only the drive box is decided here.
void WipeController::ShowWipeListInfo() {
    WipePage* page = form_.wipePage;
    page->WipeLabel->setText(QString::fromStdString(list_.Label()));
    const bool anySelected = !page->WipeListBox->selectedItems().isEmpty();
    const WipePageState state =
        list_.PageState(source(), anySelected, encrypt_.list().count() == 0);
    page->WipeCopyBtn->setEnabled(state.copy);
    page->WipeAddBtn->setEnabled(state.add);
    page->WipeRemoveBtn->setEnabled(state.remove);
    page->WipeClearBtn->setEnabled(state.clear);
    page->WipeWipeBtn->setEnabled(state.wipe);
    SetTextColour(page->WipeListBox, toColour(state.listText));
    SetTextColour(page->WipeLabel, toColour(state.labelText));
    // The drive matters only to the drive-wide sources.
    const bool driveSource =
        source() == WipeSourceIndex::SlackOnDrive || source() == WipeSourceIndex::FreeDriveSpace;
    page->WipeDrive->setEnabled(driveSource);
}

// Only the two list sources use Remove; for drive sources the state set by ShowWipeListInfo stays.
void WipeController::WipeListClicked() {
    if (source() == WipeSourceIndex::FilesInList || source() == WipeSourceIndex::SlackInList) {
        form_.wipePage->WipeRemoveBtn->setEnabled(
            !form_.wipePage->WipeListBox->selectedItems().isEmpty());
    }
}

void WipeController::WipeSourceChanged() {
    ShowWipeListInfo();
}

// TotalsOf measures size and slack of each file on disk. The byte total is then replaced by the
// Encrypt list's own total, so only the slack comes from the files here.
void WipeController::CopyEncryptList() {
    const std::vector<std::string>& paths = encrypt_.list().paths();
    ListTotals totals = TotalsOf(paths);
    totals.bytes = static_cast<int64_t>(encrypt_.list().totalSize());
    list_.CopyEncryptList(paths, totals);
    showList();
    ShowWipeListInfo();
}

// The picked folder becomes the next start folder only when one came back, so a cancelled pick
// keeps the old one. The model receives the typed name field as well as the selected names.
void WipeController::AddWipeFiles() {
    const PickedFiles picked = dialogs_.pickFiles(&form_, "Select files to wipe",
                                                  QString::fromStdString(workbench_.dirs.lastDir));
    if (!picked.directory.isEmpty()) workbench_.dirs.lastDir = picked.directory.toStdString();
    PickerAnswer answer{picked.nameField.toStdString(), picked.directory.toStdString(), {}};
    for (const QString& name : picked.selected) answer.selected.push_back(name.toStdString());
    list_.AddWipeFiles(answer, ui_);
    showList();
    ShowWipeListInfo();
}

// A refusal is shown but does not stop the rest: the files that passed the check are still added.
void WipeController::dropFiles(const QList<QUrl>& urls) {
    const DroppedFiles dropped = CheckDroppedFiles(urls);
    if (!dropped.refusal.empty()) ui_.message(Box::Error, dropped.refusal, Buttons::Ok);
    list_.AddFiles(dropped.files, ui_);
    showList();
    ShowWipeListInfo();
}

// Rows are collected in ascending order, and they index list_ directly because the box mirrors the
// model with sorting off.
void WipeController::RemoveWipeFiles() {
    std::vector<size_t> rows;
    QListWidget* box = form_.wipePage->WipeListBox;
    for (int i = 0; i < box->count(); ++i) {
        if (box->item(i)->isSelected()) rows.push_back(static_cast<size_t>(i));
    }
    list_.RemoveWipeFiles(rows);
    showList();
    ShowWipeListInfo();
}

void WipeController::ClearWipeList() {
    list_.ClearWipeList();
    showList();
    ShowWipeListInfo();
}

// Entries are compared as exact strings, and every entry equal to a wiped path is taken out,
// duplicates included. When nothing matches, the box is not redrawn.
void WipeController::forgetFiles(const std::vector<std::string>& wiped) {
    std::vector<size_t> rows;
    for (size_t i = 0; i < list_.Count(); ++i) {
        if (std::find(wiped.begin(), wiped.end(), list_.Entries()[i]) != wiped.end()) {
            rows.push_back(i);
        }
    }
    if (rows.empty()) return;
    list_.RemoveWipeFiles(rows);
    showList();
    ShowWipeListInfo();
}

void WipeController::StartWipe() {
    WipePage* page = form_.wipePage;
    const WipeSourceIndex chosen = source();
    const std::string drive = page->WipeDrive->currentText().trimmed().toStdString();
    const bool driveSource =
        chosen == WipeSourceIndex::SlackOnDrive || chosen == WipeSourceIndex::FreeDriveSpace;
    // Drive sources need a drive name before any confirmation or run.
    if (driveSource && drive.empty()) {
        ui_.message(Box::Error, "Choose the drive to wipe.", Buttons::Ok);
        return;
    }
    // Without a workbench random source, a clock-seeded generator local to this call serves the
    // run.
    GeneralRandom fallback = GeneralRandom::FromClock();
    GeneralRandom& random = workbench_.general != nullptr ? *workbench_.general : fallback;
    WipeContext context{ui_, random, settings_};
    // The pass count is read from the spin box at every run, in place of whatever the stored
    // settings hold.
    context.settings.passes = page->WipeSpinEdit->value();

    // The entries a file wipe takes off the front of the list.
    const std::vector<std::string> before = list_.Entries();
    // The engine changes list_ itself; before keeps the old entries so the wiped paths can still
    // be named afterwards.
    const WipeResult result = sarvel::StartWipe(list_, chosen, drive, context);
    // A file wipe takes entries from the front, so the first result.wiped entries of before are
    // the wiped files. For example, the list a, b, c with 2 wiped sends {a, b} to the Encrypt
    // controller. min bounds the count by the list size. Only the FilesInList source passes paths
    // on.
    if (chosen == WipeSourceIndex::FilesInList && result.wiped > 0) {
        const size_t wiped = std::min(result.wiped, before.size());
        encrypt_.forgetFiles({before.begin(), before.begin() + static_cast<std::ptrdiff_t>(wiped)});
    }
    showList();
    ShowWipeListInfo();
}

}  // namespace sarvel
