#pragma once
// The Editor page: a plain-text editor in a fixed-pitch font with its file, printer and
// clipboard commands on a toolbar and in a pop-up menu, its status panels and the
// save-changes question.

#include <QPrinter>
#include <QStringList>
#include <QWidget>
#include <memory>

class QAction;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QToolButton;

namespace sarvel {

class FileDialogs;
class Interaction;
struct ShellDirectories;

// What a printout holds: every line cut to its first 80 characters, after 5 spaces.
QStringList PrintLines(const QStringList& lines);
// Prints the lines in a fixed-pitch 10-point font, without headers or page numbers.
// False when the printer cannot be opened.
bool PrintText(QPrinter& printer, const QStringList& lines);

class EditorPage : public QWidget {
    Q_OBJECT
  public:
    EditorPage(Interaction& ui, FileDialogs& dialogs, ShellDirectories& dirs,
               QWidget* parent = nullptr);
    ~EditorPage() override;

    // The save-changes question: true when the caller may go on (nothing to save, No, or
    // saved after Yes), false when the user cancelled.
    bool SaveChangesQuestion();

    void EditorNew();
    void EditorOpen();
    void EditorSave();
    void EditorSetup();
    void EditorPrint();
    void EditorCut();
    void EditorCopy();
    void EditorPaste();
    void EditorDelete();
    void EditorSelectAll();
    // "Wipe plaintext from editor": empties the editor and the file-name panel.
    void WipeEditor();

    // Paste follows the clipboard, Cut, Copy and Delete the selection.
    void RefreshButtons();
    void UpdateStatus();

    bool loadFile(const QString& path);
    bool saveFile(const QString& path);
    QString fileName() const;
    void setFileName(const QString& path);
    // The editor's lines, as they would be printed or handed to an engine.
    QStringList lines() const;
    QPrinter& printer() { return *printer_; }

    QPlainTextEdit* Editor1 = nullptr;
    QLabel* EditorPanel3 = nullptr;  // file name
    QLabel* EditorPanel4 = nullptr;  // "modified"
    QLabel* EditorPanel5 = nullptr;  // "insert" / "overwrite"
    QLabel* EditorPanel6 = nullptr;  // "L: n of m  C: c"
    QLabel* EditorHint = nullptr;    // "F10=menu"
    QToolButton* EditorNewSB = nullptr;
    QToolButton* EditorOpenSB = nullptr;
    QToolButton* EditorSaveSB = nullptr;
    QToolButton* EditorSetupSB = nullptr;
    QToolButton* EditorPrintSB = nullptr;
    QToolButton* EditorCutSB = nullptr;
    QToolButton* EditorCopySB = nullptr;
    QToolButton* EditorPasteSB = nullptr;
    QToolButton* EditorDeleteSB = nullptr;
    QToolButton* EditorSelectAllSB = nullptr;
    QToolButton* EditorHelpSB = nullptr;
    QMenu* EditorMenu = nullptr;
    QAction* MenuCut = nullptr;
    QAction* MenuCopy = nullptr;
    QAction* MenuPaste = nullptr;
    QAction* MenuDelete = nullptr;

  signals:
    void helpRequested(const QString& topic);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void buildToolbar(QWidget* bar);
    void buildMenu();
    // The save dialog of New, Open's question and Save; true when the text was saved.
    bool saveAs(const QString& directory);

    Interaction& ui_;
    FileDialogs& dialogs_;
    ShellDirectories& dirs_;
    std::unique_ptr<QPrinter> printer_;
    bool printerChosen_ = false;
};

}  // namespace sarvel
