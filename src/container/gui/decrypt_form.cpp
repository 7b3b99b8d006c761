/*
 * Builds the clipboard decryption window: a monospace memo with File and Edit menus whose actions
 * go straight to the memo's own editing slots. Each time the window is shown, the memo is reloaded
 * from the clipboard. execModal runs a local event loop that ends on the closed signal, and
 * closeEvent emits that signal only when the close is accepted. Save As takes a path from the
 * replaceable name source, writes the memo through saveTo, and reports a failure or separated
 * links in a message box.
 */
#include "container/gui/decrypt_form.h"

#include <QAction>
#include <QClipboard>
#include <QCloseEvent>
#include <QEventLoop>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>

#include "container/gui/qt_interaction.h"
#include "container/gui/secret_clipboard.h"
#include "platform/atomic_file.h"

namespace sarvel {
namespace {

// Adds a named action to a menu; an empty key sequence leaves it without a shortcut, as the File
// items are.
QAction* item(QMenu* menu, const char* name, const QString& text, const QKeySequence& keys = {}) {
    QAction* action = menu->addAction(text);
    action->setObjectName(name);
    if (!keys.isEmpty()) action->setShortcut(keys);
    return action;
}

}  // namespace

TDecryptForm::TDecryptForm(QWidget* parent) : QMainWindow(parent) {
    setObjectName("TDecryptForm");
    setWindowTitle("Sarvel clipboard decryption");
    setWindowFlag(Qt::Window);
    // The memo shows plaintext: what is copied from it is marked secret and cleared again.
    Memo1 = new SecretTextEdit(this);
    Memo1->setObjectName("Memo1");
    Memo1->setAccessibleName("Decrypted clipboard text");
    // The style hint lets Qt fall back to any fixed-pitch font when no family of that name is
    // installed.
    QFont fixed("Monospace");
    fixed.setStyleHint(QFont::TypeWriter);
    Memo1->setFont(fixed);
    setCentralWidget(Memo1);

    QMenu* file = menuBar()->addMenu("&File");
    SaveAsItem = item(file, "SaveAsItem", "Save &As...");
    ExitItem = item(file, "ExitItem", "E&xit");
    QMenu* edit = menuBar()->addMenu("&Edit");
    CutItem = item(edit, "CutItem", "Cu&t", QKeySequence("Ctrl+X"));
    CopyItem = item(edit, "CopyItem", "&Copy", QKeySequence("Ctrl+C"));
    PasteItem = item(edit, "PasteItem", "&Paste", QKeySequence("Ctrl+V"));
    DeleteItem = item(edit, "DeleteItem", "&Delete", QKeySequence("Ctrl+Del"));
    SelectAllItem = item(edit, "SelectAllItem", "Select &All", QKeySequence("Ctrl+A"));
    connect(SaveAsItem, &QAction::triggered, this, &TDecryptForm::saveAs);
    connect(ExitItem, &QAction::triggered, this, &QWidget::close);
    connect(CutItem, &QAction::triggered, Memo1, &QPlainTextEdit::cut);
    connect(CopyItem, &QAction::triggered, Memo1, &QPlainTextEdit::copy);
    connect(PasteItem, &QAction::triggered, Memo1, &QPlainTextEdit::paste);
    // Removes only the selection; with nothing selected the cursor has nothing to remove and the
    // memo is unchanged.
    connect(DeleteItem, &QAction::triggered, this,
            [this] { Memo1->textCursor().removeSelectedText(); });
    connect(SelectAllItem, &QAction::triggered, Memo1, &QPlainTextEdit::selectAll);
    resize(600, 420);

    // Default name source, replaceable through setSaveNameSource; an empty string from the dialog
    // means the user cancelled.
    saveName_ = [this] {
        return QFileDialog::getSaveFileName(this, "Save As", "message.txt",
                                            "Text files (*.txt);;All files (*)");
    };
}

void TDecryptForm::setClipboardClearSeconds(int seconds) {
    Memo1->setClearSeconds(seconds);
}

void TDecryptForm::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Runs after the base handling, so every show (including each execModal) replaces the memo's
    // contents with the current clipboard text.
    loadClipboard();
}

void TDecryptForm::closeEvent(QCloseEvent* event) {
    QMainWindow::closeEvent(event);
    // Emitting only for accepted closes keeps execModal's loop running when a close is refused.
    if (event->isAccepted()) emit closed();
}

void TDecryptForm::execModal() {
    // The earlier modality is restored after the loop, so the window returns to its former state.
    const Qt::WindowModality before = windowModality();
    setWindowModality(Qt::ApplicationModal);
    QEventLoop loop;
    connect(this, &TDecryptForm::closed, &loop, &QEventLoop::quit);
    show();
    raise();
    activateWindow();
    // Blocks in a nested loop until closed fires; only then is the window hidden and its modality
    // restored.
    loop.exec(QEventLoop::DialogExec);
    hide();
    setWindowModality(before);
}

void TDecryptForm::loadClipboard() {
    Memo1->clear();
    Memo1->setPlainText(QGuiApplication::clipboard()->text());
}

void TDecryptForm::saveAs() {
    // A missing source counts as cancel, the same as an empty name.
    const QString path = saveName_ ? saveName_() : QString();
    if (path.isEmpty()) return;
    bool separated = false;
    const bool saved = saveTo(path, &separated);
    // A plain success shows nothing; success with separated links gives a warning, and a failure
    // gives a critical box.
    if (saved && !separated) return;
    const QString text = saved ? QString::fromStdString(SeparatedLinksText(path.toStdString()))
                               : "Error creating " + path;
    QMessageBox box(saved ? QMessageBox::Warning : QMessageBox::Critical, BoxTitle(), text,
                    QMessageBox::Ok, this);
    PrepareMessageBox(box);
    box.exec();
}

bool TDecryptForm::saveTo(const QString& path, bool* separatedLinks) {
    QString text = Memo1->toPlainText();
    // A newline is added only to non-empty text that lacks one, e.g. "abc" becomes "abc\n"; empty
    // text stays zero bytes.
    if (!text.isEmpty() && !text.endsWith('\n')) text += '\n';
    const QByteArray bytes = text.toUtf8();
    // The memo goes out as UTF-8 in one WriteFileAtomically call, whose result is returned and
    // which fills the separatedLinks flag.
    return WriteFileAtomically(
        path.toStdString(), std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())),
        false, separatedLinks);
}

}  // namespace sarvel
