#include "shell/crypto_pages.h"

#include "shell/main_window.h"

namespace sarvel {

CryptoPages::CryptoPages(TForm1& form, Workbench& workbench, Interaction& ui, FileDialogs& files,
                         PageDialogs& dialogs)
    : encrypt(new EncryptController(form, workbench, ui, files, dialogs)),
      decrypt(new DecryptController(form, workbench, ui, files)),
      wipe(new WipeController(form, workbench, ui, dialogs, *encrypt)) {
    // Encrypt first closes a container that is open on the Decrypt page.
    DecryptController* decryptPage = decrypt;
    encrypt->setBeforeRun([decryptPage] {
        if (decryptPage->isOpen()) decryptPage->DecryptCloseBtnClick();
    });
    // A file wiped after encryption leaves the Wipe page's list too.
    WipeController* wipePage = wipe;
    encrypt->setPlaintextWiped(
        [wipePage](const std::vector<std::string>& files) { wipePage->forgetFiles(files); });
    form.setHandOverTarget(this);
}

void CryptoPages::AddCommandLineFiles(const std::vector<std::string>& files) {
    encrypt->addFiles(files);
}

void CryptoPages::OpenCommandLinePath(const std::string& path) {
    decrypt->openPath(path);
}

}  // namespace sarvel
