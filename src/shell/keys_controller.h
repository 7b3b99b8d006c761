#pragma once
// The Keys page at work: the open key ring (New, Open, Default, Close), its list and the
// button states, key creation, export to and import from the editor, deletion, and signing
// and verifying a disk file, the editor text or the clipboard text with the selected key.
// Also the key selection and the trustee dialog of the configuration dialog.

#include <QObject>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "keys/keys_page_model.h"
#include "shell/shell_hooks.h"

namespace sarvel {

class FileDialogs;
class Interaction;
class KeyDialogs;
class TForm1;
struct Workbench;

class KeysController : public QObject, public KeySelector, public TrusteeEditor {
    Q_OBJECT
  public:
    // Binds the Keys page of form and registers itself as the form's key selector and
    // trustee editor.
    KeysController(TForm1& form, Workbench& workbench, Interaction& ui, FileDialogs& files,
                   KeyDialogs& dialogs);

    // Runs before Sign and Verify: closes a container that is open on the Decrypt page.
    void setBeforeSignature(std::function<void()> before) { beforeSignature_ = std::move(before); }

    void KeyRingNewBtnClick();
    void KeyRingOpenBtnClick();
    void KeyRingDefaultBtnClick();
    void KeyRingCloseBtnClick();
    void KeyListBoxClick();
    void KeyCreateBtnClick();
    void KeyToEditorBtnClick();
    void KeyFromEditorBtnClick();
    void KeyDeleteBtnClick();
    void KeySignBtnClick();
    void KeyVerifyBtnClick();

    // The key that signs a container ("Select your public key for signature") or that
    // verifies one ("Select signer's public key"), preset to the default key ring and key.
    // Nothing when no key was chosen or its record could not be read whole.
    std::optional<KeyRecord> SelectKeyDialog(bool verifying);
    // Sign and Verify with the given key, on the target the page's Signature group names.
    void sign(const KeyRecord& key);
    void verify(const KeyRecord& key);

    std::optional<KeyChoice> SelectKey(QWidget* parent, const std::string& caption,
                                       const std::string& ring, const std::string& keyId) override;
    void EditTrustees(QWidget* parent) override;

    const KeysPageModel& model() const { return model_; }

  private:
    // Lists the open ring into the page; false when it could not be read.
    bool listRing();
    void showList();
    void RefreshButtons();
    std::set<size_t> selectedRows() const;
    std::vector<std::string> editorLines() const;
    std::vector<std::string> clipboardLines(bool& hasText) const;
    std::optional<KeyRecord> selectedKey();

    TForm1& form_;
    Workbench& workbench_;
    Interaction& ui_;
    FileDialogs& files_;
    KeyDialogs& dialogs_;
    KeysPageModel model_;
    std::function<void()> beforeSignature_;
};

}  // namespace sarvel
