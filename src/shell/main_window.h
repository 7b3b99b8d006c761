#pragma once
// TForm1, the workbench's main window: six pages, the start-up hand-over of command-line
// paths, the help topics, the configuration dialog and the orderly exit.

#include <QMainWindow>
#include <QPointer>
#include <string>
#include <vector>

#include "shell/command_line.h"

class QTabWidget;

namespace sarvel {

class DecryptPage;
class EditorPage;
class EncryptPage;
class FileDialogs;
class HandOverTarget;
class HelpWindow;
class Interaction;
class KeySelector;
class KeysPage;
class MainPage;
class TrusteeEditor;
class WipePage;
struct Workbench;

class TForm1 : public QMainWindow {
    Q_OBJECT
  public:
    enum Page { MainTab, EncryptTab, DecryptTab, WipeTab, KeysTab, EditorTab };

    TForm1(Workbench& workbench, Interaction& ui, FileDialogs& dialogs,
           const StartArguments& arguments, QWidget* parent = nullptr);
    ~TForm1() override;

    void setKeySelector(KeySelector* selector) { keySelector_ = selector; }
    void setTrusteeEditor(TrusteeEditor* editor) { trusteeEditor_ = editor; }
    void setHandOverTarget(HandOverTarget* target) { handOverTarget_ = target; }

    // Reads the profile and the trustee file into the workbench and the page controls.
    void LoadOptions();
    // Writes the page controls and the options back to the profile.
    bool SaveOptions();

    // What every activation of the window does; the command-line hand-over happens on the
    // first one only.
    void activated();
    // Hands paths over to the Decrypt or Encrypt page as the start-up rules say.
    void handOver(const std::vector<std::string>& paths);
    // A second start asked us to come to the front, with its arguments.
    void secondStart(const QStringList& arguments);
    // The mail launcher's close request: the ordinary close, unless a job or a dialog runs.
    void requestClose();
    // Restores the window when minimised, raises it and gives it the focus.
    void bringToFront();

    void showHelp(const QString& topic);
    void MainConfigBtnClick();
    // True while a job runs (the window is disabled) or a modal dialog is up.
    bool busy() const;

    // The path the command line handed to the Decrypt page, until the page takes it.
    const std::string& decryptPath() const { return decryptPath_; }
    HelpWindow* helpWindow() const;
    bool smallScreen() const { return smallScreen_; }

    QTabWidget* PageControl1 = nullptr;
    MainPage* mainPage = nullptr;
    EncryptPage* encryptPage = nullptr;
    DecryptPage* decryptPage = nullptr;
    WipePage* wipePage = nullptr;
    KeysPage* keysPage = nullptr;
    EditorPage* editorPage = nullptr;

  signals:
    // The configuration dialog has closed: the hot key must be registered again.
    void configurationChanged();
    // The close query was answered and the options are saved: the window closes now.
    void closing();

  protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void buildPages();
    void applyScreenSize();
    void wireMainPage();
    void applyPageSettings();
    void collectPageSettings();
    void addToEncryptList(const std::vector<std::string>& files);
    void handPendingOver();

    Workbench& workbench_;
    Interaction& ui_;
    FileDialogs& dialogs_;
    std::vector<std::string> arguments_;
    bool commandLineDone_;
    bool minimizeAtStart_;
    bool shown_ = false;
    bool smallScreen_ = false;
    std::string decryptPath_;
    std::vector<std::string> pendingPaths_;
    KeySelector* keySelector_ = nullptr;
    TrusteeEditor* trusteeEditor_ = nullptr;
    HandOverTarget* handOverTarget_ = nullptr;
    QPointer<HelpWindow> help_;
};

}  // namespace sarvel
