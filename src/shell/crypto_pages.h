#pragma once
// The Encrypt, Decrypt and Wipe pages of a main window, bound to their engines, and the
// target of the paths handed over at start-up.

#include <string>
#include <vector>

#include "shell/decrypt_controller.h"
#include "shell/encrypt_controller.h"
#include "shell/shell_hooks.h"
#include "shell/wipe_controller.h"

namespace sarvel {

class CryptoPages : public HandOverTarget {
  public:
    // Binds the pages of form and registers itself as the form's hand-over target.
    CryptoPages(TForm1& form, Workbench& workbench, Interaction& ui, FileDialogs& files,
                PageDialogs& dialogs);

    void AddCommandLineFiles(const std::vector<std::string>& files) override;
    void OpenCommandLinePath(const std::string& path) override;

    EncryptController* encrypt = nullptr;  // owned by the form
    DecryptController* decrypt = nullptr;
    WipeController* wipe = nullptr;
};

}  // namespace sarvel
