#pragma once
// The workbench's side of the Interaction port: message boxes of the four kinds with their
// fixed buttons, the progress windows (which keep the program alive by processing pending
// events at every update, on the one user-interface thread), and the prompts.

#include <QMessageBox>
#include <QPointer>
#include <QString>

#include "platform/interaction.h"

class QDialog;
class QWidget;

namespace sarvel {

class TDHForm;
class TDestDirForm;
class TPW1Form;
class TPW2Form;
class TPrimeNG;
class TSplitSize;
class Tgauge;
class Tslack;

// "\r" in a message is a line break.
QString MessageText(std::string_view text);
// Every message box is titled with the program's name; its icon tells error, warning,
// information or question. (Not the versioned application title: the mail launcher looks for
// the workbench's window by that one.)
QString BoxTitle();
QMessageBox::Icon BoxIcon(Box box);
// Titles a box and widens it so that neither its title nor its text gets cut: every box the
// workbench shows goes through here.
void PrepareMessageBox(QMessageBox& box);

class QtInteraction : public Interaction {
  public:
    explicit QtInteraction(QWidget* mainWindow = nullptr);
    ~QtInteraction() override;

    // The window that is disabled while a progress window is up and owns the dialogs.
    void setMainWindow(QWidget* mainWindow) { mainWindow_ = mainWindow; }

    using Interaction::message;
    Reply message(Topic topic, Box box, std::string_view text, Buttons buttons) override;
    bool progress(const Progress& state) override;
    void progressEnd() override;
    void pause(int milliseconds) override;
    std::optional<NewPassword> askNewPassword() override;
    std::optional<SecureString> askPassword(std::string_view caption, bool caseSensitive) override;
    std::optional<std::string> chooseDirectory(std::string_view title,
                                               std::string_view startDirectory) override;
    std::optional<int> askSplitPieces(int maxPieces, uint32_t dataLines) override;

    // The dialogs behind the prompts, made on first use and kept for the program's run (the
    // password options keep their state that way).
    TPW1Form* pw1Form();
    TPW2Form* pw2Form();

    // The window the current progress run shows, for tests and for the pages.
    QDialog* progressWindow() const { return active_; }

  private:
    QDialog* windowFor(ProgressWindow kind);
    bool update(const Progress& state);
    void closeWindow();

    QPointer<QWidget> mainWindow_;
    QPointer<Tgauge> gauge_;
    QPointer<TDHForm> dh_;
    QPointer<TPW1Form> pw1_;
    QPointer<TPW2Form> pw2_;
    QPointer<TPrimeNG> prime_;
    QPointer<Tslack> slack_;
    QPointer<QDialog> active_;
    bool cancelled_ = false;
};

}  // namespace sarvel
