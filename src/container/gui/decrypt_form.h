#pragma once
// TDecryptForm, "Sarvel clipboard decryption": shows the clipboard text (where the hot key's
// clipboard decryption leaves the plaintext) in a memo that can be edited and saved.

#include <QMainWindow>
#include <functional>

#include "container/gui/secret_clipboard.h"

class QAction;

namespace sarvel {

class TDecryptForm : public QMainWindow {
    Q_OBJECT
  public:
    explicit TDecryptForm(QWidget* parent = nullptr);

    // Asks for the file of "Save As..."; empty means cancelled. The default is the
    // system's save dialog ("Save As", text files, "message.txt").
    void setSaveNameSource(std::function<QString()> source) { saveName_ = std::move(source); }

    // Shows the window modally; returns when it is closed.
    void execModal();
    // Empties the memo and fills it with the clipboard text.
    void loadClipboard();
    void saveAs();
    // Writes the memo's lines to path; false when it cannot be written.
    bool saveTo(const QString& path, bool* separatedLinks = nullptr);

    // Seconds after which text copied from the memo leaves the clipboard again (0: never).
    void setClipboardClearSeconds(int seconds);

    SecretTextEdit* Memo1 = nullptr;
    QAction* SaveAsItem = nullptr;
    QAction* ExitItem = nullptr;
    QAction* CutItem = nullptr;
    QAction* CopyItem = nullptr;
    QAction* PasteItem = nullptr;
    QAction* DeleteItem = nullptr;
    QAction* SelectAllItem = nullptr;

  signals:
    void closed();

  protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    std::function<QString()> saveName_;
};

}  // namespace sarvel
