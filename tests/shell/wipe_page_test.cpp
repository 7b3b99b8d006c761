// The Wipe page driven through its controls: the list with its totals, the source group, file
// and slack wipes, slack and free space on a small tmpfs, Cancel, the Encrypt page's "Wipe
// Plaintext", and files dropped onto the Wipe, Encrypt and Decrypt pages. Dialogs are
// answered by scripts; the engines run for real.

#include "shell/wipe_page.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>

#include "../wipe/wipe_test_support.h"
#include "crypto/random.h"
#include "platform/drive_info.h"
#include "recording_interaction.h"
#include "shell/crypto_pages.h"
#include "shell/decrypt_page.h"
#include "shell/main_window.h"
#include "shell/widgets.h"
#include "shell/workbench.h"
#include "shell_test_support.h"
#include "wipe/wipe_run.h"

using namespace sarvel;
using sarvel::testing::FindChild;
using sarvel::testing::ReadText;
using sarvel::testing::RecordingInteraction;
using sarvel::testing::ScratchMount;
using sarvel::testing::ScriptedFileDialogs;
using sarvel::testing::ScriptedPageDialogs;
using sarvel::testing::WriteText;

// init() builds a fresh form and its CryptoPages before every test, and cleanup() tears them down,
// so no list, setting or dialog script carries from one test to the next.
class WipePageTest : public QObject {
    Q_OBJECT

  private:
    QTemporaryDir dir_;
    Workbench workbench_;
    // init() points workbench_.general at this object.
    GeneralRandom random_{20261213};
    RecordingInteraction ui_;
    // Scripted answers for the save dialog used when encrypting, for example the target "out.qex".
    ScriptedFileDialogs files_;
    // Scripted answers for the file picker behind each Add button and for the encryption options
    // dialog.
    ScriptedPageDialogs dialogs_;
    std::unique_ptr<TForm1> form_;
    // Built from *form_ in init(). cleanup() resets it before form_.
    std::unique_ptr<CryptoPages> pages_;

    QString path(const QString& name) const { return dir_.filePath(name); }

    template <typename T>
    T* child(const char* name) const {
        // FindChild stops the whole test process with qFatal when the name is missing, rather than
        // returning null.
        return FindChild<T>(form_.get(), name);
    }
    QPushButton* button(const char* name) const { return child<QPushButton>(name); }
    // Clicks the button through QAbstractButton::click, so a disabled button does nothing.
    void click(const char* name) { button(name)->click(); }
    void choose(const char* group, int index) { SetCheckedIndex(child<QGroupBox>(group), index); }
    QString text(const char* label) const { return child<QLabel>(label)->text(); }
    WipeController& wipe() { return *pages_->wipe; }

    // Files of the given contents in a new folder; returns their full paths.
    QStringList makeFiles(const QString& folder, const QList<QPair<QString, QByteArray>>& files) {
        QDir(dir_.path()).mkpath(folder);
        QStringList paths;
        for (const auto& [name, data] : files) {
            WriteText(path(folder + "/" + name), data);
            paths << path(folder + "/" + name);
        }
        return paths;
    }
    // Adds every file of a folder through a page's Add and the picker.
    void pickAll(const char* addButton, const QString& folder) {
        const QStringList names = QDir(path(folder)).entryList(QDir::Files, QDir::Name);
        dialogs_.picks.push_back(
            {path(folder), QString("%1 of %1 files selected").arg(names.size()), names});
        click(addButton);
    }
    // Returns the list's item texts from top to bottom.
    QStringList entries(const char* list) const {
        QStringList out;
        const auto* box = child<QListWidget>(list);
        for (int i = 0; i < box->count(); ++i) out << box->item(i)->text();
        return out;
    }
    // Drags local files onto a widget (a list's viewport) and drops them; false when the drag
    // was not accepted.
    bool dropOnto(QWidget* widget, const QStringList& paths) {
        // Scroll areas take drag and drop events on their viewport, so a list widget is swapped
        // for its viewport.
        if (auto* area = qobject_cast<QAbstractScrollArea*>(widget)) widget = area->viewport();
        QMimeData data;
        QList<QUrl> urls;
        for (const QString& p : paths) urls << QUrl::fromLocalFile(p);
        data.setUrls(urls);
        QDragEnterEvent enter(QPoint(4, 4), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(widget, &enter);
        // A refused drag-enter means no drop event is sent at all. The Wipe list does this for the
        // drive sources.
        if (!enter.isAccepted()) return false;
        QDropEvent drop(QPointF(4, 4), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(widget, &drop);
        QCoreApplication::processEvents();  // the list work follows the drop
        return drop.isAccepted();
    }
    // Returns the slack of a file on disk: its current size and the cluster size of its file
    // system, passed to SlackOf.
    static int64_t slackOf(const QString& file) {
        const auto size = static_cast<uint64_t>(QFileInfo(file).size());
        return static_cast<int64_t>(SlackOf(size, ClusterSize(file.toStdString())));
    }

  private slots:
    // Each test starts with its profile, trustee folder and last-used folder all inside dir_, and
    // with fresh recorders and dialog scripts. The form gets no start arguments, so nothing is
    // handed over.
    void init() {
        workbench_ = Workbench{};
        workbench_.profilePath = path("sarvel.ini").toStdString();
        workbench_.trusteeFolders = {dir_.path().toStdString()};
        workbench_.general = &random_;
        workbench_.dirs.lastDir = dir_.path().toStdString();
        ui_ = RecordingInteraction{};
        files_ = ScriptedFileDialogs{};
        dialogs_ = ScriptedPageDialogs{};
        form_ = std::make_unique<TForm1>(workbench_, ui_, files_, StartArguments{});
        pages_ = std::make_unique<CryptoPages>(*form_, workbench_, ui_, files_, dialogs_);
        wipe().settings().settleMilliseconds = 0;
    }

    // The pages go first because they were built from the form.
    void cleanup() {
        pages_.reset();
        form_.reset();
    }

    void listEditingWithTotalsAndSourceStates() {
        // Copy depends on the Encrypt list: it is off here because no file has been added there
        // yet.
        QVERIFY(!button("WipeCopyBtn")->isEnabled());  // the Encrypt list is empty
        // b.txt has 5 bytes and a.txt has 1. The picker sorts the names, so the Encrypt list and
        // the copy made from it read a.txt before b.txt: plain[1], then plain[0].
        const QStringList plain = makeFiles("plain", {{"b.txt", "12345"}, {"a.txt", "1"}});
        pickAll("EncryptAddBtn", "plain");
        QVERIFY(button("WipeCopyBtn")->isEnabled());
        click("WipeCopyBtn");
        QCOMPARE(entries("WipeListBox"), (QStringList{plain[1], plain[0]}));
        QCOMPARE(text("WipeLabel"), QString("2 files, 6 bytes"));
        QCOMPARE(wipe().list().WipeListSlack(), slackOf(plain[0]) + slackOf(plain[1]));
        QVERIFY(button("WipeClearBtn")->isEnabled() && button("WipeWipeBtn")->isEnabled());
        QVERIFY(!button("WipeRemoveBtn")->isEnabled());

        // Add: the picker's title, a typed name that is missing, then a typed one that exists.
        const QStringList more = makeFiles("more", {{"C.bin", QByteArray(5000, 'c')}});
        // A pick with no names and a typed text is taken as a typed file name. "missing" does not
        // exist, so it produces an error and adds nothing. "C.bin" exists and is added.
        dialogs_.picks.push_back({path("more"), "missing", {}});
        dialogs_.picks.push_back({path("more"), "C.bin", {}});
        click("WipeAddBtn");
        click("WipeAddBtn");
        // The first picker title belongs to the Encrypt page's Add in pickAll, so mid(1) skips it.
        QCOMPARE(dialogs_.pickTitles.mid(1),
                 (QStringList{"Select files to wipe", "Select files to wipe"}));
        QCOMPARE(ui_.texts(),
                 std::vector<std::string>{path("more/missing").toStdString() + " does not exist."});
        QCOMPARE(ui_.messages[0].box, Box::Error);
        // 5000 + 1 + 5 = 5006 bytes over three files. The last folder follows the folder the
        // picker returned.
        QCOMPARE(text("WipeLabel"), QString("3 files, 5006 bytes"));
        QCOMPARE(workbench_.dirs.lastDir, path("more").toStdString());

        // Remove the selected entries; the totals follow.
        auto* list = child<QListWidget>("WipeListBox");
        // Items 0 and 2 are C.bin and b.txt, so only a.txt (1 byte) is left. With nothing selected
        // afterwards, Remove turns off again.
        list->item(0)->setSelected(true);
        list->item(2)->setSelected(true);
        QVERIFY(button("WipeRemoveBtn")->isEnabled());
        click("WipeRemoveBtn");
        // (The list reads more/C.bin, plain/a.txt, plain/b.txt.)
        QCOMPARE(entries("WipeListBox"), QStringList{plain[1]});
        QCOMPARE(text("WipeLabel"), QString("1 file, 1 bytes"));
        QCOMPARE(wipe().list().WipeListSlack(), slackOf(plain[1]));
        QVERIFY(!button("WipeRemoveBtn")->isEnabled());

        // The drive sources grey the list controls and leave Wipe on; the list sources
        // bring them back.
        for (int source : {2, 3}) {
            choose("WipeSourceGB", source);
            for (const char* name : {"WipeCopyBtn", "WipeAddBtn", "WipeRemoveBtn", "WipeClearBtn"})
                QVERIFY2(!button(name)->isEnabled(), name);
            QVERIFY(button("WipeWipeBtn")->isEnabled());
            QVERIFY(child<QComboBox>("WipeDrive")->isEnabled());
            QCOMPARE(list->palette().color(QPalette::Text), QColor(128, 128, 128));
            QCOMPARE(child<QLabel>("WipeLabel")->palette().color(QPalette::WindowText),
                     QColor(128, 128, 128));
        }
        // Source 1 works on the list again. The list controls return, apart from Remove, which
        // needs a selection. The drive box turns off and the list text becomes purple (128,0,128).
        choose("WipeSourceGB", 1);
        QVERIFY(button("WipeCopyBtn")->isEnabled() && button("WipeAddBtn")->isEnabled());
        QVERIFY(button("WipeClearBtn")->isEnabled() && !button("WipeRemoveBtn")->isEnabled());
        QVERIFY(!child<QComboBox>("WipeDrive")->isEnabled());
        QCOMPARE(list->palette().color(QPalette::Text), QColor(128, 0, 128));

        // Clearing zeroes the file count, the bytes and the slack, and turns off Clear and Wipe
        // because the list is empty.
        click("WipeClearBtn");
        QCOMPARE(text("WipeLabel"), QString("0 files, 0 bytes"));
        QCOMPARE(wipe().list().WipeListSlack(), int64_t{0});
        QVERIFY(!button("WipeClearBtn")->isEnabled() && !button("WipeWipeBtn")->isEnabled());
        // Copy stays off while the Encrypt list is empty.
        click("EncryptClearBtn");
        QVERIFY(!button("WipeCopyBtn")->isEnabled());
    }

    // Files of 10, 9000 and 0 bytes are wiped with 2 passes. The expected written length of each
    // file is its size plus its slack, measured before the wipe.
    void fileWipeOfThreeFiles() {
        const QList<QPair<QString, QByteArray>> contents = {
            {"one", QByteArray(10, '1')}, {"two", QByteArray(9000, '2')}, {"three", ""}};
        makeFiles("three", contents);
        std::map<QString, int64_t> lengths;  // each file's size and slack
        for (const auto& [name, data] : contents)
            lengths[path("three/" + name)] = data.size() + slackOf(path("three/" + name));
        pickAll("WipeAddBtn", "three");
        child<QSpinBox>("WipeSpinEdit")->setValue(2);
        // After every pass the file holds keystream over its whole length and its slack.
        std::map<QString, QByteArray> afterPass;
        // The hook is called after each pass with the file name and the pass number. The contents
        // are kept only when it reports pass 1.
        wipe().settings().afterPass = [&](const std::string& file, int pass) {
            if (pass == 1) afterPass[QString::fromStdString(file)] = ReadText(file.c_str());
        };
        click("WipeWipeBtn");

        // The confirmation text is wrapped by WithOverwriteLimits before it is shown, and the
        // count comes back in the final message.
        QCOMPARE(ui_.texts(),
                 (std::vector<std::string>{
                     WithOverwriteLimits("Wipe 3 files in wipe list?\rPasses selected: 2"),
                     "3 files wiped."}));
        QCOMPARE(ui_.progressLog.back().caption, std::string("2-Pass File Wipe"));
        for (const auto& [name, data] : contents) {
            const QByteArray written = afterPass[path("three/" + name)];
            QCOMPARE(written.size(), lengths[path("three/" + name)]);
            // The written bytes may match the old contents in fewer than size/64 + 4 places. For
            // the 9000-byte file that is fewer than 144 matches, and for the empty file fewer than
            // 4, which leaves room for matches by chance.
            QVERIFY(testing::SameBytes(written.toStdString(), data.toStdString()) <
                    static_cast<size_t>(data.size() / 64 + 4));
        }
        // Contents and names gone: nothing is left in the folder, not even the temporary name.
        QCOMPARE(
            QDir(path("three")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList{});
        QCOMPARE(child<QListWidget>("WipeListBox")->count(), 0);
        QCOMPARE(text("WipeLabel"), QString("0 files, 0 bytes"));
        // The form is enabled again once the job has finished.
        QVERIFY(form_->isEnabled());
    }

    // Three files of 5, 6 and 5 bytes. Cancel arrives after the first file, so only that file is
    // removed. The other two keep their contents and stay listed: 6 + 5 = 11 bytes.
    void cancelBetweenFilesKeepsTheRest() {
        const QStringList paths =
            makeFiles("cancel", {{"a", "first"}, {"b", "second"}, {"c", "third"}});
        pickAll("WipeAddBtn", "cancel");
        // Cancel is pressed once the first file is fully overwritten.
        wipe().settings().afterPass = [&](const std::string& file, int) {
            // When the hook fires for the first file, the recorder's cancel point is set to the
            // number of progress calls made so far.
            if (file == paths[0].toStdString()) ui_.cancelAfterProgressCalls = ui_.progressCalls;
        };
        click("WipeWipeBtn");
        QCOMPARE(ui_.texts().back(),
                 std::string("Wipe operation cancelled.  b\rwas partially wiped but not erased."));
        QVERIFY(!QFile::exists(paths[0]));
        QCOMPARE(ReadText(paths[1]), QByteArray("second"));
        QCOMPARE(ReadText(paths[2]), QByteArray("third"));
        QCOMPARE(entries("WipeListBox"), (QStringList{paths[1], paths[2]}));
        QCOMPARE(text("WipeLabel"), QString("2 files, 11 bytes"));
    }

    // A 9-byte file gets mode 0640 and set access and modification times, then has its slack wiped
    // in list mode (source 1).
    void slackInListKeepsSizeTimeAndMode() {
        const QStringList paths = makeFiles("slack", {{"small", "tiny file"}});
        const std::string file = paths[0].toStdString();
        ::chmod(file.c_str(), 0640);
        const timespec times[2] = {{1000000000, 0}, {1234567890, 500}};
        ::utimensat(AT_FDCWD, file.c_str(), times, 0);
        pickAll("WipeAddBtn", "slack");
        choose("WipeSourceGB", 1);
        int tailPasses = 0;
        wipe().settings().afterPass = [&](const std::string& f, int) {
            // Past the end the cluster now holds keystream, not zeros.
            const QByteArray data = ReadText(f.c_str());
            // A pass counts when the file read back is longer than its 9 bytes of content and
            // holds at least one non-zero byte past offset 9.
            tailPasses += data.size() > 9 && data.mid(9).count('\0') < data.size() - 9;
        };
        click("WipeWipeBtn");
        QCOMPARE(
            ui_.texts(),
            (std::vector<std::string>{
                WithOverwriteLimits("Wipe slack on the 1 file in the list?\rPasses selected: 1"),
                "Files with slack wiped: 1\rRead-only/open files skipped: 0"}));
        // One pass was selected, so exactly one tail pass is expected.
        QCOMPARE(tailPasses, 1);
        QCOMPARE(ui_.progressLog.back().window, ProgressWindow::Slack);
        QCOMPARE(ui_.progressLog.back().caption, std::string("1-Pass Slack Wipe"));
        // After the slack wipe the file is cut back to 9 bytes and keeps its mode, its
        // modification time to the nanosecond and its contents.
        struct stat st {};
        QCOMPARE(::stat(file.c_str(), &st), 0);
        QCOMPARE(st.st_size, off_t{9});
        QCOMPARE(st.st_mode & 07777, mode_t{0640});
        QCOMPARE(st.st_mtim.tv_sec, time_t{1234567890});
        QCOMPARE(st.st_mtim.tv_nsec, long{500});
        QCOMPARE(ReadText(paths[0]), QByteArray("tiny file"));
        QCOMPARE(entries("WipeListBox"), paths);  // the entries stay
    }

    // Mounts a 2 MB tmpfs with a top-level file, a file in a subfolder and a hidden file. Without
    // permission to mount, the test is skipped. Source 2 wipes slack across the whole drive.
    void slackOnATmpfsDrive() {
        ScratchMount drive("size=2m");
        if (!drive.ok()) QSKIP("cannot mount a tmpfs here (mounting needs root)");
        testing::WriteFile(drive / "one", "abc");
        ::mkdir((drive / "sub").c_str(), 0755);
        testing::WriteFile(drive / "sub/two", std::string(5000, 'x'));
        testing::WriteFile(drive / ".hidden", "h");
        choose("WipeSourceGB", 2);
        // The new file system is among the drives once the page is shown again.
        form_->wipePage->fillDrives();
        auto* drives = child<QComboBox>("WipeDrive");
        QVERIFY(drives->findText(QString::fromStdString(drive.path())) >= 0);
        drives->setCurrentText(QString::fromStdString(drive.path()));
        click("WipeWipeBtn");
        QCOMPARE(ui_.texts(),
                 (std::vector<std::string>{
                     WithOverwriteLimits("Wipe the slack on all drive " + drive.path() +
                                         ": files?\rPasses selected: 1"),
                     "Files with slack wiped: 2\rRead-only/open files skipped: 0"}));
        // The 5000-byte file in the subfolder keeps its contents after its slack is wiped.
        QCOMPARE(testing::ReadFile(drive / "sub/two"), std::string(5000, 'x'));
    }

    // Source 3 fills the free space of a 3 MB tmpfs with filler files and then removes them. The 1
    // MiB cap per filler forces at least three fillers, which the hook collects by name.
    void freeSpaceOnATmpfsDriveRemovesEveryFiller() {
        ScratchMount drive("size=3m");
        if (!drive.ok()) QSKIP("cannot mount a tmpfs here (mounting needs root)");
        const QString root = QString::fromStdString(drive.path());
        choose("WipeSourceGB", 3);
        child<QComboBox>("WipeDrive")->setCurrentText(root);
        wipe().settings().fillerCap = 1 << 20;  // several fillers on a small drive
        QStringList fillers;
        wipe().settings().afterPass = [&](const std::string& name, int) {
            fillers << QString::fromStdString(name);
        };
        click("WipeWipeBtn");
        // Exactly two messages appear: the warning, whose text ends with the close-programs line
        // and kOverwriteLimits, and the information message with the byte count.
        QCOMPARE(ui_.messages.size(), size_t{2});
        QVERIFY(ui_.messages[0].text.ends_with(
            std::string("** Close all other programs first **\r\r") + kOverwriteLimits));
        QCOMPARE(ui_.messages[1].box, Box::Information);
        QVERIFY(QString::fromStdString(ui_.messages[1].text)
                    .endsWith(" bytes of unused/erased space were wiped on drive " + root + "."));
        QVERIFY(fillers.size() >= 3);
        QCOMPARE(ui_.progressLog.back().caption, std::string("1-Pass Free Space Wipe"));
        QCOMPARE(ui_.progressLog.back().window, ProgressWindow::Gauge);
        // No filler file, hidden or not, remains on the drive afterwards.
        QCOMPARE(QDir(root).entryList(QDir::Files | QDir::Hidden), QStringList{});

        // Cancel in the middle: the fillers made so far are removed too.
        ui_ = RecordingInteraction{};
        // The run is cancelled at the 200th progress call, partway through filling. The drive must
        // still end up with no files and the form re-enabled.
        ui_.cancelAfterProgressCalls = 200;
        click("WipeWipeBtn");
        QCOMPARE(ui_.texts().back(), std::string("Wipe process cancelled"));
        QCOMPARE(QDir(root).entryList(QDir::Files | QDir::Hidden), QStringList{});
        QVERIFY(form_->isEnabled());
    }

    // Encrypt list: "a" (5 bytes) and "b" (9000 bytes). These are copied to the Wipe list, and
    // "keep" (4 bytes) is added: 3 files, 9009 bytes.
    void wipePlaintextLeavesBothLists() {
        const QStringList plain =
            makeFiles("plaintext", {{"a", "alpha"}, {"b", QByteArray(9000, 'b')}});
        const QStringList other = makeFiles("other", {{"keep", "kept"}});
        pickAll("EncryptAddBtn", "plaintext");
        click("WipeCopyBtn");
        pickAll("WipeAddBtn", "other");
        QCOMPARE(text("WipeLabel"), QString("3 files, 9009 bytes"));

        // The encryption options dialog turns on wiping of the plaintext and answers OK.
        dialogs_.answer = [](EncryptChoices& c) {
            c.wipe = true;
            return true;
        };
        choose("EncryptSourceGB", 0);
        choose("EncryptTargetGB", 0);
        // The save dialog answers with the archive path, and the password prompt gets "password1".
        files_.answers.push_back(path("out.qex"));
        ui_.queueNewPassword("password1");
        click("EncryptEncryptBtn");
        QVERIFY(QFile::exists(path("out.qex")));
        // The two plaintext files are wiped from disk and leave both lists. The Wipe list keeps
        // only "keep", and Copy turns off because the Encrypt list is empty again.
        QCOMPARE(ui_.texts().back(), std::string("2 files wiped."));
        QVERIFY(!QFile::exists(plain[0]) && !QFile::exists(plain[1]));
        QCOMPARE(entries("EncryptListBox"), QStringList{});
        QCOMPARE(text("EncryptLabel"), QString("0 files, 0 bytes"));
        QVERIFY(!button("EncryptEncryptBtn")->isEnabled());
        QCOMPARE(entries("WipeListBox"), other);
        QCOMPARE(text("WipeLabel"), QString("1 file, 4 bytes"));
        QVERIFY(!button("WipeCopyBtn")->isEnabled());
    }

    // Dropping files of 2 and 3 bytes fills the Wipe and Encrypt lists with the label "2 files, 5
    // bytes" and no message.
    void droppedFilesJoinTheLists() {
        const QStringList two = makeFiles("drop", {{"x", "xx"}, {"y", "yyy"}});
        QVERIFY(dropOnto(child<QListWidget>("WipeListBox"), two));
        QCOMPARE(entries("WipeListBox"), two);
        QCOMPARE(text("WipeLabel"), QString("2 files, 5 bytes"));
        QVERIFY(dropOnto(child<QListWidget>("EncryptListBox"), two));
        QCOMPARE(entries("EncryptListBox"), two);
        QCOMPARE(text("EncryptLabel"), QString("2 files, 5 bytes"));
        QVERIFY(ui_.messages.empty());

        // A folder and a missing path are named in one message; the file among them joins.
        const QStringList mixed = {path("drop"), path("gone"), makeFiles("more", {{"z", "z"}})[0]};
        // The folder and the missing path are reported together, one line each, in a single
        // message. The 1-byte file still joins: 3 files, 6 bytes.
        QVERIFY(dropOnto(child<QListWidget>("WipeListBox"), mixed));
        QCOMPARE(ui_.texts(), std::vector<std::string>{
                                  path("drop").toStdString() + " is a folder, not a file.\r" +
                                  path("gone").toStdString() + " does not exist."});
        QCOMPARE(text("WipeLabel"), QString("3 files, 6 bytes"));

        // The drive sources take no files.
        choose("WipeSourceGB", 3);
        // With a drive source the drag-enter is refused, so dropOnto returns false.
        QVERIFY(!dropOnto(child<QListWidget>("WipeListBox"), two));

        // The Decrypt page opens one dropped QEX file and refuses two.
        choose("EncryptSourceGB", 0);
        choose("EncryptTargetGB", 0);
        files_.answers.push_back(path("box.qex"));
        ui_.queueNewPassword("password1");
        click("EncryptEncryptBtn");
        ui_.messages.clear();
        // The drop itself is accepted, but with two paths the page only shows a message and keeps
        // "No file selected".
        QVERIFY(dropOnto(form_->decryptPage, {path("box.qex"), two[0]}));
        QCOMPARE(ui_.texts(),
                 std::vector<std::string>{"Drop one QEX file at a time: the page opens one file."});
        QCOMPARE(text("DecryptLabel"), QString("No file selected"));
        // Selecting item 1 first shows that a single dropped QEX file switches the source back to
        // item 0 and opens the archive, which holds the 2 files.
        choose("DecryptSourceGB", 1);
        QVERIFY(dropOnto(form_->decryptPage, {path("box.qex")}));
        QCOMPARE(CheckedIndex(child<QGroupBox>("DecryptSourceGB")), 0);
        QCOMPARE(text("DecryptLabel"), QString("2 files in box.qex"));
    }
};

// QTEST_MAIN creates the application and runs every private slot in turn, with init() and
// cleanup() around each one.
QTEST_MAIN(WipePageTest)
#include "wipe_page_test.moc"
