/*
 * Drives the Keys page. Button clicks are bound to handlers that act on the key ring file through
 * the keys library. KeysPageModel holds which ring is open and turns it into list lines, a label
 * and button states. After a change to the ring the handlers call listRing, which re-reads the
 * ring into the model and repaints through showList; RefreshButtons then derives the enabled
 * buttons from the model and the number of selected rows. Signing and verifying build requests
 * whose callbacks choose files or hand text back, while Workbench supplies the shared directories,
 * options, trustee policy and worker pool.
 */
#include "shell/keys_controller.h"

#include <QClipboard>
#include <QFileInfo>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTextCursor>

#include "keys/key_armour.h"
#include "keys/key_creation.h"
#include "keys/key_ring.h"
#include "keys/sign_document.h"
#include "keys/trustee_location.h"
#include "keys/trustee_ring.h"
#include "platform/atomic_file.h"
#include "platform/file_paths.h"
#include "platform/interaction.h"
#include "shell/editor_page.h"
#include "shell/file_dialogs.h"
#include "shell/key_dialogs.h"
#include "shell/keys_page.h"
#include "shell/main_window.h"
#include "shell/text_lines.h"
#include "shell/widgets.h"
#include "shell/workbench.h"

namespace sarvel {
namespace {

constexpr const char* kSignatureFilter = "Signature files (*.sig);;All files (*)";

// The document's file name with its last extension replaced by ".sig".
QString signatureName(const QString& document) {
    // Only the file name is kept, since the save dialog gets the folder separately: report.tar.gz
    // gives report.tar.sig, notes gives notes.sig, and .profile, whose only dot is at position 0,
    // gives .profile.sig.
    const QFileInfo info(document);
    const QString name = info.fileName();
    const int dot = name.lastIndexOf('.');
    return (dot > 0 ? name.left(dot) : name) + ".sig";
}

// A chosen path without an extension gets the dialog's default one. The save dialog asked
// about replacing the name as typed, so a file of the completed name is asked about here;
// empty when the user keeps it.
QString withDefaultExtension(const QString& path, const QString& extension, Interaction& ui) {
    // A name with any suffix is kept as typed. keys becomes keys.ppk, and when keys.ppk exists,
    // any reply but Yes gives an empty result that makes the caller stop.
    if (!QFileInfo(path).suffix().isEmpty()) return path;
    const QString completed = path + "." + extension;
    if (QFileInfo::exists(completed) &&
        ui.message(Topic::ReplaceKeyFile, Box::Confirmation,
                   QFileInfo(completed).fileName().toStdString() +
                       " already exists.\rDo you want to replace it?",
                   Buttons::YesNo) != Reply::Yes)
        return {};
    return completed;
}

}  // namespace

// The controller is a child of the form, so it lives as long as the form does.
KeysController::KeysController(TForm1& form, Workbench& workbench, Interaction& ui,
                               FileDialogs& files, KeyDialogs& dialogs)
    : QObject(&form),
      form_(form),
      workbench_(workbench),
      ui_(ui),
      files_(files),
      dialogs_(dialogs) {
    KeysPage* page = form_.keysPage;
    const auto bind = [this](QPushButton* button, void (KeysController::*handler)()) {
        connect(button, &QPushButton::clicked, this, handler);
    };
    bind(page->KeyRingNewBtn, &KeysController::KeyRingNewBtnClick);
    bind(page->KeyRingOpenBtn, &KeysController::KeyRingOpenBtnClick);
    bind(page->KeyRingDefaultBtn, &KeysController::KeyRingDefaultBtnClick);
    bind(page->KeyRingCloseBtn, &KeysController::KeyRingCloseBtnClick);
    bind(page->KeyCreateBtn, &KeysController::KeyCreateBtnClick);
    bind(page->KeyToEditorBtn, &KeysController::KeyToEditorBtnClick);
    bind(page->KeyFromEditorBtn, &KeysController::KeyFromEditorBtnClick);
    bind(page->KeyDeleteBtn, &KeysController::KeyDeleteBtnClick);
    bind(page->KeySignBtn, &KeysController::KeySignBtnClick);
    bind(page->KeyVerifyBtn, &KeysController::KeyVerifyBtnClick);
    connect(page->KeyListBox, &QListWidget::itemSelectionChanged, this,
            &KeysController::KeyListBoxClick);
    form_.setKeySelector(this);
    form_.setTrusteeEditor(this);
    showList();
}

bool KeysController::listRing() {
    // The listing is shown even when it fails, so the page always matches the model's state after
    // the attempt.
    const bool listed = model_.list(workbench_.options.defaultKeyId, Today(), ui_);
    showList();
    return listed;
}

void KeysController::showList() {
    KeysPage* page = form_.keysPage;
    {
        // Signals are blocked while the list is rebuilt so clearing and filling it does not run
        // KeyListBoxClick for each change; the button states are refreshed once at the end
        // instead.
        const QSignalBlocker blocker(page->KeyListBox);
        page->KeyListBox->clear();
        for (const std::string& line : model_.lines()) {
            page->KeyListBox->addItem(QString::fromStdString(line));
        }
    }
    page->KeyLabel->setText(QString::fromStdString(model_.labelText()));
    RefreshButtons();
}

void KeysController::RefreshButtons() {
    KeysPage* page = form_.keysPage;
    // Close and Import follow the create state, Export and Delete share one state, and Sign and
    // Verify share another, all derived from the model and the count of selected rows.
    const KeysPageButtons buttons = model_.buttons(selectedRows().size());
    page->KeyCreateBtn->setEnabled(buttons.create);
    page->KeyRingCloseBtn->setEnabled(buttons.create);
    page->KeyFromEditorBtn->setEnabled(buttons.create);
    page->KeyToEditorBtn->setEnabled(buttons.exportDelete);
    page->KeyDeleteBtn->setEnabled(buttons.exportDelete);
    page->KeySignBtn->setEnabled(buttons.signVerify);
    page->KeyVerifyBtn->setEnabled(buttons.signVerify);
}

std::set<size_t> KeysController::selectedRows() const {
    std::set<size_t> rows;
    const QListWidget* list = form_.keysPage->KeyListBox;
    // Row indexes come back in ascending order and are passed straight to the ring functions as
    // record indexes.
    for (int i = 0; i < list->count(); ++i) {
        if (list->item(i)->isSelected()) rows.insert(static_cast<size_t>(i));
    }
    return rows;
}

void KeysController::KeyRingNewBtnClick() {
    const QString chosen = files_.saveFileName(&form_, "Create new key ring file",
                                               QString::fromStdString(workbench_.dirs.keyDir),
                                               "new.ppk", "Key ring files (*.ppk)");
    if (chosen.isEmpty()) return;
    const QString completed = withDefaultExtension(chosen, "ppk", ui_);
    if (completed.isEmpty()) return;
    // The key directory follows the completed path even if creating the ring then fails.
    const QFileInfo info(completed);
    workbench_.dirs.keyDir = info.absolutePath().toStdString();
    const std::string path = info.absoluteFilePath().toStdString();
    // The model is pointed at the new ring before the file exists; a failed creation closes it
    // again so the page shows no ring.
    model_.setRing(path);
    RingChange change;
    if (!CreateKeyRing(path, &change)) {
        ui_.message(Box::Error, "Error creating " + FileNameOf(path));
        model_.close();
    } else if (change.separatedLinks) {
        TellSeparatedLinks(ui_, path);
    }
    showList();
}

void KeysController::KeyRingOpenBtnClick() {
    const std::string ring = ChooseKeyRing(&form_, files_, workbench_.dirs);
    if (ring.empty()) return;
    model_.setRing(ring);
    // Expired keys are warned about only when the ring could be listed.
    if (listRing()) model_.warnExpired(ui_);
}

void KeysController::KeyRingDefaultBtnClick() {
    const Options& options = workbench_.options;
    // Both the default ring and the default key id are needed; if either is missing, the user is
    // only pointed to the configuration.
    if (options.defaultKeyId.empty() || options.defaultKeyRing.empty()) {
        ui_.message(Box::Information,
                    "You must specify a default key with the\rConfigure button on the Main page.");
        return;
    }
    model_.setRing(options.defaultKeyRing);
    if (!listRing()) return;
    // When the default key is in the list, it becomes the current row and is scrolled into view;
    // otherwise a warning names the missing key id. The ring stays open either way.
    if (auto index = model_.defaultIndex()) {
        QListWidget* list = form_.keysPage->KeyListBox;
        list->setCurrentRow(static_cast<int>(*index));
        list->scrollToItem(list->item(static_cast<int>(*index)));
    } else {
        ui_.message(Box::Warning, "Default key " + options.defaultKeyId + " not found.");
    }
    RefreshButtons();
    model_.warnExpired(ui_);
}

void KeysController::KeyRingCloseBtnClick() {
    model_.close();
    showList();
}

void KeysController::KeyListBoxClick() {
    RefreshButtons();
}

void KeysController::KeyCreateBtnClick() {
    if (!model_.isOpen()) return;
    const std::string ring = model_.ringPath();
    RingStatus status = RingStatus::Ok;
    // The ring is counted before the creation dialog opens, so an unreadable or full ring is
    // reported without asking the user for a new key.
    const auto count = CountKeyRecords(ring, &status);
    if (!count) {
        ui_.message(Box::Error, RingErrorText(status, ring));
        return;
    }
    if (*count >= kMaxKeysInRing) {
        ui_.message(Box::Information, "This key ring is full: 1000 keys maximum.");
        return;
    }
    std::optional<KeyRequest> request =
        dialogs_.createKey(&form_, QString::fromStdString(model_.ringName()));
    // Without a worker pool the answered dialog has no effect; the list is re-read only after a
    // key was created.
    if (!request || workbench_.pool == nullptr) return;
    const auto created = CreateKey(ring, *request, *workbench_.pool, ui_);
    if (created) listRing();
}

void KeysController::KeyToEditorBtnClick() {
    const std::set<size_t> rows = selectedRows();
    if (!model_.isOpen() || rows.empty()) return;
    QStringList blocks;
    // A record that cannot be read stops the export with an error; blocks read before it are still
    // copied.
    for (size_t row : rows) {
        RingStatus status = RingStatus::Ok;
        auto record = ReadKeyRecord(model_.ringPath(), row, &status);
        if (!record) {
            ui_.message(Box::Error, RingErrorText(status, model_.ringPath()));
            break;
        }
        blocks << LinesToText(ExportKeyBlock(*record));
    }
    if (blocks.isEmpty()) return;
    // The blocks follow the editor's last line.
    QPlainTextEdit* editor = form_.editorPage->Editor1;
    const QString text = editor->toPlainText();
    // The current editor text becomes the first item so that join puts a line break between it and
    // each block; when the editor is empty that item is left out, avoiding a leading blank line.
    // With text abc and two blocks, the editor holds abc, the first block and the second, each
    // starting on its own line.
    blocks.prepend(text);
    editor->setPlainText(text.isEmpty() ? blocks.mid(1).join('\n') : blocks.join('\n'));
    editor->moveCursor(QTextCursor::Start);
    editor->document()->setModified(true);
    // One less than the list size, as the editor text was added at the front.
    const size_t copied = static_cast<size_t>(blocks.size() - 1);
    // The editor page is shown and its buttons refreshed before the message about the number of
    // exported keys.
    form_.PageControl1->setCurrentWidget(form_.editorPage);
    form_.editorPage->RefreshButtons();
    ui_.message(Box::Information, ExportedMessage(copied));
}

void KeysController::KeyFromEditorBtnClick() {
    if (!model_.isOpen()) return;
    const ImportResult result = ImportKeys(editorLines(), model_.ringPath(), ui_);
    // The list is re-read only when the import added at least one key.
    if (result.added > 0) listRing();
}

void KeysController::KeyDeleteBtnClick() {
    const std::set<size_t> rows = selectedRows();
    if (!model_.isOpen() || rows.empty()) return;
    if (ui_.message(Topic::DeleteKeys, Box::Confirmation, DeleteQuestion(rows.size()),
                    Buttons::OkCancel) != Reply::Ok)
        return;
    RingChange change;
    // The list is re-read even after an error, so the page shows the ring as it now reads.
    const RingStatus status = DeleteKeyRecords(model_.ringPath(), rows, &change);
    if (status != RingStatus::Ok) ui_.message(Box::Error, RingErrorText(status, model_.ringPath()));
    if (change.separatedLinks) TellSeparatedLinks(ui_, model_.ringPath());
    listRing();
}

std::optional<KeyRecord> KeysController::selectedKey() {
    const std::set<size_t> rows = selectedRows();
    // Signing and verifying need exactly one selected row; a record that cannot be read is
    // reported and nothing is returned.
    if (!model_.isOpen() || rows.size() != 1) return std::nullopt;
    RingStatus status = RingStatus::Ok;
    auto record = ReadKeyRecord(model_.ringPath(), *rows.begin(), &status);
    if (!record) ui_.message(Box::Error, RingErrorText(status, model_.ringPath()));
    return record;
}

void KeysController::KeySignBtnClick() {
    // The hook runs before the key is read, even when no single key is selected.
    if (beforeSignature_) beforeSignature_();
    if (auto key = selectedKey()) sign(*key);
}

void KeysController::KeyVerifyBtnClick() {
    if (beforeSignature_) beforeSignature_();
    if (auto key = selectedKey()) verify(*key);
}

std::vector<std::string> KeysController::editorLines() const {
    return TextToLines(form_.editorPage->Editor1->toPlainText());
}

std::vector<std::string> KeysController::clipboardLines(bool& hasText) const {
    const QClipboard* clipboard = QGuiApplication::clipboard();
    const QMimeData* data = clipboard->mimeData();
    const QString text = clipboard->text();
    // Text counts only when the clipboard offers mime data with text and that text is not empty;
    // otherwise no lines are returned.
    hasText = data != nullptr && data->hasText() && !text.isEmpty();
    return hasText ? TextToLines(text) : std::vector<std::string>{};
}

void KeysController::sign(const KeyRecord& key) {
    SignRequest request;
    // The checked radio index is clamped into 0 to 2 before the cast: a value below 0 is treated
    // as 0 and one above 2 as 2.
    request.source = static_cast<SignSource>(qBound(0, CheckedIndex(form_.keysPage->Signature), 2));
    request.today = Today();
    switch (request.source) {
        case SignSource::File:
            // Picks the file to sign, then the signature file. The save dialog starts in the
            // document's folder with its name ending in .sig, and lastDir follows each choice.
            // Cancelling either dialog, or keeping an existing completed name, returns false.
            request.chooseFiles = [this](std::string& document, std::string& signature) {
                const QString chosen = files_.openFileName(
                    &form_, "Select a file to sign",
                    QString::fromStdString(workbench_.dirs.lastDir), "All files (*)");
                if (chosen.isEmpty()) return false;
                const QFileInfo info(chosen);
                workbench_.dirs.lastDir = info.absolutePath().toStdString();
                const QString target = files_.saveFileName(
                    &form_, "Create a SIG file to save signature", info.absolutePath(),
                    signatureName(chosen), kSignatureFilter);
                if (target.isEmpty()) return false;
                const QString completed = withDefaultExtension(target, "sig", ui_);
                if (completed.isEmpty()) return false;
                const QFileInfo sig(completed);
                workbench_.dirs.lastDir = sig.absolutePath().toStdString();
                document = info.absoluteFilePath().toStdString();
                signature = sig.absoluteFilePath().toStdString();
                return true;
            };
            break;
        case SignSource::Editor:
            request.textLines = editorLines();
            // The signed text replaces the editor text and marks the document modified.
            request.deliverText = [this](const std::vector<std::string>& lines) {
                QPlainTextEdit* editor = form_.editorPage->Editor1;
                editor->setPlainText(LinesToText(lines));
                editor->moveCursor(QTextCursor::Start);
                editor->document()->setModified(true);
                form_.editorPage->RefreshButtons();
            };
            break;
        case SignSource::Clipboard:
            request.textLines = clipboardLines(request.clipboardHasText);
            request.deliverText = [](const std::vector<std::string>& lines) {
                QGuiApplication::clipboard()->setText(LinesToText(lines));
            };
            break;
    }
    // Without a worker pool nothing is signed and the completed flag keeps its value; otherwise it
    // is cleared first and set only by a successful signature.
    if (workbench_.pool == nullptr) return;
    workbench_.completed = false;
    const SignResult result = SignDocument(key, request, *workbench_.pool, ui_);
    workbench_.completed = result.signedOk;
}

void KeysController::verify(const KeyRecord& key) {
    VerifyRequest request;
    request.source = static_cast<SignSource>(qBound(0, CheckedIndex(form_.keysPage->Signature), 2));
    request.today = Today();
    switch (request.source) {
        case SignSource::File:
            // lastDir moves to the chosen signature's folder; cancelling yields nothing.
            request.chooseSignatureFile = [this]() -> std::optional<std::string> {
                const QString chosen = files_.openFileName(
                    &form_, "Select a SIG file to verify",
                    QString::fromStdString(workbench_.dirs.lastDir), kSignatureFilter);
                if (chosen.isEmpty()) return std::nullopt;
                const QFileInfo info(chosen);
                workbench_.dirs.lastDir = info.absolutePath().toStdString();
                return info.absoluteFilePath().toStdString();
            };
            break;
        case SignSource::Editor:
            request.textLines = editorLines();
            break;
        case SignSource::Clipboard: {
            bool hasText = false;
            // For verifying only the clipboard lines are passed on; the text flag is dropped.
            request.textLines = clipboardLines(hasText);
            break;
        }
    }
    // Given for every source; like the signature choice it moves lastDir and yields nothing on
    // cancel.
    request.chooseSignedDocument = [this]() -> std::optional<std::string> {
        const QString chosen =
            files_.openFileName(&form_, "Select signed file for verification",
                                QString::fromStdString(workbench_.dirs.lastDir), "All files (*)");
        if (chosen.isEmpty()) return std::nullopt;
        const QFileInfo info(chosen);
        workbench_.dirs.lastDir = info.absolutePath().toStdString();
        return info.absoluteFilePath().toStdString();
    };
    VerifyDocument(key, request, ui_);
}

std::optional<KeyRecord> KeysController::SelectKeyDialog(bool verifying) {
    const Options& options = workbench_.options;
    // The caption depends on the purpose, and the dialog starts at the default ring and key from
    // the options; only the chosen key's record is returned.
    auto chosen = dialogs_.selectKey(
        &form_, verifying ? "Select signer's public key" : "Select your public key for signature",
        options.defaultKeyRing, options.defaultKeyId);
    if (!chosen) return std::nullopt;
    return chosen->record;
}

std::optional<KeyChoice> KeysController::SelectKey(QWidget* parent, const std::string& caption,
                                                   const std::string& ring,
                                                   const std::string& keyId) {
    auto chosen = dialogs_.selectKey(parent, QString::fromStdString(caption), ring, keyId);
    if (!chosen) return std::nullopt;
    // Only the ring and label of the choice are passed back to the caller.
    return KeyChoice{chosen->ring, chosen->label};
}

void KeysController::EditTrustees(QWidget* parent) {
    const std::vector<std::string>& folders = workbench_.trusteeFolders;
    const FoundTrusteePolicy found = FindTrusteePolicy(folders);
    const PolicyPlace place = TrusteePolicyPlace(folders);
    const std::string ring = JoinPath(TrusteeRingFolder(folders), kTrusteeRingFile);
    // The location text has up to three lines: the trustee ring path, marked missing when no file
    // is there; the policy file found in the folders, or else the place where one would be stored;
    // and a note on administrator rights when that place has no folder.
    QString location =
        "Trustee ring: " + QString::fromStdString(ring) + (FileExists(ring) ? "" : " (missing)");
    location +=
        "\nPolicy file: " + QString::fromStdString(found.path.empty() ? place.path : found.path);
    if (place.folder.empty()) location += "\nChanging the policy needs administrator rights.";

    Options& options = workbench_.options;
    TrusteeSettings settings{options.trusteeThreshold, options.passwordDisabled};
    // Each save starts from the policy held by the workbench, so fields other than the threshold
    // and the password flag are kept. The workbench copy changes only when storing succeeds;
    // otherwise the callback returns false.
    dialogs_.editTrustees(parent, settings, location, [&](const TrusteeSettings& changed) {
        TrusteePolicy policy = workbench_.trustee;  // the reserved bytes as read at start-up
        policy.threshold = static_cast<uint8_t>(changed.threshold);
        policy.passwordEncryptionDisabled = changed.passwordEncryptionDisabled;
        if (!StoreTrusteePolicy(folders, policy, ui_)) return false;
        workbench_.trustee = policy;
        return true;
    });
    // Afterwards the options take whatever settings holds when the dialog returns.
    options.trusteeThreshold = static_cast<uint8_t>(settings.threshold);
    options.passwordDisabled = settings.passwordEncryptionDisabled;
}

}  // namespace sarvel
