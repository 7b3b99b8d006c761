/*
 * Drives the Encrypt page. The file paths live in an EncryptFileList model, and the list box is
 * rebuilt from that model after every change, so the model holds the order and contents, not the
 * widget. Add, drops and start-up files all pass through addPath, which stops at the list's limit,
 * and then through refresh, which also sets the buttons for the current source and selection.
 * Encrypt works in a fixed order: the options dialog, building and checking the request, choosing
 * the output, the signer and recipient windows, the engine run, and finish. Text targets are
 * written by deliver, which reads runTarget_, so that field must be set before the run.
 */
#include "shell/encrypt_controller.h"

#include <QClipboard>
#include <QFileInfo>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <algorithm>

#include "container/sfx_builder.h"
#include "crypto/random.h"
#include "platform/interaction.h"
#include "shell/editor_page.h"
#include "shell/encrypt_page.h"
#include "shell/file_dialogs.h"
#include "shell/file_drop.h"
#include "shell/main_window.h"
#include "shell/page_dialogs.h"
#include "shell/public_key_steps.h"
#include "shell/text_lines.h"
#include "shell/widgets.h"
#include "shell/wipe_page.h"
#include "shell/workbench.h"
#include "wipe/file_wipe.h"

namespace sarvel {
namespace {

// The save dialog's filter for the binary and ASCII QEX targets; the self-extract target uses the
// plain filter below.
constexpr const char* kQexFilter = "Sarvel files (*.qex *.QEX);;All files (*)";
constexpr const char* kProgramFilter = "All files (*)";

const QColor kNavy(0, 0, 128);

std::string toStd(const QString& text) {
    return text.toStdString();
}

// The caption of a radio group's item, without its accelerator mark.
QString itemText(const QGroupBox* group, int index) {
    const QList<QRadioButton*> buttons = group->findChildren<QRadioButton*>();
    if (index < 0 || index >= buttons.size()) return {};
    return buttons[index]->text().remove('&');
}

// A save dialog's answer with the default extension when the name has none.
QString withDefaultExtension(const QString& path, const QString& extension) {
    if (path.isEmpty() || QFileInfo(path).fileName().contains('.')) return path;
    return path + '.' + extension;
}

}  // namespace

EncryptChoices ChoicesFromOptions(const Options& options, int source, int target) {
    EncryptChoices choices;
    // Any encryptWith other than 1 falls back to 0, and an algorithm outside 0 to 3 falls back to
    // 0, so a damaged options record cannot pick a missing choice.
    choices.encryptWith = options.encryptWith == 1 ? 1 : 0;
    choices.algorithm = options.algorithm >= 0 && options.algorithm <= 3 ? options.algorithm : 0;
    choices.compress = options.compress;
    choices.headers = options.headers;
    choices.sign = options.signPlaintext;
    choices.wipe = options.wipePlaintext;
    // The radio indices are compared with the enum values, so the button order in each group must
    // match its enum's order.
    const bool replaced =
        (source == int(EncryptSource::Editor) && target == int(EncryptTarget::Editor)) ||
        (source == int(EncryptSource::Clipboard) && target == int(EncryptTarget::Clipboard));
    if (replaced) {
        choices.wipe = true;
        // The box is shown checked and locked. StoreChoices then skips it, so the user's saved
        // preference is not overwritten.
        choices.wipeEnabled = false;
    }
    return choices;
}

void StoreChoices(Options& options, const EncryptChoices& choices) {
    options.encryptWith = choices.encryptWith;
    options.algorithm = choices.algorithm;
    options.compress = choices.compress;
    options.headers = choices.headers;
    options.signPlaintext = choices.sign;
    if (choices.wipeEnabled) options.wipePlaintext = choices.wipe;
}

EncryptController::EncryptController(TForm1& form, Workbench& workbench, Interaction& ui,
                                     FileDialogs& files, PageDialogs& dialogs)
    : QObject(&form),
      form_(form),
      workbench_(workbench),
      ui_(ui),
      files_(files),
      dialogs_(dialogs),
      run_(ExecDialog) {
    EncryptPage* page = form_.encryptPage;
    // The list shows the model's order, which compares paths byte for byte.
    page->EncryptListBox->setSortingEnabled(false);
    connect(page->EncryptAddBtn, &QPushButton::clicked, this,
            &EncryptController::EncryptAddBtnClick);
    connect(page->EncryptRemoveBtn, &QPushButton::clicked, this,
            &EncryptController::EncryptRemoveBtnClick);
    connect(page->EncryptClearBtn, &QPushButton::clicked, this,
            &EncryptController::EncryptClearBtnClick);
    connect(page->EncryptEncryptBtn, &QPushButton::clicked, this,
            &EncryptController::EncryptEncryptBtnClick);
    connect(page->EncryptListBox, &QListWidget::itemSelectionChanged, this,
            &EncryptController::EncryptListBoxClick);
    for (QRadioButton* button : page->EncryptSourceGB->findChildren<QRadioButton*>()) {
        // toggled fires for both the button that turns off and the one that turns on; the check
        // makes each change refresh the buttons once.
        connect(button, &QRadioButton::toggled, this, [this](bool on) {
            if (on) EncryptSourceChanged();
        });
    }
    // Drops are taken only while Add is enabled, so a drop cannot add files when Add could not.
    AcceptFileDrops(
        page->EncryptListBox, [page] { return page->EncryptAddBtn->isEnabled(); },
        [this](const QList<QUrl>& urls) { dropFiles(urls); });
    // Whatever the shell put into the list before we took over joins the model.
    for (int i = 0; i < page->EncryptListBox->count(); ++i) {
        list_.add(toStd(page->EncryptListBox->item(i)->text()));
    }
    refresh();
}

int EncryptController::source() const {
    // A negative index is read as the first button, 0.
    return qMax(0, CheckedIndex(form_.encryptPage->EncryptSourceGB));
}

int EncryptController::target() const {
    return qMax(0, CheckedIndex(form_.encryptPage->EncryptTargetGB));
}

void EncryptController::refresh() {
    EncryptPage* page = form_.encryptPage;
    QListWidget* box = page->EncryptListBox;
    // Clearing and refilling the box would emit itemSelectionChanged for each change; the blocker
    // stops that, and the buttons are set once, explicitly, below.
    const QSignalBlocker blocker(box);
    box->clear();
    for (const std::string& path : list_.paths()) box->addItem(QString::fromStdString(path));
    page->EncryptLabel->setText(QString::fromStdString(list_.label()));
    // The rebuilt box has no selection, so Remove ends up disabled after every refresh.
    EncryptListBoxClick();
    emit listChanged();
}

void EncryptController::EncryptListBoxClick() {
    EncryptPage* page = form_.encryptPage;
    const bool anySelected = !page->EncryptListBox->selectedItems().isEmpty();
    // The model decides which buttons work from the source choice and whether anything is
    // selected.
    const EncryptFileList::ButtonState state = list_.buttons(source(), anySelected);
    page->EncryptAddBtn->setEnabled(state.add);
    page->EncryptRemoveBtn->setEnabled(state.remove);
    page->EncryptClearBtn->setEnabled(state.clear);
    page->EncryptEncryptBtn->setEnabled(state.encrypt);
    page->EncryptListBox->setEnabled(state.listEnabled);
    SetTextColour(page->EncryptListBox, state.listEnabled ? kNavy : QColor(Qt::gray));
    SetTextColour(page->EncryptLabel, state.listEnabled ? QColor(Qt::black) : QColor(Qt::gray));
}

void EncryptController::EncryptSourceChanged() {
    EncryptListBoxClick();
}

void EncryptController::addPath(const std::string& path) {
    // A path beyond the limit is dropped silently; announceFullList tells the user afterwards.
    if (!list_.full()) list_.add(path);
}

void EncryptController::announceFullList() {
    // The message appears whenever the list is full after an addition, including an addition that
    // found it already full.
    if (list_.count() == EncryptFileList::kLimit) {
        ui_.message(Box::Information, kFileLimitMessage, Buttons::Ok);
    }
}

void EncryptController::EncryptAddBtnClick() {
    const PickedFiles picked = dialogs_.pickFiles(&form_, "Select files to encrypt",
                                                  QString::fromStdString(workbench_.dirs.lastDir));
    // The last folder is remembered even when the picker is cancelled, as long as it reports one.
    if (!picked.directory.isEmpty()) workbench_.dirs.lastDir = toStd(picked.directory);
    if (picked.nameField.isEmpty()) return;
    QString directory = picked.directory;
    // For example, "/home/u" becomes "/home/u/", so the selected names can be appended directly.
    if (!directory.endsWith('/')) directory += '/';
    // The name field's text is what marks a multiple selection. In that case each selected name is
    // joined to the folder without checking whether it exists.
    if (picked.nameField.contains(" files selected")) {
        for (const QString& name : picked.selected) addPath(toStd(directory + name));
    } else {
        // The typed name is kept as typed: names differ by case here, so changing it would
        // name another file (or none). A full path stands for itself.
        const QString& name = picked.nameField;
        // A typed "a.txt" in "/home/u/" becomes "/home/u/a.txt".
        const QString path = QFileInfo(name).isAbsolute() ? name : directory + name;
        const QFileInfo info(path);
        if (!info.exists() || info.isDir()) {
            ui_.message(Box::Error, toStd(path) + " does not exist.", Buttons::Ok);
            return;
        }
        addPath(toStd(path));
    }
    refresh();
    announceFullList();
}

void EncryptController::addFiles(const std::vector<std::string>& paths) {
    for (const std::string& path : paths) addPath(path);
    refresh();
    announceFullList();
}

void EncryptController::dropFiles(const QList<QUrl>& urls) {
    const DroppedFiles dropped = CheckDroppedFiles(urls);
    if (!dropped.refusal.empty()) ui_.message(Box::Error, dropped.refusal, Buttons::Ok);
    addFiles(dropped.files);
}

void EncryptController::forgetFiles(const std::vector<std::string>& wiped) {
    std::vector<size_t> rows;
    // Matching uses exact strings. The row indices are collected in ascending order for
    // list_.remove.
    for (size_t i = 0; i < list_.count(); ++i) {
        if (std::find(wiped.begin(), wiped.end(), list_.paths()[i]) != wiped.end()) {
            rows.push_back(i);
        }
    }
    // When nothing matched, the box is left as it is, without a rebuild or a listChanged signal.
    if (rows.empty()) return;
    list_.remove(rows);
    refresh();
}

// "Wipe Plaintext" after a file-list run: the files wiped leave this list (and the Wipe
// page's), and the list's total drops by their sizes.
void EncryptController::wipePlaintext(const std::vector<std::string>& files, Interaction& ui,
                                      GeneralRandom& random) {
    WipeContext context{ui, random, {}};
    // The pass count is read from the Wipe page's spin box at the moment of the run.
    context.settings.passes = form_.wipePage->WipeSpinEdit->value();
    const WipeResult result = WipePlaintextFiles(files, context);
    // Only the first result.wiped files count as wiped. For example, with three files and wiped ==
    // 2, the first two leave the list. The min keeps the count inside the vector.
    const size_t count = std::min(result.wiped, files.size());
    if (count == 0) return;
    const std::vector<std::string> wiped(files.begin(),
                                         files.begin() + static_cast<std::ptrdiff_t>(count));
    forgetFiles(wiped);
    if (plaintextWiped_) plaintextWiped_(wiped);
}

void EncryptController::EncryptRemoveBtnClick() {
    std::vector<size_t> rows;
    QListWidget* box = form_.encryptPage->EncryptListBox;
    // The box is unsorted and mirrors the model's order, so row i here is model index i.
    for (int i = 0; i < box->count(); ++i) {
        if (box->item(i)->isSelected()) rows.push_back(static_cast<size_t>(i));
    }
    list_.remove(rows);
    refresh();
}

void EncryptController::EncryptClearBtnClick() {
    list_.clear();
    refresh();
}

std::vector<std::string> EncryptController::clipboardLines(bool& hasText) const {
    const QClipboard* clipboard = QGuiApplication::clipboard();
    const QMimeData* data = clipboard->mimeData();
    const QString text = clipboard->text();
    // hasText is false when there is no text at all, as well as when the text is empty.
    hasText = data != nullptr && data->hasText() && !text.isEmpty();
    std::vector<std::string> lines;
    if (!hasText) return lines;
    // A CRLF text "a\r\nb" gives "a" and "b". A trailing newline gives a final empty line: "a\n"
    // gives "a" and "".
    for (QString line : text.split('\n')) {
        if (line.endsWith('\r')) line.chop(1);
        lines.push_back(line.toStdString());
    }
    return lines;
}

bool EncryptController::buildRequest(EncryptRequest& request, const EncryptChoices& choices) {
    request.source = static_cast<EncryptSource>(source());
    request.target = static_cast<EncryptTarget>(target());
    request.algorithm = static_cast<Algorithm>(choices.algorithm);
    request.compress = choices.compress;
    request.encryptHeaders = choices.headers;
    request.wipePlaintext = choices.wipe;
    const bool publicKeys = choices.encryptWith == 1;
    // The engine refuses a password run under the policy; a public-key run is what it allows.
    request.passwordEncryptionDisabled = !publicKeys && workbench_.options.passwordDisabled;
    request.wipePasses = form_.wipePage->WipeSpinEdit->value();
    // The refusal comes before the source is read, so a refused run never touches the file list,
    // editor or clipboard.
    if (request.passwordEncryptionDisabled) {
        ui_.message(Box::Information,
                    "Password encryption has been disabled in Configure/Trustees.", Buttons::Ok);
        return false;
    }
    if (request.target == EncryptTarget::SelfExtract &&
        RefuseSelfExtract(publicKeys, choices.sign, ui_)) {
        return false;
    }
    switch (request.source) {
        case EncryptSource::FileList:
            request.files = list_.paths();
            break;
        case EncryptSource::Editor:
            request.textLines = TextToLines(form_.editorPage->lines());
            break;
        case EncryptSource::Clipboard:
            request.textLines = clipboardLines(request.clipboardHasText);
            break;
        // No input is filled in here for this source.
        case EncryptSource::Stream:  // the command line's
            break;
    }
    // The engine's own checks on the filled request have the final word and report to the user
    // through ui_.
    return CheckEncryptRequest(request, ui_);
}

// The save dialog of the file targets; false when the user cancels it.
bool EncryptController::chooseOutput(EncryptRequest& request) {
    QString chosen;
    const QString start = QString::fromStdString(workbench_.dirs.lastDir);
    switch (request.target) {
        case EncryptTarget::BinaryFile:
        case EncryptTarget::AsciiFile:
            chosen = withDefaultExtension(
                files_.saveFileName(&form_, "Create QEX file", start, QString(), kQexFilter),
                "qex");
            break;
        case EncryptTarget::SelfExtract:
            // A program on Linux needs no extension; it gets the execute bit instead.
            chosen = files_.saveFileName(&form_, "Create self-extracting EXE file", start,
                                         QString(), kProgramFilter);
            request.stubPath = DefaultStubPath(request.algorithm);
            break;
        case EncryptTarget::Editor:
        case EncryptTarget::Clipboard:
            // Text targets need no dialog. The engine hands the armoured lines to deliver, which
            // decides by runTarget_.
            request.deliverText = [this](const std::vector<std::string>& lines) {
                return deliver(lines);
            };
            return true;
    }
    if (chosen.isEmpty()) return false;
    // The path is made absolute, and its folder becomes the next dialog's starting folder.
    request.outputPath = QFileInfo(chosen).absoluteFilePath().toStdString();
    workbench_.dirs.lastDir = QFileInfo(chosen).absolutePath().toStdString();
    return true;
}

// Puts the armoured container into the editor or onto the clipboard.
bool EncryptController::deliver(const std::vector<std::string>& lines) {
    const QString text = LinesToText(lines);
    if (runTarget_ == EncryptTarget::Editor) {
        form_.editorPage->Editor1->setPlainText(text);
        // The editor is given a file name, so a later Save offers it.
        form_.editorPage->setFileName("MESSAGE.QEX");
        return true;
    }
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->setText(text);
    // Reading the clipboard back shows whether the text was actually taken.
    return clipboard->text() == text;
}

void EncryptController::finish(const EncryptResult& result, const EncryptRequest& request) {
    // Where the ciphertext replaced the plaintext there is nothing more to clear.
    if (result.clearEditor && request.target != EncryptTarget::Editor) {
        form_.editorPage->WipeEditor();
    }
    if (result.clearClipboard && request.target != EncryptTarget::Clipboard) {
        QGuiApplication::clipboard()->clear();
    }
    form_.editorPage->RefreshButtons();
    // completed is cleared at the start of every run, so it is true only after a run the engine
    // reports as done.
    workbench_.completed = result.status.done();
}

void EncryptController::EncryptEncryptBtnClick() {
    if (beforeRun_) beforeRun_();
    workbench_.completed = false;
    const int src = source();
    const int tgt = target();
    EncryptPage* page = form_.encryptPage;
    EncryptChoices choices = ChoicesFromOptions(workbench_.options, src, tgt);
    const QString heading = "Encrypt " + itemText(page->EncryptSourceGB, src) + " to " +
                            itemText(page->EncryptTargetGB, tgt);
    const bool ok = dialogs_.encryptOptions(&form_, heading, choices);
    // The choices are stored even when the dialog is cancelled, so they are kept for the next
    // time.
    StoreChoices(workbench_.options, choices);
    if (!ok) return;
    EncryptRequest request;
    // Any refusal or cancelled dialog ends the run before any key window opens.
    if (!buildRequest(request, choices) || !chooseOutput(request)) return;
    EncryptKeySteps keys(KeyStepContext{&form_, workbench_, ui_, files_, run_,
                                        [this](const QString& topic) { form_.showHelp(topic); }});
    if (choices.sign && !keys.chooseSigner(request)) return;
    if (choices.encryptWith == 1 && !keys.chooseRecipients(request, recipients_)) return;
    // deliver reads this during the run, so it must be set before RunEncryption.
    runTarget_ = request.target;
    // The fallback is a local. The wipeFiles callback below holds a reference to it, so the
    // callback is valid only while this method runs.
    GeneralRandom fallback = GeneralRandom::FromClock();
    GeneralRandom& random = workbench_.general != nullptr ? *workbench_.general : fallback;
    request.wipeFiles = [this, &random](const std::vector<std::string>& files, Interaction& ui) {
        wipePlaintext(files, ui, random);
    };
    const EncryptResult result = RunEncryption(request, ui_, random);
    if (result.status.done() && request.target == EncryptTarget::SelfExtract) {
        // Only a completed self-extract run gets the execute bit; a failed run leaves the path
        // alone.
        MakeExecutable(request.outputPath);
    }
    finish(result, request);
}

}  // namespace sarvel
