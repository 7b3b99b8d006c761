#include "shell/hot_key_request.h"

#include <QClipboard>
#include <QGroupBox>
#include <QGuiApplication>

#include "container/gui/decrypt_form.h"
#include "platform/interaction.h"
#include "shell/crypto_pages.h"
#include "shell/decrypt_page.h"
#include "shell/encrypt_page.h"
#include "shell/foreign_window.h"
#include "shell/hot_key_form.h"
#include "shell/keys_controller.h"
#include "shell/keys_page.h"
#include "shell/main_window.h"
#include "shell/widgets.h"
#include "shell/workbench.h"

namespace sarvel {
namespace {

constexpr const char* kNoSelection =
    "Either you have not selected any text or this\rprogram is using a non-standard edit "
    "control.";
constexpr const char* kNotPasted =
    "The result is on the clipboard, but it could not be pasted into the other window.\rPaste "
    "it there yourself.";

// The page indexes of "Clipboard" as source and target.
constexpr int kEncryptFromClipboard = 2;
constexpr int kEncryptToClipboard = 4;
constexpr int kDecryptFromClipboard = 2;
constexpr int kDecryptToClipboard = 2;
constexpr int kSignatureOnClipboard = 2;

}  // namespace

HotKeyRequest::HotKeyRequest(TForm1& form, Workbench& workbench, Interaction& ui,
                             CryptoPages& pages, ForeignWindows& windows)
    : QObject(&form),
      form_(form),
      workbench_(workbench),
      ui_(ui),
      pages_(pages),
      windows_(windows) {}

void HotKeyRequest::serve(uint32_t window) {
    // A job of the workbench's own (its window disabled, a dialog up) counts as busy too.
    if (workbench_.hotKeyBusy || !form_.isMinimized() || form_.busy()) return;
    workbench_.hotKeyBusy = true;
    // The dialogs belong to the main window: it comes up with them, and goes down again at
    // the end, ready for the next press.
    form_.bringToFront();
    THotKeyForm dialog(workbench_.options, &form_);
    if (dialog.exec() != QDialog::Accepted) {
        finish(window, false);
        return;
    }
    const bool fromWindow = workbench_.options.hotKeySource == THotKeyForm::SelectedText;
    QString selected;
    if (fromWindow) {
        selected = windows_.selectedText(window);
        if (selected.isEmpty()) {
            ui_.message(Box::Error, kNoSelection, Buttons::Ok);
            finish(window, false);
            return;
        }
    }
    bool pasteBack = false;
    switch (workbench_.options.hotKeyAction) {
        case THotKeyForm::Encrypt:
            pasteBack = encrypt(selected) && fromWindow;
            break;
        case THotKeyForm::Decrypt:
            decrypt(selected);
            break;
        case THotKeyForm::Sign:
            pasteBack = signature(false, selected) && fromWindow;
            break;
        case THotKeyForm::Verify:
            signature(true, selected);
            break;
        default:
            break;
    }
    finish(window, pasteBack);
}

// The selection, when there is one, replaces the clipboard; the ciphertext replaces it in
// turn. True when the encryption ran to its end.
bool HotKeyRequest::encrypt(const QString& selected) {
    if (!selected.isEmpty()) QGuiApplication::clipboard()->setText(selected);
    SetCheckedIndex(form_.encryptPage->EncryptSourceGB, kEncryptFromClipboard);
    SetCheckedIndex(form_.encryptPage->EncryptTargetGB, kEncryptToClipboard);
    pages_.encrypt->EncryptEncryptBtnClick();
    return workbench_.completed;
}

// Opens the armour on the clipboard, decrypts every entry onto the clipboard and shows the
// plaintext in the clipboard viewer. Nothing goes back into the other window.
void HotKeyRequest::decrypt(const QString& selected) {
    if (!selected.isEmpty()) QGuiApplication::clipboard()->setText(selected);
    SetCheckedIndex(form_.decryptPage->DecryptSourceGB, kDecryptFromClipboard);
    SetCheckedIndex(form_.decryptPage->DecryptTargetGB, kDecryptToClipboard);
    pages_.decrypt->DecryptOpenBtnClick();
    if (workbench_.completed) {
        pages_.decrypt->DecryptSelectBtnClick();
        pages_.decrypt->DecryptDecryptBtnClick();
        pages_.decrypt->DecryptCloseBtnClick();
    }
    workbench_.hotKeyBusy = false;
    if (workbench_.completed) {
        TDecryptForm viewer(&form_);
        viewer.setClipboardClearSeconds(workbench_.options.clipboardClearSeconds);
        viewer.execModal();
    }
}

// Signs the text into a clear-signed message on the clipboard, or verifies the signature
// in it, with the key picked in the key selection (the default key preselected). True when
// a signature was made.
bool HotKeyRequest::signature(bool verifying, const QString& selected) {
    const std::optional<KeyRecord> key =
        keys_ != nullptr ? keys_->SelectKeyDialog(verifying) : std::nullopt;
    if (!key) {
        ui_.message(Box::Error, "Unable to open public key.", Buttons::Ok);
        return false;
    }
    if (pages_.decrypt->isOpen()) pages_.decrypt->DecryptCloseBtnClick();
    SetCheckedIndex(form_.keysPage->Signature, kSignatureOnClipboard);
    if (!selected.isEmpty()) QGuiApplication::clipboard()->setText(selected);
    workbench_.completed = false;
    if (verifying) {
        keys_->verify(*key);
        return false;
    }
    keys_->sign(*key);
    return workbench_.completed;
}

void HotKeyRequest::finish(uint32_t window, bool pasteBack) {
    workbench_.hotKeyBusy = false;
    form_.showMinimized();
    if (!pasteBack) {
        windows_.giveFocus(window);
    } else if (!windows_.paste(window)) {
        ui_.message(Box::Information, kNotPasted, Buttons::Ok);
        windows_.giveFocus(window);
    }
}

}  // namespace sarvel
