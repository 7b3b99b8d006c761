#pragma once
// The Decrypt page at work: Open (a QEX file, the editor or the clipboard), the entry list
// and the Info box, Select All, Decrypt (to disk, into the editor, onto the clipboard) and
// Close, on top of the decryption engine.

#include <QList>
#include <QObject>
#include <QUrl>
#include <string>

#include "container/decrypt_engine.h"
#include "keys/gui/pw3_prompt.h"

namespace sarvel {

class FileDialogs;
struct KeyStepContext;
class Interaction;
class TForm1;
struct Workbench;

class DecryptController : public QObject {
    Q_OBJECT
  public:
    DecryptController(TForm1& form, Workbench& workbench, Interaction& ui, FileDialogs& files);

    void DecryptOpenBtnClick();
    void DecryptSelectBtnClick();
    void DecryptDecryptBtnClick();
    void DecryptCloseBtnClick();
    void DecryptListBoxClick();

    // Open with a path handed over at start-up (source "QEX file").
    void openPath(const std::string& path);
    // A file dropped onto the page opens as by Open; more than one is refused.
    void dropFiles(const QList<QUrl>& urls);
    // True while a container is open (the page's Close button is enabled).
    bool isOpen() const;
    // The page reset: empty list and Info box, "No file selected", buttons off.
    void ResetPage();

    DecryptEngine& engine() { return engine_; }
    // How the key windows (private key, signer's key) are run; exec() unless a test scripts
    // them.
    void setModalRun(ModalRun run) { run_ = std::move(run); }

  private:
    void open(const std::string& handedOver);
    void showContainer();
    bool deliver(const std::vector<std::string>& lines, const std::string& name);
    KeyStepContext keyContext();

    TForm1& form_;
    Workbench& workbench_;
    Interaction& ui_;
    FileDialogs& files_;
    DecryptEngine engine_;
    DecryptTarget runTarget_ = DecryptTarget::Disk;
    std::string sourceName_;  // the open container's name: its file name, "Editor", "Clipboard"
    ModalRun run_;
};

}  // namespace sarvel
