// Start-up and exit of the main window: the pages and their controls, the command-line
// hand-over, the minimised start, the close query and the options saved at exit.

#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QtTest>

#include "platform/profile_file.h"
#include "recording_interaction.h"
#include "shell/command_line.h"
#include "shell/editor_page.h"
#include "shell/encrypt_page.h"
#include "shell/help_window.h"
#include "shell/main_window.h"
#include "shell/shell_hooks.h"
#include "shell/widgets.h"
#include "shell/workbench.h"
#include "shell_test_support.h"

using namespace sarvel;
using sarvel::testing::RecordingInteraction;
using sarvel::testing::ScriptedFileDialogs;

namespace {

// Stands in for the window's hand-over target and only records what it receives. Each call
// overwrites the previous value, so after two hand-overs `files` holds only the later batch, which
// otherOtherArgumentsFillTheEncryptList relies on.
struct RecordingHandOver : HandOverTarget {
    std::vector<std::string> files;
    std::string opened;
    void AddCommandLineFiles(const std::vector<std::string>& f) override { files = f; }
    void OpenCommandLinePath(const std::string& path) override { opened = path; }
};

using Paths = std::vector<std::string>;

}  // namespace

// Each test builds its own window through start(). init() runs before every test and clears the
// saved profile and the recorded messages. dir_ lives for the whole run, so files written by one
// test remain unless a later step removes them.
class StartupTest : public QObject {
    Q_OBJECT

  private:
    // The profile file and the only trustee folder both point into this folder, so the tests never
    // read or write options outside it.
    QTemporaryDir dir_;
    Workbench workbench_;
    RecordingInteraction ui_;
    // Every file dialog the window shows is answered from this object's queue. With no queued
    // answer, the dialog acts as cancelled.
    ScriptedFileDialogs dialogs_;

    // Builds, shows and activates a fresh main window for the given command-line paths and
    // minimised flag. The caller owns the window, and it is destroyed when the test's pointer goes
    // out of scope.
    std::unique_ptr<TForm1> start(const Paths& arguments, bool minimized = false) {
        // Resetting the workbench makes every window start from default options rather than from
        // whatever the previous test changed.
        workbench_ = Workbench{};
        workbench_.profilePath = dir_.filePath("sarvel.ini").toStdString();
        workbench_.trusteeFolders = {dir_.path().toStdString()};
        auto form = std::make_unique<TForm1>(workbench_, ui_, dialogs_,
                                             StartArguments{arguments, minimized});
        form->show();
        // The first activation runs from the event loop; a busy machine may deliver it late.
        (void)QTest::qWaitForWindowActive(form.get());
        // The result of the activation wait is ignored. These 20 ms of event processing let
        // anything posted during the first activation, such as the hand-over, run before the
        // caller looks at the pages.
        QTest::qWait(20);
        return form;
    }

  private slots:
    // Removing the profile means start() loads no saved options unless a test writes the file
    // itself first, as settingsComeBackOnTheNextStart does.
    void init() {
        QFile::remove(dir_.filePath("sarvel.ini"));
        ui_ = RecordingInteraction{};
    }

    // Each row gives the arguments, the expected page, the single path and the files list.
    // Relative arguments are resolved against "/start" and normalised, so "docs/../a.txt" becomes
    // "/start/a.txt". A lone .qex or .p01 argument chooses Decrypt. Anything else, or more than
    // one argument, chooses Encrypt, and several arguments leave the path empty.
    void handOverRules_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("page");  // HandOver::Page
        QTest::addColumn<QString>("path");
        QTest::addColumn<QStringList>("files");
        // The pages are stored as ints because the column holds int and QTEST compares it with
        // int(plan.page).
        const int none = int(HandOver::Page::None), enc = int(HandOver::Page::Encrypt),
                  dec = int(HandOver::Page::Decrypt);
        QTest::newRow("no arguments") << QStringList{} << none << "" << QStringList{};
        QTest::newRow("qex any case")
            << QStringList{"/d/Mail.QeX"} << dec << "/d/Mail.QeX" << QStringList{};
        QTest::newRow("first piece")
            << QStringList{"/d/mail.p01"} << dec << "/d/mail.p01" << QStringList{};
        // Only the first piece of a split file opens Decrypt. A later piece such as .p02 is
        // treated like any other file and goes to the Encrypt list.
        QTest::newRow("second piece")
            << QStringList{"/d/mail.p02"} << enc << "/d/mail.p02" << QStringList{"/d/mail.p02"};
        // Here the last component is "notes", not a .qex name, so the argument counts as an
        // ordinary path even though a folder on the way ends in .qex.
        QTest::newRow("qex folder") << QStringList{"/d/x.qex/notes"} << enc << "/d/x.qex/notes"
                                    << QStringList{"/d/x.qex/notes"};
        // Every argument is one path: never joined at blanks.
        QTest::newRow("two relative") << QStringList{"a.txt", "b.txt"} << enc << ""
                                      << QStringList{"/start/a.txt", "/start/b.txt"};
        QTest::newRow("blank inside")
            << QStringList{"/home/u/My Letter.txt"} << enc << "/home/u/My Letter.txt"
            << QStringList{"/home/u/My Letter.txt"};
        // With two arguments even a .qex path joins the Encrypt files instead of opening Decrypt.
        QTest::newRow("qex among others") << QStringList{"notes", "mail.qex"} << enc << ""
                                          << QStringList{"/start/notes", "/start/mail.qex"};
        QTest::newRow("full paths") << QStringList{"/a/one.txt", "/b/two.qex"} << enc << ""
                                    << QStringList{"/a/one.txt", "/b/two.qex"};
        QTest::newRow("relative") << QStringList{"docs/../a.txt"} << enc << "/start/a.txt"
                                  << QStringList{"/start/a.txt"};
    }
    // Converts the row's arguments to std::string, plans the hand-over with "/start" as the
    // current folder, and checks page, path and files against the row.
    void handOverRules() {
        QFETCH(QStringList, arguments);
        Paths paths;
        for (const QString& a : arguments) paths.push_back(a.toStdString());
        const HandOver plan = PlanHandOver(paths, "/start");
        QTEST(int(plan.page), "page");
        QTEST(QString::fromStdString(plan.path), "path");
        QStringList files;
        for (const std::string& f : plan.files) files << QString::fromStdString(f);
        QTEST(files, "files");
    }

    // Both the double-dash and the single-dash spelling set the minimised flag and are dropped
    // from the paths, so only "/a.txt" remains. Giving the flag twice does no harm.
    void optionsOfOurOwnAreNotPaths() {
        const StartArguments parsed = ParseStartArguments({"--minimized", "/a.txt", "-minimized"});
        QVERIFY(parsed.minimized);
        QCOMPARE(parsed.paths, Paths{"/a.txt"});
    }

    // Checks the title, the six tabs in order, that the Main tab is current, and that every
    // control the other tests look up by name exists.
    void windowHasEveryPageAndControl() {
        auto form = start({});
        QCOMPARE(form->windowTitle(), QString("Sarvel 3.12"));
        QStringList tabs;
        for (int i = 0; i < form->PageControl1->count(); ++i)
            tabs << form->PageControl1->tabText(i);
        QCOMPARE(tabs, (QStringList{"Main", "Encrypt", "Decrypt", "Wipe", "Keys", "Editor"}));
        QCOMPARE(form->PageControl1->currentIndex(), int(TForm1::MainTab));
        const QStringList names = {
            "MainHelpBtn",       "MainExitBtn",    "MainConfigBtn",    "MainPanel1",
            "MainPanel2",        "EncryptAddBtn",  "EncryptRemoveBtn", "EncryptClearBtn",
            "EncryptEncryptBtn", "EncryptHelpBtn", "EncryptSourceGB",  "EncryptTargetGB",
            "EncryptListBox",    "DecryptOpenBtn", "DecryptSelectBtn", "DecryptDecryptBtn",
            "DecryptCloseBtn",   "DecryptHelpBtn", "DecryptSourceGB",  "DecryptTargetGB",
            "DecryptListBox",    "WipeListBox",    "WipeLabel",        "WipeSourceGB",
            "WipeDrive",         "WipeSpinEdit",   "WipeCopyBtn",      "WipeAddBtn",
            "WipeRemoveBtn",     "WipeClearBtn",   "WipeWipeBtn",      "WipeHelpBtn",
            "KeyLabel",          "KeyListBox",     "KeyRingOpenBtn",   "KeyRingCloseBtn",
            "KeyRingDefaultBtn", "KeyRingNewBtn",  "KeyToEditorBtn",   "KeyFromEditorBtn",
            "KeyDeleteBtn",      "KeyCreateBtn",   "Signature",        "KeySignBtn",
            "KeyVerifyBtn",      "KeyHelpBtn",     "Editor1",          "EditorPanel3",
            "EditorPanel4",      "EditorPanel5",   "EditorPanel6",     "EditorNewSB",
            "EditorOpenSB",      "EditorSaveSB",   "EditorSetupSB",    "EditorPrintSB",
            "EditorCutSB",       "EditorCopySB",   "EditorPasteSB",    "EditorDeleteSB",
            "EditorSelectAllSB", "EditorHelpSB",   "EditorMenu"};
        for (const QString& name : names) {
            QVERIFY2(form->findChild<QWidget*>(name) != nullptr, qPrintable(name));
        }
        // Radio groups hold their items in order.
        auto* target = form->findChild<QGroupBox*>("EncryptTargetGB");
        // Index 3 is a valid item of EncryptTargetGB. Index 9 is not, and the next comparison
        // shows that an out-of-range index leaves the checked item unchanged at 3.
        SetCheckedIndex(target, 3);
        QCOMPARE(CheckedIndex(target), 3);
        SetCheckedIndex(target, 9);
        QCOMPARE(CheckedIndex(target), 3);
        // The test requires the Decrypt list to use a fixed-pitch font.
        QVERIFY(form->findChild<QListWidget*>("DecryptListBox")->font().fixedPitch());
    }

    // The target is set after start() has already run the first activation, so calling activated()
    // again must hand nothing over and leave the Main tab current.
    void startWithoutArgumentsHandsNothingOver() {
        RecordingHandOver target;
        auto form = start({});
        form->setHandOverTarget(&target);
        form->activated();
        QCOMPARE(form->PageControl1->currentIndex(), int(TForm1::MainTab));
        QVERIFY(target.files.empty() && target.opened.empty());
        QVERIFY(form->decryptPath().empty());
    }

    // The .QEX suffix in mixed case still selects Decrypt. The source group ends at item 0 and the
    // decrypt path is the argument itself.
    void qexArgumentOpensTheDecryptPage() {
        workbench_.pages.decryptSource = 2;
        auto form = start({"/mail/Letter.QEX"});
        QCOMPARE(form->PageControl1->currentIndex(), int(TForm1::DecryptTab));
        QCOMPARE(CheckedIndex(form->findChild<QGroupBox*>("DecryptSourceGB")), 0);
        QCOMPARE(form->decryptPath(), std::string("/mail/Letter.QEX"));
        // Only the first activation hands over.
        form->PageControl1->setCurrentIndex(TForm1::MainTab);
        form->activated();
        QCOMPARE(form->PageControl1->currentIndex(), int(TForm1::MainTab));
    }

    // A 5-byte file whose name contains a blank arrives as one argument and yields one entry with
    // the label "1 file, 5 bytes".
    void otherArgumentsFillTheEncryptList() {
        const QString a = dir_.filePath("My Letter.txt");
        QVERIFY(sarvel::testing::WriteText(a, "12345"));
        // The system hands the path over as one argument, blank and all.
        auto form = start({a.toStdString()});
        QCOMPARE(form->PageControl1->currentIndex(), int(TForm1::EncryptTab));
        auto* list = form->findChild<QListWidget*>("EncryptListBox");
        QCOMPARE(list->count(), 1);
        QCOMPARE(list->item(0)->text(), a);
        QCOMPARE(form->findChild<QLabel*>("EncryptLabel")->text(), QString("1 file, 5 bytes"));

        RecordingHandOver target;
        form->setHandOverTarget(&target);
        // A second launch passes its paths straight to the hand-over target while the window is
        // enabled.
        form->secondStart({"/x/one.txt", "/y/two.txt"});
        QCOMPARE(target.files, (Paths{"/x/one.txt", "/y/two.txt"}));

        // While a job runs the paths wait for the next activation.
        form->setEnabled(false);
        // A disabled window, as during a job, holds these paths back: the target still has the two
        // earlier files.
        form->secondStart({"/z/three.txt"});
        QCOMPARE(target.files.size(), size_t{2});
        form->setEnabled(true);
        // On the next activation the held path is delivered. Because the recorder overwrites, only
        // "/z/three.txt" is left.
        form->activated();
        QCOMPARE(target.files, Paths{"/z/three.txt"});
    }

    void minimizedStart() {
        auto form = start({}, true);
        // QTRY_VERIFY polls, because the window system may apply the minimised state after show()
        // returns.
        QTRY_VERIFY(form->isMinimized());
        form->bringToFront();
        QVERIFY(!form->isMinimized());
    }

    // A modified editor makes close ask a Yes/No/Cancel confirmation. Cancel keeps the window open
    // and writes no profile. No closes the window without keeping the editor text and, because
    // saveOptions is on, writes the options.
    void closeAsksAboutTheEditorAndSavesOptions() {
        auto form = start({});
        form->editorPage->Editor1->setPlainText("secret plan");
        form->editorPage->Editor1->document()->setModified(true);

        ui_.replies = {Reply::Cancel};
        QVERIFY(!form->close());
        QVERIFY(form->isVisible());
        // The missing profile shows that options are written only when the close actually goes
        // through.
        QVERIFY(!QFile::exists(dir_.filePath("sarvel.ini")));
        QCOMPARE(ui_.texts(),
                 std::vector<std::string>{
                     "The text in the editor has changed.\rDo you want to save the changes?"});
        QCOMPARE(ui_.messages[0].box, Box::Confirmation);
        QCOMPARE(ui_.messages[0].buttons, Buttons::YesNoCancel);

        SetCheckedIndex(form->findChild<QGroupBox*>("EncryptSourceGB"), 2);
        // The option is changed on workbench_ after the window exists, and the saved profile below
        // must reflect it.
        workbench_.options.saveOptions = true;
        ui_.replies = {Reply::No};
        QVERIFY(form->close());
        const ProfileFile saved = ProfileFile::Load(workbench_.profilePath);
        // The Encrypt source item chosen above (2) is stored as the text "2" under the "Sarvel
        // Options" section, and the boolean as "true".
        QCOMPARE(saved.value("Sarvel Options", "EncryptSource").value(), std::string("2"));
        QCOMPARE(saved.value("Sarvel Options", "SaveOptions").value(), std::string("true"));
    }

    // Writes a profile before start(). The loaded window must show EncryptTarget 3, Signature 2
    // and WipeSource 1 as checked radio items, and 4 wipe passes in the spin box.
    void settingsComeBackOnTheNextStart() {
        QVERIFY(sarvel::testing::WriteText(
            dir_.filePath("sarvel.ini"),
            "[Sarvel Options]\nEncryptTarget=3\nSignature=2\nWipePasses=4\nWipeSource=1\n"));
        auto form = start({});
        QCOMPARE(CheckedIndex(form->findChild<QGroupBox*>("EncryptTargetGB")), 3);
        QCOMPARE(CheckedIndex(form->findChild<QGroupBox*>("Signature")), 2);
        QCOMPARE(CheckedIndex(form->findChild<QGroupBox*>("WipeSourceGB")), 1);
        QCOMPARE(form->findChild<QSpinBox*>("WipeSpinEdit")->value(), 4);
    }

    // Help opens a visible help window. Every name from HelpWindow::topics() must open a page with
    // a title, and an unknown topic returns false. Exit hides the window and leaves a profile file
    // behind.
    void mainPageButtons() {
        auto form = start({});
        QTest::mouseClick(form->findChild<QPushButton*>("MainHelpBtn"), Qt::LeftButton);
        QVERIFY(form->helpWindow() != nullptr && form->helpWindow()->isVisible());
        // Every topic the program opens has its page built in.
        for (const QString& topic : HelpWindow::topics()) {
            QVERIFY2(form->helpWindow()->showTopic(topic), qPrintable(topic));
            QVERIFY(!form->helpWindow()->HelpBrowser->documentTitle().isEmpty());
        }
        QVERIFY(!form->helpWindow()->showTopic("nonsense"));
        QTest::mouseClick(form->findChild<QPushButton*>("MainExitBtn"), Qt::LeftButton);
        QVERIFY(!form->isVisible());
        QVERIFY(QFile::exists(dir_.filePath("sarvel.ini")));
    }
};

// QTEST_MAIN creates the application and runs every private slot in turn. The .moc include
// supplies the Q_OBJECT code for a class declared in a .cpp file.
QTEST_MAIN(StartupTest)
#include "startup_test.moc"
