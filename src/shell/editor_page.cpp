/*
 * Implements the editor page: a plain-text editor with a toolbar, an F10 menu and a status bar,
 * plus file load and save and printing. Toolbar buttons and menu items call the same Editor*
 * slots, and each slot ends in RefreshButtons so that Cut, Copy, Delete and Paste follow the
 * selection and the clipboard. The current file name is kept only as the text of the first status
 * panel, and the editor document's modified flag decides whether SaveChangesQuestion asks before
 * New or Open discards the text. Loading accepts UTF-8 or Latin-1, while saving always writes
 * UTF-8 through an atomic file write.
 */
#include "shell/editor_page.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPlainTextEdit>
#include <QStringDecoder>
#include <QTextBlock>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/atomic_file.h"
#include "platform/interaction.h"
#include "shell/file_dialogs.h"
#include "shell/options.h"

namespace sarvel {
namespace {

// A printed line keeps at most 80 characters after a 5-space indent; a 100-character line prints
// as 5 spaces and its first 80 characters, and the rest is dropped rather than wrapped.
constexpr int kPrintColumns = 80;
const QString kPrintIndent(5, ' ');

QFont editorFont() {
    QFont font("Courier New", 10);
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    return font;
}

QLabel* statusPanel(QWidget* parent, const char* name, int minimumWidth) {
    auto* panel = new QLabel(parent);
    panel->setObjectName(name);
    panel->setFrameShape(QFrame::StyledPanel);
    panel->setFrameShadow(QFrame::Sunken);
    panel->setMinimumWidth(minimumWidth);
    panel->setContentsMargins(6, 1, 6, 1);
    return panel;
}

// Text files may be UTF-8 or, from older systems, Latin-1.
QString decodeText(const QByteArray& bytes) {
    // A stateless decoder has no carried-over state, so one decode() covers the whole buffer and
    // hasError() reflects all of it.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    // One invalid UTF-8 sequence anywhere makes the whole file read as Latin-1, which maps every
    // byte to a character and so cannot fail.
    if (utf8.hasError()) text = QString::fromLatin1(bytes);
    return text;
}

}  // namespace

// Pure formatting step, kept apart from PrintText; the output has one entry per input line, in the
// same order.
QStringList PrintLines(const QStringList& lines) {
    QStringList printed;
    printed.reserve(lines.size());
    for (const QString& line : lines) printed << kPrintIndent + line.left(kPrintColumns);
    return printed;
}

bool PrintText(QPrinter& printer, const QStringList& lines) {
    QPainter painter;
    // Fails when the printer cannot be started, before anything is drawn.
    if (!painter.begin(&printer)) return false;
    // The font is resolved for the printer device, so its point size is measured in printer pixels
    // rather than screen pixels.
    const QFont font(editorFont(), &printer);
    painter.setFont(font);
    const QFontMetrics metrics(font, &printer);
    // The page height is the printable area in device pixels at the printer's resolution, which is
    // the same space the painter draws in.
    const int height = printer.pageLayout().paintRectPixels(printer.resolution()).height();
    // y is a baseline; starting at the ascent puts the first line's top at the top of the
    // printable area.
    int y = metrics.ascent();
    for (const QString& line : PrintLines(lines)) {
        // A new page starts when this line's descent would pass the bottom, so no line is split
        // across pages.
        if (y + metrics.descent() > height) {
            printer.newPage();
            y = metrics.ascent();
        }
        painter.drawText(0, y, line);
        y += metrics.lineSpacing();
    }
    // The result of end() is returned, so a failure while finishing the job is reported to the
    // caller.
    return painter.end();
}

EditorPage::EditorPage(Interaction& ui, FileDialogs& dialogs, ShellDirectories& dirs,
                       QWidget* parent)
    : QWidget(parent),
      ui_(ui),
      dialogs_(dialogs),
      dirs_(dirs),
      printer_(std::make_unique<QPrinter>(QPrinter::HighResolution)) {
    setObjectName("EditorPage");
    Editor1 = new QPlainTextEdit(this);
    Editor1->setObjectName("Editor1");
    Editor1->setAccessibleName("Editor");
    Editor1->setFont(editorFont());
    Editor1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    Editor1->setContextMenuPolicy(Qt::CustomContextMenu);
    // The filter catches F10 and Insert before the editor handles them.
    Editor1->installEventFilter(this);

    auto* bar = new QWidget(this);
    bar->setObjectName("EditorToolBar");
    buildToolbar(bar);
    buildMenu();

    auto* status = new QWidget(this);
    status->setObjectName("EditorStatus");
    EditorPanel3 = statusPanel(status, "EditorPanel3", 200);
    EditorPanel4 = statusPanel(status, "EditorPanel4", 80);
    EditorPanel5 = statusPanel(status, "EditorPanel5", 80);
    EditorPanel6 = statusPanel(status, "EditorPanel6", 170);
    auto* statusLayout = new QHBoxLayout(status);
    statusLayout->setContentsMargins(0, 0, 0, 0);
    statusLayout->addWidget(EditorPanel3, 1);
    statusLayout->addWidget(EditorPanel4);
    statusLayout->addWidget(EditorPanel5);
    statusLayout->addWidget(EditorPanel6);

    auto* layout = new QVBoxLayout(this);
    // Narrow side margins leave the toolbar its room at the window's minimum width.
    const QMargins margins = layout->contentsMargins();
    layout->setContentsMargins(4, margins.top(), 4, margins.bottom());
    layout->addWidget(bar);
    layout->addWidget(Editor1, 1);
    layout->addWidget(status);

    // The status bar follows the cursor, the modified flag and the text; the buttons follow the
    // selection and the system clipboard.
    connect(Editor1, &QPlainTextEdit::cursorPositionChanged, this, &EditorPage::UpdateStatus);
    connect(Editor1, &QPlainTextEdit::modificationChanged, this, &EditorPage::UpdateStatus);
    connect(Editor1, &QPlainTextEdit::textChanged, this, &EditorPage::UpdateStatus);
    connect(Editor1, &QPlainTextEdit::selectionChanged, this, &EditorPage::RefreshButtons);
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this,
            &EditorPage::RefreshButtons);
    connect(Editor1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { EditorMenu->popup(Editor1->mapToGlobal(at)); });
    // Both run once so the status bar and the button states are right before the first edit.
    UpdateStatus();
    RefreshButtons();
}

EditorPage::~EditorPage() = default;

void EditorPage::buildToolbar(QWidget* bar) {
    const auto tool = [bar, this](const char* name, const QString& text, const QString& hint,
                                  void (EditorPage::*command)()) {
        auto* button = new QToolButton(bar);
        button->setObjectName(name);
        button->setText(text);
        button->setToolTip(hint);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        button->setAutoRaise(true);
        // Tab focus only: clicking a tool button does not take focus, so the editor keeps its
        // cursor and selection.
        button->setFocusPolicy(Qt::TabFocus);
        if (command) connect(button, &QToolButton::clicked, this, command);
        return button;
    };
    EditorNewSB = tool("EditorNewSB", "&New", "Clear editor", &EditorPage::EditorNew);
    EditorOpenSB = tool("EditorOpenSB", "&Open", "Open a file", &EditorPage::EditorOpen);
    EditorSaveSB = tool("EditorSaveSB", "&Save", "Save file", &EditorPage::EditorSave);
    EditorSetupSB = tool("EditorSetupSB", "Set&up", "Setup printer", &EditorPage::EditorSetup);
    EditorPrintSB = tool("EditorPrintSB", "P&rint", "Print file", &EditorPage::EditorPrint);
    EditorCutSB = tool("EditorCutSB", "Cu&t", "Cut text", &EditorPage::EditorCut);
    EditorCopySB = tool("EditorCopySB", "&Copy", "Copy text", &EditorPage::EditorCopy);
    EditorPasteSB = tool("EditorPasteSB", "&Paste", "Paste text", &EditorPage::EditorPaste);
    EditorDeleteSB = tool("EditorDeleteSB", "&Delete", "Delete text", &EditorPage::EditorDelete);
    EditorSelectAllSB =
        tool("EditorSelectAllSB", "Select &All", "Select all text", &EditorPage::EditorSelectAll);
    EditorHelpSB = tool("EditorHelpSB", "&Help", "Help on the editor", nullptr);
    connect(EditorHelpSB, &QToolButton::clicked, this, [this] { emit helpRequested("editor"); });
    EditorHint = new QLabel("F10=menu", bar);
    EditorHint->setObjectName("EditorHint");
    EditorHint->setForegroundRole(QPalette::PlaceholderText);

    auto* layout = new QHBoxLayout(bar);
    layout->setContentsMargins(0, 0, 0, 0);
    // Tight enough that every caption and the hint fit at the window's minimum width.
    layout->setSpacing(0);
    for (QToolButton* button : {EditorNewSB, EditorOpenSB, EditorSaveSB}) layout->addWidget(button);
    layout->addSpacing(4);
    for (QToolButton* button : {EditorSetupSB, EditorPrintSB}) layout->addWidget(button);
    layout->addSpacing(4);
    for (QToolButton* button :
         {EditorCutSB, EditorCopySB, EditorPasteSB, EditorDeleteSB, EditorSelectAllSB}) {
        layout->addWidget(button);
    }
    layout->addSpacing(4);
    layout->addWidget(EditorHelpSB);
    layout->addStretch();
    layout->addWidget(EditorHint);
}

void EditorPage::buildMenu() {
    EditorMenu = new QMenu(this);
    EditorMenu->setObjectName("EditorMenu");
    EditorMenu->addAction("Clear &editor", this, &EditorPage::EditorNew);
    EditorMenu->addAction("&Open a file", this, &EditorPage::EditorOpen);
    EditorMenu->addAction("&Save file", this, &EditorPage::EditorSave);
    EditorMenu->addAction("Setup printe&r", this, &EditorPage::EditorSetup);
    EditorMenu->addAction("Pri&nt file", this, &EditorPage::EditorPrint);
    EditorMenu->addSeparator();
    // The shortcuts are shown for reference; the editor handles the keys itself.
    const auto item = [this](const QString& text, const QKeySequence& keys,
                             void (EditorPage::*command)()) {
        // The actions are kept in members so RefreshButtons can enable and disable them along with
        // the toolbar.
        QAction* action = EditorMenu->addAction(text, this, command);
        action->setShortcut(keys);
        action->setShortcutContext(Qt::WidgetShortcut);
        return action;
    };
    MenuCut = item("Cu&t text", QKeySequence("Ctrl+X"), &EditorPage::EditorCut);
    MenuCopy = item("&Copy text", QKeySequence("Ctrl+C"), &EditorPage::EditorCopy);
    MenuPaste = item("&Paste text", QKeySequence("Ctrl+V"), &EditorPage::EditorPaste);
    MenuDelete = item("&Delete text", QKeySequence("Del"), &EditorPage::EditorDelete);
    item("Select &all text", QKeySequence("Ctrl+A"), &EditorPage::EditorSelectAll);
    EditorMenu->addSeparator();
    EditorMenu->addAction("&Help", this, [this] { emit helpRequested("editor"); });
}

bool EditorPage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Editor1 && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // F10 opens the menu at a fixed offset from the window frame's top-left corner, not at the
        // cursor. Returning true keeps the key from reaching the editor.
        if (key->key() == Qt::Key_F10 && key->modifiers() == Qt::NoModifier) {
            const QRect frame = window()->frameGeometry();
            EditorMenu->popup(frame.topLeft() + QPoint(75, 120));
            return true;
        }
        // Insert toggles overwrite mode; the status panel is refreshed by hand because
        // overwriteMode changes do not reach UpdateStatus through the connected signals.
        if (key->key() == Qt::Key_Insert && key->modifiers() == Qt::NoModifier) {
            Editor1->setOverwriteMode(!Editor1->overwriteMode());
            UpdateStatus();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

QString EditorPage::fileName() const {
    // The first status panel doubles as the document's path; an empty text means the text has not
    // been saved or loaded.
    return EditorPanel3->text();
}

void EditorPage::setFileName(const QString& path) {
    EditorPanel3->setText(path);
}

QStringList EditorPage::lines() const {
    QStringList result;
    // One line per text block, so a paragraph wrapped on screen is still a single line here.
    for (QTextBlock block = Editor1->document()->begin(); block.isValid(); block = block.next()) {
        result << block.text();
    }
    return result;
}

bool EditorPage::saveAs(const QString& directory) {
    // The dialog opens in directory and suggests the current file's name.
    const QString chosen = dialogs_.saveFileName(this, "Save As", directory,
                                                 QFileInfo(fileName()).fileName(), kEditorFilter);
    // Cancelling or a failed write returns false and leaves the name and last folder unchanged.
    if (chosen.isEmpty()) return false;
    if (!saveFile(chosen)) return false;
    setFileName(chosen);
    dirs_.lastDir = QFileInfo(chosen).absolutePath().toStdString();
    return true;
}

bool EditorPage::SaveChangesQuestion() {
    // True means the caller may discard the text. Empty or unchanged text never prompts.
    if (Editor1->document()->isEmpty()) return true;
    if (!Editor1->document()->isModified()) return true;
    const Reply reply =
        ui_.message(Topic::SaveEditorChanges, Box::Confirmation,
                    "The text in the editor has changed.\rDo you want to save the changes?",
                    Buttons::YesNoCancel);
    if (reply == Reply::No) return true;
    // Any reply other than Yes or No, such as Cancel, stops the caller.
    if (reply != Reply::Yes) return false;
    const QString label = fileName();
    // Yes proceeds only if the save succeeds. The dialog starts in the current file's folder, or
    // in the last folder when the text has no name.
    return saveAs(label.isEmpty() ? QString::fromStdString(dirs_.lastDir)
                                  : QFileInfo(label).absolutePath());
}

void EditorPage::EditorNew() {
    if (SaveChangesQuestion()) {
        Editor1->clear();
        Editor1->document()->setModified(false);
        setFileName(QString());
    }
    RefreshButtons();
}

void EditorPage::EditorOpen() {
    // The open dialog appears only if the current text may be discarded.
    if (SaveChangesQuestion()) {
        const QString chosen = dialogs_.openFileName(
            this, "Select a file to open", QString::fromStdString(dirs_.lastDir), kEditorFilter);
        if (!chosen.isEmpty()) {
            // The folder is remembered even when loading then fails.
            dirs_.lastDir = QFileInfo(chosen).absolutePath().toStdString();
            if (loadFile(chosen)) setFileName(chosen);
        }
    }
    RefreshButtons();
}

void EditorPage::EditorSave() {
    const QString label = fileName();
    // Save always goes through the Save As dialog, even when the text already has a file name.
    saveAs(label.isEmpty() ? QString::fromStdString(dirs_.lastDir)
                           : QFileInfo(label).absolutePath());
    RefreshButtons();
}

void EditorPage::EditorSetup() {
    if (dialogs_.printerSetup(this, *printer_)) printerChosen_ = true;
    RefreshButtons();
}

void EditorPage::EditorPrint() {
    // Without a printer chosen yet, ask for one first.
    if (printerChosen_ || dialogs_.printerSetup(this, *printer_)) {
        printerChosen_ = true;
        if (!PrintText(*printer_, lines())) {
            ui_.message(Box::Error, "Unable to print on " + printer_->printerName().toStdString(),
                        Buttons::Ok);
        }
    }
    RefreshButtons();
}

void EditorPage::EditorCut() {
    Editor1->cut();
    RefreshButtons();
}

void EditorPage::EditorCopy() {
    Editor1->copy();
    RefreshButtons();
}

void EditorPage::EditorPaste() {
    Editor1->paste();
    RefreshButtons();
}

void EditorPage::EditorDelete() {
    // Removes only the selected text; with no selection nothing changes.
    Editor1->textCursor().removeSelectedText();
    RefreshButtons();
}

void EditorPage::EditorSelectAll() {
    Editor1->selectAll();
    RefreshButtons();
}

// Same reset as EditorNew but without asking about unsaved changes.
void EditorPage::WipeEditor() {
    Editor1->clear();
    Editor1->document()->setModified(false);
    setFileName(QString());
    RefreshButtons();
}

void EditorPage::RefreshButtons() {
    const QMimeData* clip = QGuiApplication::clipboard()->mimeData();
    // Paste needs non-empty text on the clipboard; other clipboard contents leave it disabled.
    const bool canPaste = clip != nullptr && clip->hasText() && !clip->text().isEmpty();
    const bool selected = Editor1->textCursor().hasSelection();
    EditorPasteSB->setEnabled(canPaste);
    MenuPaste->setEnabled(canPaste);
    for (QToolButton* button : {EditorCutSB, EditorCopySB, EditorDeleteSB}) {
        button->setEnabled(selected);
    }
    for (QAction* action : {MenuCut, MenuCopy, MenuDelete}) action->setEnabled(selected);
}

void EditorPage::UpdateStatus() {
    const QTextCursor cursor = Editor1->textCursor();
    EditorPanel4->setText(Editor1->document()->isModified() ? "modified" : "");
    EditorPanel5->setText(Editor1->overwriteMode() ? "overwrite" : "insert");
    // Lines and columns count from 1: the cursor at the start of the third of ten blocks gives "L:
    // 3 of 10  C: 1".
    EditorPanel6->setText(QString("L: %1 of %2  C: %3")
                              .arg(cursor.blockNumber() + 1)
                              .arg(Editor1->document()->blockCount())
                              .arg(cursor.positionInBlock() + 1));
}

bool EditorPage::loadFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ui_.message(Box::Error, "Error opening " + path.toStdString(), Buttons::Ok);
        return false;
    }
    // The whole file is read at once and replaces the editor's text.
    Editor1->setPlainText(decodeText(file.readAll()));
    // The freshly loaded text counts as unchanged, so SaveChangesQuestion does not ask about it.
    Editor1->document()->setModified(false);
    return true;
}

bool EditorPage::saveFile(const QString& path) {
    // The old file stays whole until the new text is complete; a link is saved through.
    QString text = Editor1->toPlainText();
    // A final newline is added when missing; empty text stays empty.
    if (!text.isEmpty() && !text.endsWith('\n')) text += '\n';
    // The text is always written as UTF-8, so a file loaded as Latin-1 is saved as UTF-8.
    const QByteArray bytes = text.toUtf8();
    bool separated = false;
    if (!WriteFileAtomically(path.toStdString(),
                             std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())),
                             false, &separated)) {
        ui_.message(Box::Error, "Error writing " + path.toStdString(), Buttons::Ok);
        return false;
    }
    // When separated is set, the user is told about the affected links; the save still counts as
    // successful.
    if (separated) TellSeparatedLinks(ui_, path.toStdString());
    // Only a successful write clears the modified flag.
    Editor1->document()->setModified(false);
    return true;
}

}  // namespace sarvel
