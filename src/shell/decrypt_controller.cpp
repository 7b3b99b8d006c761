/*
 * Drives the Decrypt page by routing its button and list signals into the owned DecryptEngine,
 * then showing the engine's state on the page's widgets. Open builds an OpenRequest from the
 * checked source (a chosen or handed-over file, the editor's text or the clipboard's text), closes
 * any previous container and resets the page, then fills the list and Info box from the engine.
 * Decrypt sends the selected row indices and the target to the engine, with a text callback for
 * the Editor and Clipboard targets. Both engine calls run while a DecryptKeySteps object built
 * from keyContext() is alive, and both record their outcome in the shared Workbench's completed
 * flag.
 */
#include "shell/decrypt_controller.h"

#include <QClipboard>
#include <QFileInfo>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>

#include "container/gui/secret_clipboard.h"
#include "platform/interaction.h"
#include "shell/decrypt_page.h"
#include "shell/editor_page.h"
#include "shell/file_dialogs.h"
#include "shell/file_drop.h"
#include "shell/main_window.h"
#include "shell/public_key_steps.h"
#include "shell/text_lines.h"
#include "shell/widgets.h"
#include "shell/workbench.h"

namespace sarvel {
namespace {

// Both letter cases of each extension are listed so that case-sensitive file systems match either
// spelling; the second filter shows every file.
constexpr const char* kOpenFilter = "Sarvel files (*.qex *.p01 *.QEX *.P01);;All files (*)";

// The name the windows of an Open and a Decrypt give the container.
std::string SourceName(const OpenRequest& request) {
    // For a file, only the last path component is used: "/home/x/a.qex" gives "a.qex".
    switch (request.source) {
        case DecryptSource::File:
            return QFileInfo(QString::fromStdString(request.path)).fileName().toStdString();
        case DecryptSource::Editor:
            return "Editor";
        case DecryptSource::Clipboard:
            return "Clipboard";
    }
    // Reached only when request.source holds a value outside the three listed cases.
    return {};
}

}  // namespace

// The controller is parented to the form, so Qt deletes it with the form. run_ starts as
// ExecDialog until setModalRun replaces it.
DecryptController::DecryptController(TForm1& form, Workbench& workbench, Interaction& ui,
                                     FileDialogs& files)
    : QObject(&form),
      form_(form),
      workbench_(workbench),
      ui_(ui),
      files_(files),
      engine_(ui),
      run_(ExecDialog) {
    DecryptPage* page = form_.decryptPage;
    connect(page->DecryptOpenBtn, &QPushButton::clicked, this,
            &DecryptController::DecryptOpenBtnClick);
    connect(page->DecryptSelectBtn, &QPushButton::clicked, this,
            &DecryptController::DecryptSelectBtnClick);
    connect(page->DecryptDecryptBtn, &QPushButton::clicked, this,
            &DecryptController::DecryptDecryptBtnClick);
    connect(page->DecryptCloseBtn, &QPushButton::clicked, this,
            &DecryptController::DecryptCloseBtnClick);
    connect(page->DecryptListBox, &QListWidget::itemSelectionChanged, this,
            &DecryptController::DecryptListBoxClick);
    // Drops are accepted only while Open is enabled, so the page's enabled state also governs drag
    // and drop.
    AcceptFileDrops(
        page, [page] { return page->DecryptOpenBtn->isEnabled(); },
        [this](const QList<QUrl>& urls) { dropFiles(urls); });
    // Starts from the empty state, whatever the page's designer defaults were.
    ResetPage();
}

void DecryptController::dropFiles(const QList<QUrl>& urls) {
    // A non-empty refusal text means the drop failed the check; it is shown as it stands and
    // nothing opens.
    const DroppedFiles dropped = CheckDroppedFiles(urls);
    if (!dropped.refusal.empty()) {
        ui_.message(Box::Error, dropped.refusal, Buttons::Ok);
        return;
    }
    // Zero files or several files are both refused; exactly one path goes on to openPath.
    if (dropped.files.size() != 1) {
        ui_.message(Box::Error, "Drop one QEX file at a time: the page opens one file.",
                    Buttons::Ok);
        return;
    }
    openPath(dropped.files.front());
}

bool DecryptController::isOpen() const {
    return engine_.isOpen();
}

void DecryptController::ResetPage() {
    DecryptPage* page = form_.decryptPage;
    // The blocker keeps clear() from firing itemSelectionChanged into DecryptListBoxClick while
    // the page is half reset.
    const QSignalBlocker blocker(page->DecryptListBox);
    page->DecryptListBox->clear();
    page->DecryptLabel->setText("No file selected");
    for (QLabel* label :
         {page->DecryptInfo1, page->DecryptInfo2, page->DecryptInfo3, page->DecryptInfo4}) {
        label->clear();
    }
    // All three are off because nothing is open; only Open stays usable.
    page->DecryptCloseBtn->setEnabled(false);
    page->DecryptSelectBtn->setEnabled(false);
    page->DecryptDecryptBtn->setEnabled(false);
}

void DecryptController::DecryptOpenBtnClick() {
    open(std::string());
}

void DecryptController::openPath(const std::string& path) {
    // Checking the first radio ("QEX file") makes open() take the File branch, so the handed-over
    // path is used instead of the editor or clipboard.
    SetCheckedIndex(form_.decryptPage->DecryptSourceGB, 0);
    open(path);
}

void DecryptController::open(const std::string& handedOver) {
    // Cleared first, so a cancelled dialog or a failed Open leaves completed false.
    workbench_.completed = false;
    OpenRequest request;
    // A negative index (no radio checked) becomes 0, the file source. The index is cast straight
    // to the enum, so the radio order on the page must match DecryptSource's values.
    request.source =
        static_cast<DecryptSource>(qMax(0, CheckedIndex(form_.decryptPage->DecryptSourceGB)));
    switch (request.source) {
        case DecryptSource::File:
            request.path = handedOver;
            // An empty handed-over path means the Open button was used, so the user picks the
            // file.
            if (request.path.empty()) {
                const QString chosen = files_.openFileName(
                    &form_, "Select a QEX file to decrypt",
                    QString::fromStdString(workbench_.dirs.lastDir), kOpenFilter);
                // Cancelling the dialog returns before the current container is closed, so it
                // stays open.
                if (chosen.isEmpty()) return;
                request.path = QFileInfo(chosen).absoluteFilePath().toStdString();
                // The chosen file's folder becomes the start folder for the next dialog, here and
                // in other users of the Workbench directories.
                workbench_.dirs.lastDir = QFileInfo(chosen).absolutePath().toStdString();
            }
            break;
        case DecryptSource::Editor:
            request.textLines = TextToLines(form_.editorPage->Editor1->toPlainText());
            break;
        case DecryptSource::Clipboard:
            request.textLines = TextToLines(QGuiApplication::clipboard()->text());
            break;
    }
    // The previous container is closed and the page cleared before the new Open, so a failed Open
    // leaves nothing open rather than the old container.
    engine_.Close();
    ResetPage();
    // Set before the key steps are built, since they receive this name.
    sourceName_ = SourceName(request);
    // Encrypted headers of a public-key container need the private key already at Open.
    const DecryptKeySteps keys(keyContext(), engine_, sourceName_);
    // On failure the page is reset again, because the engine may have changed state during the
    // attempt.
    if (!engine_.Open(request)) {
        ResetPage();
        return;
    }
    // The page is filled from the engine only after a successful Open.
    showContainer();
    // The engine's own completion flag decides the Workbench flag after a successful Open.
    workbench_.completed = engine_.completed();
}

void DecryptController::showContainer() {
    DecryptPage* page = form_.decryptPage;
    const ContainerInfo info = engine_.info();
    // Blocked as in ResetPage, so refilling the list does not toggle Decrypt.
    const QSignalBlocker blocker(page->DecryptListBox);
    page->DecryptListBox->clear();
    for (const ListedEntry& entry : engine_.entries()) {
        page->DecryptListBox->addItem(QString::fromStdString(entry.listLine));
    }
    page->DecryptLabel->setText(QString::fromStdString(info.fileCountLabel));
    page->DecryptInfo1->setText(QString::fromStdString(info.algorithmLabel));
    page->DecryptInfo2->setText(QString::fromStdString(info.formatLabel));
    page->DecryptInfo3->setText(QString::fromStdString(info.keyLabel));
    page->DecryptInfo4->setText(QString::fromStdString(info.signatureLabel));
    page->DecryptCloseBtn->setEnabled(true);
    // An open container with no entries still allows Close but not Select All.
    page->DecryptSelectBtn->setEnabled(!engine_.entries().empty());
    // Decrypt waits for a selection, which DecryptListBoxClick enables.
    page->DecryptDecryptBtn->setEnabled(false);
}

void DecryptController::DecryptListBoxClick() {
    DecryptPage* page = form_.decryptPage;
    // Enabled only while something is open and at least one row is selected.
    page->DecryptDecryptBtn->setEnabled(engine_.isOpen() &&
                                        !page->DecryptListBox->selectedItems().isEmpty());
}

void DecryptController::DecryptSelectBtnClick() {
    // selectAll() fires itemSelectionChanged, but the call below updates the Decrypt button
    // directly as well.
    form_.decryptPage->DecryptListBox->selectAll();
    DecryptListBoxClick();
}

// Also called from the Encrypt page's before-run hook, so it must work on the current state alone.
void DecryptController::DecryptCloseBtnClick() {
    engine_.Close();
    ResetPage();
}

// Bundles the form, workbench, dialogs and run_ for the key windows; the help callback forwards a
// topic to the form's help viewer.
KeyStepContext DecryptController::keyContext() {
    return KeyStepContext{&form_, workbench_,
                          ui_,    files_,
                          run_,   [this](const QString& topic) { form_.showHelp(topic); }};
}

// Called back by the engine for each text result. The target comes from runTarget_, which
// DecryptDecryptBtnClick sets before the engine runs.
bool DecryptController::deliver(const std::vector<std::string>& lines, const std::string& name) {
    const QString text = LinesToText(lines);
    // The Editor target replaces the editor's whole text and shows name as its file name; the
    // result always counts as delivered.
    if (runTarget_ == DecryptTarget::Editor) {
        form_.editorPage->Editor1->setPlainText(text);
        form_.editorPage->setFileName(QString::fromStdString(name));
        return true;
    }
    // Any other text target goes to the clipboard, with the clear delay taken from the options.
    // Failure is reported to the engine through the return value.
    return PutSecretText(text, workbench_.options.clipboardClearSeconds);
}

void DecryptController::DecryptDecryptBtnClick() {
    // Guards against a click arriving after the container was closed.
    if (!engine_.isOpen()) return;
    DecryptPage* page = form_.decryptPage;
    DecryptRequest request;
    // Same fallback and order rule as the source group: a negative index becomes 0 (Disk).
    request.target = static_cast<DecryptTarget>(qMax(0, CheckedIndex(page->DecryptTargetGB)));
    // Row i matches engine entry i, because showContainer added the list lines in the engine's
    // entry order.
    for (int i = 0; i < page->DecryptListBox->count(); ++i) {
        if (page->DecryptListBox->item(i)->isSelected()) {
            request.selected.push_back(static_cast<size_t>(i));
        }
    }
    request.startDirectory = workbench_.dirs.lastDir;
    // With the Disk target no text callback is set, so the engine writes files starting from the
    // last folder.
    if (request.target != DecryptTarget::Disk) {
        request.deliverText = [this](const std::vector<std::string>& lines,
                                     const std::string& name) { return deliver(lines, name); };
    }
    // Stored before the engine runs, because deliver() reads it during the call.
    runTarget_ = request.target;
    workbench_.completed = false;
    DecryptResult result;
    {
        // The braces limit the key steps' lifetime to the Decrypt call, ending before the folder
        // and status bookkeeping below.
        const DecryptKeySteps keys(keyContext(), engine_, sourceName_);
        result = engine_.Decrypt(request);
    }
    // An empty directory means no output folder was chosen, so the last folder is kept.
    if (!result.directory.empty()) workbench_.dirs.lastDir = result.directory;
    workbench_.completed = result.status.done();
    // Text delivered to the editor changes what can be cut, copied or pasted there.
    form_.editorPage->RefreshButtons();
    // A corrupted entry or an output that could not be created closed the container.
    if (!engine_.isOpen()) ResetPage();
}

}  // namespace sarvel
