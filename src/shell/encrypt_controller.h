#pragma once
// The Encrypt page at work: the file list (Add through the multi-file picker, Remove, Clear,
// files handed over at start-up), the source and target choice, and Encrypt, which shows the
// encryption dialog, picks the output and runs the encryption engine.

#include <QList>
#include <QObject>
#include <QUrl>
#include <functional>
#include <string>
#include <vector>

#include "container/encrypt_engine.h"
#include "container/encrypt_file_list.h"
#include "container/gui/encrypt_form.h"
#include "keys/gui/pw3_prompt.h"
#include "keys/recipients.h"

namespace sarvel {

class FileDialogs;
class GeneralRandom;
class Interaction;
class PageDialogs;
class TForm1;
struct Options;
struct Workbench;

// The encryption dialog's choices as the options record holds them; "Wipe Plaintext" is
// forced on where the ciphertext replaces the plaintext (editor to editor, clipboard to
// clipboard).
EncryptChoices ChoicesFromOptions(const Options& options, int source, int target);
// Stores the choices back; the wipe choice only when its box was enabled.
void StoreChoices(Options& options, const EncryptChoices& choices);

class EncryptController : public QObject {
    Q_OBJECT
  public:
    EncryptController(TForm1& form, Workbench& workbench, Interaction& ui, FileDialogs& files,
                      PageDialogs& dialogs);

    // Runs before Encrypt does anything else (the Decrypt page closes its container).
    void setBeforeRun(std::function<void()> hook) { beforeRun_ = std::move(hook); }
    // Told which files "Wipe Plaintext" wiped (the Wipe page drops them too).
    // How the key windows (recipients, signing key) are run; exec() unless a test scripts them.
    void setModalRun(ModalRun run) { run_ = std::move(run); }
    void setPlaintextWiped(std::function<void(const std::vector<std::string>&)> hook) {
        plaintextWiped_ = std::move(hook);
    }

    void EncryptAddBtnClick();
    void EncryptRemoveBtnClick();
    void EncryptClearBtnClick();
    void EncryptListBoxClick();
    void EncryptSourceChanged();
    void EncryptEncryptBtnClick();

    // Files handed over at start-up, added as by Add while there is room.
    void addFiles(const std::vector<std::string>& paths);
    // Files dropped onto the list: the files among them are added as by Add.
    void dropFiles(const QList<QUrl>& urls);
    // Takes files that no longer exist (wiped) out of the list.
    void forgetFiles(const std::vector<std::string>& wiped);
    const EncryptFileList& list() const { return list_; }

  signals:
    // The list's entries changed.
    void listChanged();

  private:
    int source() const;
    int target() const;
    void refresh();
    void addPath(const std::string& path);
    void announceFullList();
    bool buildRequest(EncryptRequest& request, const EncryptChoices& choices);
    bool chooseOutput(EncryptRequest& request);
    std::vector<std::string> clipboardLines(bool& hasText) const;
    bool deliver(const std::vector<std::string>& lines);
    void finish(const EncryptResult& result, const EncryptRequest& request);
    void wipePlaintext(const std::vector<std::string>& files, Interaction& ui,
                       GeneralRandom& random);

    TForm1& form_;
    Workbench& workbench_;
    Interaction& ui_;
    FileDialogs& files_;
    PageDialogs& dialogs_;
    EncryptFileList list_;
    std::function<void()> beforeRun_;
    std::function<void(const std::vector<std::string>&)> plaintextWiped_;
    EncryptTarget runTarget_ = EncryptTarget::BinaryFile;
    // The recipients stay chosen from one encryption to the next until the user changes them.
    RecipientList recipients_;
    ModalRun run_;
};

}  // namespace sarvel
