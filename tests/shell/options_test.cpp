// The profile file and LoadOptions/SaveOptions.

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include "platform/profile_file.h"
#include "shell/options_store.h"
#include "shell_test_support.h"

using namespace sarvel;
using sarvel::testing::ReadText;
using sarvel::testing::WriteText;

// Every test works on the profile at sarvel/sarvel.ini inside one temporary directory that lives
// as long as the test object, so the files of one test would stay visible to the next if init did
// not clear them.
class OptionsTest : public QObject {
    Q_OBJECT

  private:
    QTemporaryDir dir_;
    QString profile() const { return dir_.filePath("sarvel/sarvel.ini"); }

    // Passes "/start" as the start directory by default; the directories test expects exactly that
    // value back whenever no usable last directory is stored.
    void load(Options& options, ShellDirectories& dirs, PageSettings& pages,
              const std::string& start = "/start") {
        LoadOptions(profile().toStdString(), start, options, dirs, pages);
    }

  private slots:
    // Qt Test calls init before each test slot; removing and recreating the folder gives every
    // test an empty sarvel folder to write its profile into.
    void init() {
        QDir(dir_.filePath("sarvel")).removeRecursively();
        QDir().mkpath(dir_.filePath("sarvel"));
    }

    // A profile edited through ProfileFile keeps what it does not set: the comment line, the other
    // section and the blank line come back unchanged, a replaced key keeps its place, and new keys
    // are appended to the end of their section in the order they were set.
    void profileRewriteKeepsWhatItDoesNotOwn() {
        ProfileFile file = ProfileFile::Parse(
            "; written by hand\n[Other]\nDirStart=keep\n\n[Sarvel Options]\nDirStart=false\n"
            "EMailProgram=/usr/bin/mutt\n");
        // Only the DirStart of "Sarvel Options" changes; the DirStart in [Other] keeps its value
        // "keep" because keys are looked up per section.
        file.setValue("Sarvel Options", "DirStart", "true");
        file.setValue("Sarvel Options", "KeyDir", "/home/u/keys");
        // The expected text keeps only "/evil": the part after the line break is dropped, so it
        // never becomes an [Other] header or a DirStart line of its own.
        file.setValue("Sarvel Options", "LastDir", "/evil\n[Other]\nDirStart=x");
        QCOMPARE(QString::fromStdString(file.text()),
                 QString("; written by hand\n[Other]\nDirStart=keep\n\n[Sarvel Options]\n"
                         "DirStart=true\nEMailProgram=/usr/bin/mutt\nKeyDir=/home/u/keys\n"
                         "LastDir=/evil\n"));
        // Lower-case section and key names still find the entry, so lookups ignore case.
        QCOMPARE(file.value("sarvel options", "emailprogram").value(),
                 std::string("/usr/bin/mutt"));
        // A key the section does not hold yields an empty optional, which tests false.
        QVERIFY(!file.value("Sarvel Options", "Missing"));
    }

    // Saving where no profile exists writes a single section with every option key in a fixed
    // order, booleans as true/false and numbers in decimal.
    void newFileReadsAsPlainIni() {
        Options options;
        options.ctrlHotKey = true;
        options.hotKeyIndex = 27;
        options.emailProgram = "/usr/bin/thunderbird --compose";
        ShellDirectories dirs{"/home/u/docs", "/home/u/keys"};
        QVERIFY(SaveOptions(profile().toStdString(), options, dirs, PageSettings{}));
        // LastDir is written empty because dirStart is off, EMailProgram keeps its space and
        // argument unquoted, and ClipboardClear=30 comes from the default Options.
        QCOMPARE(QString(ReadText(profile())),
                 QString("[Sarvel Options]\nSaveOptions=false\nDirStart=false\nLastDir=\n"
                         "KeyDir=/home/u/keys\nCtrlHotKey=true\nAltHotKey=false\n"
                         "ShiftHotKey=false\nHotKeyIndex=27\nHotKeySource=0\nHotKeyAction=0\n"
                         "DefaultKeyRing=\nDefaultKeyID=\n"
                         "EMailProgram=/usr/bin/thunderbird --compose\nClipboardClear=30\n"));
        // Nothing is left behind beside the profile.
        QCOMPARE(QDir(dir_.filePath("sarvel")).entryList(QDir::Files), QStringList{"sarvel.ini"});
    }

    // Sets every option away from its default, saves, and loads the result into fresh records, so
    // any field that is not written or not read shows up as a default.
    void everythingSurvivesARoundTrip() {
        Options out;
        out.dirStart = out.saveOptions = out.altHotKey = out.shiftHotKey = true;
        out.signPlaintext = out.compress = out.headers = out.wipePlaintext = true;
        out.hotKeyIndex = 38;
        out.encryptWith = 1;
        out.algorithm = 3;
        out.hotKeyAction = 2;
        out.hotKeySource = 1;
        out.defaultKeyRing = "/home/u/my ring.ppk";
        out.defaultKeyId = "+0A1B2C3D";
        // A stored zero must be read back as zero rather than being replaced by the default of 30.
        out.clipboardClearSeconds = 0;  // never: not the default of 30
        // lastDir is an existing directory and dirStart is on, the two conditions the directories
        // test shows LastDir needs to survive a save and a load.
        const ShellDirectories dirsOut{dir_.path().toStdString(), "/keys"};
        // The fields in order, as the compares below read them: encryptSource, encryptTarget,
        // decryptSource, decryptTarget, wipeSource, signature, wipePasses.
        const PageSettings pagesOut{2, 4, 1, 2, 3, 1, 7};
        QVERIFY(SaveOptions(profile().toStdString(), out, dirsOut, pagesOut));

        Options in;
        ShellDirectories dirs;
        PageSettings pages;
        load(in, dirs, pages);
        // ctrlHotKey was left false in out, so a false boolean is also checked to survive.
        QVERIFY(in.dirStart && in.saveOptions && !in.ctrlHotKey && in.altHotKey && in.shiftHotKey);
        QVERIFY(in.signPlaintext && in.compress && in.headers && in.wipePlaintext);
        QCOMPARE(in.hotKeyIndex, 38);
        QCOMPARE(in.encryptWith, 1);
        QCOMPARE(in.algorithm, 3);
        QCOMPARE(in.hotKeyAction, 2);
        QCOMPARE(in.hotKeySource, 1);
        QCOMPARE(in.defaultKeyRing, out.defaultKeyRing);
        QCOMPARE(in.defaultKeyId, out.defaultKeyId);
        QCOMPARE(in.clipboardClearSeconds, 0);
        QCOMPARE(dirs.lastDir, dirsOut.lastDir);
        QCOMPARE(dirs.keyDir, std::string("/keys"));
        QCOMPARE(pages.encryptSource, 2);
        QCOMPARE(pages.encryptTarget, 4);
        QCOMPARE(pages.decryptSource, 1);
        QCOMPARE(pages.decryptTarget, 2);
        QCOMPARE(pages.wipeSource, 3);
        QCOMPARE(pages.signature, 1);
        QCOMPARE(pages.wipePasses, 7);
    }

    // With saveOptions off, SaveOptions leaves the keys already in the file (EncryptSource,
    // Algorithm, Compress) as they were, adds none of the page keys it was given (EncryptTarget
    // stays absent), and still writes SaveOptions=false.
    void pageKeysStayPutWithoutSaveOnExit() {
        QVERIFY(WriteText(profile(),
                          "[Sarvel Options]\nEncryptSource=2\nAlgorithm=1\n"
                          "Compress=true\nSaveOptions=true\n"));
        Options options;  // "Save settings on exit" now off
        options.algorithm = 3;
        const PageSettings pages{1, 0, 0, 0, 0, 0, 1};
        QVERIFY(SaveOptions(profile().toStdString(), options, ShellDirectories{}, pages));
        const ProfileFile file = ProfileFile::Load(profile().toStdString());
        QCOMPARE(file.value(kOptionsSection, "EncryptSource").value(), std::string("2"));
        QCOMPARE(file.value(kOptionsSection, "Algorithm").value(), std::string("1"));
        QCOMPARE(file.value(kOptionsSection, "Compress").value(), std::string("true"));
        QCOMPARE(file.value(kOptionsSection, "SaveOptions").value(), std::string("false"));
        QVERIFY(!file.value(kOptionsSection, "EncryptTarget"));
    }

    // Each row writes one line into the section; the other columns hold the compress, algorithm
    // and wipe-passes values expected after loading, where false, 0 and 1 are what a rejected
    // value falls back to.
    void valuesAreReadByTheirRules_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("compress");
        QTest::addColumn<int>("algorithm");
        QTest::addColumn<int>("passes");
        QTest::newRow("TRUE is true") << "Compress=TRUE" << true << 0 << 1;
        QTest::newRow("blanks around") << "Compress = true " << true << 0 << 1;
        // Only a "true" in any case, blanks around it aside, reads as true; "yes" and "truely"
        // read as false.
        QTest::newRow("yes is false") << "Compress=yes" << false << 0 << 1;
        QTest::newRow("longer than 5") << "Compress=truely" << false << 0 << 1;
        QTest::newRow("a number") << "Algorithm=2" << false << 2 << 1;
        QTest::newRow("not a number") << "Algorithm=two" << false << 0 << 1;
        // A number must fill the whole value and lie in range: Algorithm accepts 2 but falls back
        // to 0 for "two", "2x", 7 and -1, and WipePasses accepts 10 but falls back to 1 for 0 and
        // 11.
        QTest::newRow("trailing junk") << "Algorithm=2x" << false << 0 << 1;
        QTest::newRow("out of range") << "Algorithm=7" << false << 0 << 1;
        QTest::newRow("negative") << "Algorithm=-1" << false << 0 << 1;
        QTest::newRow("passes") << "WipePasses=10" << false << 0 << 10;
        QTest::newRow("no passes") << "WipePasses=0" << false << 0 << 1;
        QTest::newRow("too many passes") << "WipePasses=11" << false << 0 << 1;
    }
    void valuesAreReadByTheirRules() {
        QFETCH(QString, line);
        QVERIFY(WriteText(profile(), ("[Sarvel Options]\n" + line + "\n").toUtf8()));
        Options options;
        ShellDirectories dirs;
        PageSettings pages;
        load(options, dirs, pages);
        QTEST(options.compress, "compress");
        QTEST(options.algorithm, "algorithm");
        QTEST(pages.wipePasses, "passes");
    }

    void directories() {
        const std::string last = dir_.path().toStdString();
        Options options;
        ShellDirectories dirs;
        PageSettings pages;
        // No file at all: the defaults, and the key directory follows the last-used one.
        load(options, dirs, pages);
        // With no profile, keyDir takes the same "/start" as lastDir.
        QCOMPARE(dirs.lastDir, std::string("/start"));
        QCOMPARE(dirs.keyDir, std::string("/start"));

        // LastDir counts only with "Start in last directory", and only while it exists.
        QVERIFY(WriteText(profile(), QByteArray("[Sarvel Options]\nDirStart=false\nLastDir=") +
                                         last.c_str() + "\n"));
        // The same records are loaded into again, and the compares show each load overwrites them:
        // DirStart=false makes the stored LastDir count for nothing.
        load(options, dirs, pages);
        QCOMPARE(dirs.lastDir, std::string("/start"));
        QVERIFY(WriteText(profile(), QByteArray("[Sarvel Options]\nDirStart=true\nLastDir=") +
                                         last.c_str() + "\nKeyDir=/keys\n"));
        load(options, dirs, pages);
        QCOMPARE(dirs.lastDir, last);
        QCOMPARE(dirs.keyDir, std::string("/keys"));
        QVERIFY(WriteText(profile(), "[Sarvel Options]\nDirStart=true\nLastDir=/no/such/dir\n"));
        // DirStart is on, but the stored directory does not exist, so lastDir falls back to the
        // start directory.
        load(options, dirs, pages);
        QCOMPARE(dirs.lastDir, std::string("/start"));

        // Saved LastDir is empty unless the option is on.
        options.dirStart = false;
        // lastDir names an existing directory, yet with dirStart off the saved LastDir comes out
        // empty.
        dirs.lastDir = last;
        QVERIFY(SaveOptions(profile().toStdString(), options, dirs, pages));
        QCOMPARE(
            ProfileFile::Load(profile().toStdString()).value(kOptionsSection, "LastDir").value(),
            std::string());
    }
};

// The tests touch only files, so a QCoreApplication is enough and no GUI application is created.
QTEST_GUILESS_MAIN(OptionsTest)
#include "options_test.moc"
