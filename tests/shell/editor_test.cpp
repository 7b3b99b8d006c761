// The Editor page: status panels, button refresh, the save-changes question on New, Open and
// close, saving and loading, and printing.

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include "recording_interaction.h"
#include "shell/editor_page.h"
#include "shell/options.h"
#include "shell_test_support.h"

using namespace sarvel;
using sarvel::testing::ReadText;
using sarvel::testing::RecordingInteraction;
using sarvel::testing::ScriptedFileDialogs;
using sarvel::testing::WriteText;

namespace {
// The \r marks a line break, which MessageText turns into a newline when the box is shown.
const std::string kQuestion =
    "The text in the editor has changed.\rDo you want to save the changes?";
}

// init builds a fresh EditorPage for each slot, but dir_ is one temporary directory for the whole
// class, so files written by earlier slots remain.
class EditorTest : public QObject {
    Q_OBJECT

  private:
    QTemporaryDir dir_;
    RecordingInteraction ui_;
    ScriptedFileDialogs dialogs_;
    ShellDirectories dirs_;
    std::unique_ptr<EditorPage> page_;

    // keyClicks sends real key events, so the modified flag and status panels update as they would
    // for typing.
    void type(const QString& text) { QTest::keyClicks(page_->Editor1, text); }
    // The three panels hold the modified flag, the insert/overwrite mode and the cursor position,
    // joined with '|' for comparison.
    QString status() const {
        return QStringList{page_->EditorPanel4->text(), page_->EditorPanel5->text(),
                           page_->EditorPanel6->text()}
            .join('|');
    }

  private slots:
    void init() {
        // ui_ and dialogs_ are reassigned instead of replaced. saveChangesAnswers relies on the
        // page seeing these same objects after they change.
        ui_ = RecordingInteraction{};
        dialogs_ = ScriptedFileDialogs{};
        // lastDir points at the temporary directory, so the save dialogs start there.
        dirs_.lastDir = dir_.path().toStdString();
        page_ = std::make_unique<EditorPage>(ui_, dialogs_, dirs_);
        page_->show();
        page_->Editor1->setFocus();
    }
    void cleanup() { page_.reset(); }

    void statusLine() {
        QCOMPARE(status(), QString("|insert|L: 1 of 1  C: 1"));
        type("abc");
        QTest::keyClick(page_->Editor1, Qt::Key_Return);
        type("defg");
        QCOMPARE(status(), QString("modified|insert|L: 2 of 2  C: 5"));
        QTest::keyClick(page_->Editor1, Qt::Key_Up);
        QCOMPARE(status(), QString("modified|insert|L: 1 of 2  C: 4"));
        // Insert switches to overwrite, so the X typed at Home replaces the "a".
        QTest::keyClick(page_->Editor1, Qt::Key_Insert);
        QCOMPARE(page_->EditorPanel5->text(), QString("overwrite"));
        QTest::keyClick(page_->Editor1, Qt::Key_Home);
        type("X");
        QCOMPARE(page_->Editor1->toPlainText(), QString("Xbc\ndefg"));
        QTest::keyClick(page_->Editor1, Qt::Key_Insert);
        QCOMPARE(page_->EditorPanel5->text(), QString("insert"));
    }

    void buttonsFollowClipboardAndSelection() {
        // The paste controls follow the clipboard contents. Cut, copy and delete follow whether
        // there is a selection.
        QGuiApplication::clipboard()->clear();
        QVERIFY(!page_->EditorPasteSB->isEnabled());
        QVERIFY(!page_->MenuPaste->isEnabled());
        QGuiApplication::clipboard()->setText("from elsewhere");
        QVERIFY(page_->EditorPasteSB->isEnabled());
        QVERIFY(page_->MenuPaste->isEnabled());

        type("hello world");
        QVERIFY(!page_->EditorCutSB->isEnabled() && !page_->EditorCopySB->isEnabled());
        QVERIFY(!page_->EditorDeleteSB->isEnabled() && !page_->MenuDelete->isEnabled());
        page_->EditorSelectAll();
        QVERIFY(page_->EditorCutSB->isEnabled() && page_->EditorCopySB->isEnabled());
        QVERIFY(page_->EditorDeleteSB->isEnabled() && page_->MenuCut->isEnabled());
        page_->EditorCopy();
        QCOMPARE(QGuiApplication::clipboard()->text(), QString("hello world"));
        page_->EditorDelete();
        QCOMPARE(page_->Editor1->toPlainText(), QString());
        QVERIFY(!page_->EditorCutSB->isEnabled());
        page_->EditorPaste();
        QCOMPARE(page_->Editor1->toPlainText(), QString("hello world"));
    }

    void newAsksOnlyAboutRealChanges() {
        // One empty line marked modified is not a real change, so New asks nothing. Unmodified
        // text is cleared without a question too.
        page_->Editor1->document()->setModified(true);  // modified, but one empty line
        page_->EditorNew();
        QVERIFY(ui_.messages.empty());

        page_->Editor1->setPlainText("loaded");
        page_->Editor1->document()->setModified(false);
        page_->EditorNew();
        QVERIFY(ui_.messages.empty());
        QCOMPARE(page_->Editor1->toPlainText(), QString());
    }

    void saveChangesAnswers() {
        const QString saved = dir_.filePath("note.txt");
        struct Case {
            Reply reply;
            QString savePath;  // answer of the save dialog; empty cancels it
            bool cleared;
        };
        // The cases are: Cancel keeps the draft; No discards it; Yes followed by a cancelled save
        // dialog keeps it; and Yes with a path saves and then clears.
        const Case cases[] = {{Reply::Cancel, {}, false},
                              {Reply::No, {}, true},
                              {Reply::Yes, {}, false},
                              {Reply::Yes, saved, true}};
        for (const Case& c : cases) {
            page_->Editor1->setPlainText("draft");
            page_->Editor1->document()->setModified(true);
            // A file name is set so that the test can see it being cleared along with the text.
            page_->setFileName(dir_.filePath("old.txt"));
            // Each case gets a fresh recorder and fresh dialog answers.
            ui_ = RecordingInteraction{};
            ui_.replies = {c.reply};
            dialogs_ = ScriptedFileDialogs{};
            if (!c.savePath.isEmpty()) dialogs_.answers = {c.savePath};
            page_->EditorNew();
            QCOMPARE(ui_.texts(), std::vector<std::string>{kQuestion});
            QCOMPARE(ui_.messages[0].box, Box::Confirmation);
            QCOMPARE(page_->Editor1->toPlainText().isEmpty(), c.cleared);
            QCOMPARE(page_->fileName().isEmpty(), c.cleared);
            if (c.reply == Reply::Yes) {
                QCOMPARE(dialogs_.titles, QStringList{"Save As"});
                QCOMPARE(dialogs_.directories, QStringList{dir_.path()});
            }
        }
        // Only the last case wrote the file, and the save added a final newline.
        QCOMPARE(ReadText(saved), QByteArray("draft\n"));
    }

    void openAfterEditingCanBeCancelled() {
        const QString file = dir_.filePath("letter.txt");
        QVERIFY(WriteText(file, "Dear friend,\nsee you.\n"));
        type("unsaved");
        // Cancelling the question stops before the open dialog appears.
        ui_.replies = {Reply::Cancel};
        dialogs_.answers = {file};
        page_->EditorOpen();
        QCOMPARE(page_->Editor1->toPlainText(), QString("unsaved"));
        QVERIFY(dialogs_.titles.isEmpty());

        ui_.replies = {Reply::No};
        page_->EditorOpen();
        QCOMPARE(dialogs_.titles, QStringList{"Select a file to open"});
        QCOMPARE(page_->Editor1->toPlainText(), QString("Dear friend,\nsee you.\n"));
        QCOMPARE(page_->fileName(), file);
        // A file that has just been loaded counts as unmodified.
        QCOMPARE(page_->EditorPanel4->text(), QString());
    }

    void saveWritesTheTextAndKeepsTheOldFileOnFailure() {
        type("line one");
        const QString target = dir_.filePath("out.txt");
        dialogs_.answers = {target};
        page_->EditorSave();
        QCOMPARE(ReadText(target), QByteArray("line one\n"));
        QCOMPARE(page_->fileName(), target);
        QCOMPARE(page_->EditorPanel4->text(), QString());

        // The next Save starts in the label's folder with its name.
        dialogs_.answers = {dir_.filePath("no-such-dir/out.txt")};
        type(" more");
        page_->EditorSave();
        QCOMPARE(dialogs_.directories.last(), dir_.path());
        QCOMPARE(ui_.messages.size(), size_t{1});
        QCOMPARE(ui_.messages[0].box, Box::Error);
        QCOMPARE(page_->fileName(), target);
        QCOMPARE(page_->EditorPanel4->text(), QString("modified"));
    }

    void printedLinesAreCut() {
        // PrintLines indents each line by five spaces and cuts it to 80 characters, and an empty
        // line becomes only the indent. For example, a 100-character line prints as 5 + 80.
        const QString longLine = QString("0123456789").repeated(10);
        QCOMPARE(PrintLines({longLine, "", "short"}),
                 (QStringList{"     " + longLine.left(80), "     ", "     short"}));
    }

    void printsToAPdf() {
        if (QStandardPaths::findExecutable("pdftotext").isEmpty()) QSKIP("pdftotext is missing");
        QStringList lines;
        const QString longLine = QString("ABCDEFGHIJ").repeated(10);
        lines << longLine;
        for (int i = 1; i <= 120; ++i) lines << QString("line %1").arg(i);
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        const QString pdf = dir_.filePath("print.pdf");
        printer.setOutputFileName(pdf);
        // The 121 lines are printed to a PDF, and pdftotext then lets the test read back the cut
        // line and the page breaks.
        QVERIFY(PrintText(printer, lines));

        QProcess text;
        text.start("pdftotext", {"-layout", pdf, "-"});
        QVERIFY(text.waitForFinished(20000));
        const QString out = QString::fromUtf8(text.readAllStandardOutput());
        QVERIFY(out.contains(longLine.left(80)));
        QVERIFY(!out.contains(longLine.left(81)));
        QVERIFY(out.contains("line 1\n") && out.contains("line 120"));
        // pdftotext ends each page with a form feed.
        QVERIFY(out.count('\f') >= 2);  // more than one page, no headers needed
    }
};

QTEST_MAIN(EditorTest)
#include "editor_test.moc"
