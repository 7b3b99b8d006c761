// The Encrypt and Decrypt pages driven through their controls: the file list, every target,
// decryption to disk, editor and clipboard, split files, the overwrite question, the refusals
// and Cancel. Dialogs are answered by scripts; the engines run for real.

#include <QClipboard>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>
#include <deque>
#include <functional>

#include "container/gui/secret_clipboard.h"
#include "crypto/random.h"
#include "recording_interaction.h"
#include "shell/crypto_pages.h"
#include "shell/editor_page.h"
#include "shell/main_window.h"
#include "shell/page_dialogs.h"
#include "shell/widgets.h"
#include "shell/workbench.h"
#include "shell_test_support.h"
#include "wipe/wipe_run.h"

using namespace sarvel;
using sarvel::testing::FindChild;
using sarvel::testing::ReadText;
using sarvel::testing::RecordingInteraction;
using sarvel::testing::ScriptedFileDialogs;
using sarvel::testing::ScriptedPageDialogs;
using sarvel::testing::WriteText;

namespace {

// Fills the buffer from the global generator, one bounded(256) draw per byte, so every call gives
// different content; tests compare the output only against the same buffer they wrote.
QByteArray randomBytes(int size) {
    QByteArray bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(QRandomGenerator::global()->bounded(256));
    return bytes;
}

// A linear search over the recorded message texts, used where a message's position among the
// others is not fixed.
bool contains(const std::vector<std::string>& texts, const std::string& text) {
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

}  // namespace

// init builds a fresh TForm1 and CryptoPages over a reset workbench and freshly scripted dialogs
// for every test; each test drives controls by object name and reads results from the recorded
// messages, the labels and the files in the temporary directory, which persists across tests, so
// each test uses its own file and folder names.
class PagesTest : public QObject {
    Q_OBJECT

  private:
    QTemporaryDir dir_;
    Workbench workbench_;
    // Seeded generator; init hands its address to the workbench.
    GeneralRandom random_{20261213};
    RecordingInteraction ui_;
    ScriptedFileDialogs files_;
    ScriptedPageDialogs dialogs_;
    std::unique_ptr<TForm1> form_;
    std::unique_ptr<CryptoPages> pages_;

    QString path(const QString& name) const { return dir_.filePath(name); }

    // Finds a named widget of type T anywhere under the form through FindChild.
    template <typename T>
    T* child(const char* name) const {
        return FindChild<T>(form_.get(), name);
    }
    void click(const char* name) { child<QPushButton>(name)->click(); }
    // Checks the option at index in a group box; the tests use source 0 for the file list, 1 for
    // the editor and 2 for the clipboard, and encrypt targets 0 to 4 for a binary QEX file, an
    // ASCII file, a self-extracting .exe, the editor and the clipboard.
    void choose(const char* group, int index) { SetCheckedIndex(child<QGroupBox>(group), index); }
    QString text(const char* label) const { return child<QLabel>(label)->text(); }
    QPlainTextEdit* editor() const { return form_->editorPage->Editor1; }

    // Puts files of the given contents into a new folder and adds them through the picker.
    QStringList addFiles(const QString& folder, const QList<QPair<QString, QByteArray>>& contents) {
        QDir(dir_.path()).mkpath(folder);
        QStringList names;
        for (const auto& [name, data] : contents) {
            WriteText(path(folder + "/" + name), data);
            names << name;
        }
        // Queues one picker answer holding the folder, the caption it shows and the picked names,
        // taken when Add is clicked; the source is set to the file list first because Add is
        // disabled for the editor and clipboard sources.
        dialogs_.picks.push_back(
            {path(folder), QString("%1 of %1 files selected").arg(names.size()), names});
        choose("EncryptSourceGB", 0);
        click("EncryptAddBtn");
        return names;
    }

    // Encrypts the page's source to its target, a file target to path(output).
    void encrypt(int source, int target, const QString& output = {},
                 const std::string& password = "password1") {
        choose("EncryptSourceGB", source);
        choose("EncryptTargetGB", target);
        // Only a file target asks for a save path, so an answer is queued only then; one left
        // unused stays queued for a later dialog.
        if (!output.isEmpty()) files_.answers.push_back(path(output));
        // Queued before the click because the whole encryption runs inside the click and asks the
        // recording interaction for the password there.
        ui_.queueNewPassword(password);
        click("EncryptEncryptBtn");
    }

    // Opens a QEX file on the Decrypt page and decrypts every entry into a folder.
    void decryptAll(const QString& container, const QString& folder,
                    const std::string& password = "password1") {
        QDir(dir_.path()).mkpath(folder);
        choose("DecryptSourceGB", 0);
        // The container's path answers the Open dialog; the destination folder is answered through
        // ui_.directories instead.
        files_.answers.push_back(path(container));
        click("DecryptOpenBtn");
        click("DecryptSelectBtn");
        choose("DecryptTargetGB", 0);
        ui_.directories.push_back(path(folder).toStdString());
        // The password for the decryption itself; a container with encrypted headers also asks at
        // Open, and callers queue that password before this one.
        ui_.queuePassword(password);
        click("DecryptDecryptBtn");
    }

  private slots:
    void init() {
        workbench_ = Workbench{};
        // The saved options go into the temporary directory rather than anywhere else.
        workbench_.profilePath = path("sarvel.ini").toStdString();
        workbench_.trusteeFolders = {dir_.path().toStdString()};
        workbench_.general = &random_;
        // The tests compare lastDir after adding files and after saving, so it starts at the
        // temporary directory.
        workbench_.dirs.lastDir = dir_.path().toStdString();
        ui_ = RecordingInteraction{};
        files_ = ScriptedFileDialogs{};
        dialogs_ = ScriptedPageDialogs{};
        form_ = std::make_unique<TForm1>(workbench_, ui_, files_, StartArguments{});
        // The pages are built over the form and the same scripted dialogs, so the form must exist
        // first.
        pages_ = std::make_unique<CryptoPages>(*form_, workbench_, ui_, files_, dialogs_);
        // Clears text that an earlier test may have left on the clipboard.
        QGuiApplication::clipboard()->clear();
    }

    void cleanup() {
        // The pages are built over the form, so they are released before it.
        pages_.reset();
        form_.reset();
    }

    void threeFilesToABinaryContainerAndBack() {
        const QList<QPair<QString, QByteArray>> contents = {
            {"alpha.txt", "first file\r\n"}, {"Beta.TXT", randomBytes(20000)}, {"gamma", ""}};
        addFiles("plain", contents);
        QCOMPARE(dialogs_.pickTitles, QStringList{"Select files to encrypt"});
        // 12 + 20000 + 0 bytes gives 20012, and the empty "gamma" still counts as a file.
        QCOMPARE(text("EncryptLabel"), QString("3 files, 20012 bytes"));
        // Adding files moves lastDir to their folder; saving the container then moves it to the
        // save path's folder.
        QCOMPARE(workbench_.dirs.lastDir, path("plain").toStdString());
        QVERIFY(child<QPushButton>("EncryptEncryptBtn")->isEnabled());
        // Remove stays disabled until an entry of the list is selected.
        QVERIFY(!child<QPushButton>("EncryptRemoveBtn")->isEnabled());

        // The scripted encrypt dialog: the callback edits the choices and returning true stands
        // for OK.
        dialogs_.answer = [](EncryptChoices& c) {
            c.algorithm = 3;
            c.compress = true;
            c.headers = true;
            return true;
        };
        encrypt(0, 0, "box");  // no extension given: ".qex" is added
        QCOMPARE(dialogs_.headings, QStringList{"Encrypt File list to Binary QEX file"});
        QCOMPARE(files_.titles.last(), QString("Create QEX file"));
        // The save dialog opens in lastDir, the folder the files came from.
        QCOMPARE(files_.directories.last(), path("plain"));
        // Algorithm 3 is reported as 288-bit Cascade.
        QVERIFY(contains(ui_.texts(),
                         "3 files encrypted to box.qex with the 288-bit Cascade algorithm."));
        QVERIFY(workbench_.completed);
        // The choices went back into the options record.
        QCOMPARE(workbench_.options.algorithm, 3);
        QVERIFY(workbench_.options.compress && workbench_.options.headers);
        QCOMPARE(workbench_.dirs.lastDir, dir_.path().toStdString());

        ui_.messages.clear();
        ui_.queuePassword("password1");  // the headers are encrypted: asked at Open
        decryptAll("box.qex", "out");
        // The first message is the notice about the encrypted headers.
        QCOMPARE(ui_.messages.front().text,
                 std::string("box.qex headers are encrypted, select OK to decrypt."));
        QCOMPARE(text("DecryptLabel"), QString("3 files in box.qex"));
        QCOMPARE(text("DecryptInfo1"), QString("288-bit Cascade"));
        QCOMPARE(text("DecryptInfo2"), QString("Binary format"));
        QCOMPARE(text("DecryptInfo3"), QString("Private Key"));
        QCOMPARE(text("DecryptInfo4"), QString("Not signed"));
        QCOMPARE(child<QListWidget>("DecryptListBox")->count(), 3);
        // Beta.TXT is listed first although alpha.txt was added first, so the list does not keep
        // the order of adding.
        QVERIFY(child<QListWidget>("DecryptListBox")->item(0)->text().startsWith("Beta.TXT "));
        QCOMPARE(ui_.texts().back(), std::string("3 files decrypted."));
        // Byte for byte, including the CRLF, the random bytes and the empty file.
        for (const auto& [name, data] : contents) QCOMPARE(ReadText(path("out/" + name)), data);
        QCOMPARE(workbench_.dirs.lastDir, path("out").toStdString());

        // Encrypt first closes the open container, even when its dialog is then cancelled.
        QVERIFY(child<QPushButton>("DecryptCloseBtn")->isEnabled());
        // Returning false cancels the encrypt dialog.
        dialogs_.answer = [](EncryptChoices&) { return false; };
        click("EncryptEncryptBtn");
        QCOMPARE(text("DecryptLabel"), QString("No file selected"));
        QVERIFY(text("DecryptInfo1").isEmpty());
        QVERIFY(!child<QPushButton>("DecryptCloseBtn")->isEnabled());
        QCOMPARE(child<QListWidget>("DecryptListBox")->count(), 0);
    }

    void fileListEditing() {
        QDir(dir_.path()).mkpath("list");
        WriteText(path("list/Mixed.TXT"), "12345");
        // A typed name is taken as typed: the case of a name matters here.
        dialogs_.picks.push_back({path("list"), "Mixed.TXT", {}});
        dialogs_.picks.push_back({path("list"), "missing.txt", {}});
        // The picks are taken in queue order: the first click adds Mixed.TXT and the second
        // reports missing.txt.
        click("EncryptAddBtn");
        click("EncryptAddBtn");
        QCOMPARE(ui_.texts(), std::vector<std::string>{path("list/missing.txt").toStdString() +
                                                       " does not exist."});
        QCOMPARE(ui_.messages[0].box, Box::Error);
        auto* list = child<QListWidget>("EncryptListBox");
        QCOMPARE(list->count(), 1);
        QCOMPARE(list->item(0)->text(), path("list/Mixed.TXT"));
        QCOMPARE(text("EncryptLabel"), QString("1 file, 5 bytes"));

        // The same file twice is held, and refused at Encrypt before the save dialog.
        dialogs_.picks.push_back({path("list"), "Mixed.TXT", {}});
        click("EncryptAddBtn");
        QCOMPARE(text("EncryptLabel"), QString("2 files, 10 bytes"));
        ui_.messages.clear();
        // The duplicate is refused before the save dialog, so no file-dialog title is recorded.
        encrypt(0, 0, "never");
        QCOMPARE(ui_.texts(), std::vector<std::string>{"File list contains duplicate file names."});
        QCOMPARE(files_.titles.size(), qsizetype(0));

        // Selects the second, duplicate entry.
        list->item(1)->setSelected(true);
        QVERIFY(child<QPushButton>("EncryptRemoveBtn")->isEnabled());
        click("EncryptRemoveBtn");
        QCOMPARE(text("EncryptLabel"), QString("1 file, 5 bytes"));
        QVERIFY(!child<QPushButton>("EncryptRemoveBtn")->isEnabled());

        // Editor or clipboard as the source: the list is out of play.
        choose("EncryptSourceGB", 1);
        QVERIFY(!list->isEnabled() && !child<QPushButton>("EncryptAddBtn")->isEnabled());
        QVERIFY(!child<QPushButton>("EncryptClearBtn")->isEnabled());
        QVERIFY(child<QPushButton>("EncryptEncryptBtn")->isEnabled());
        choose("EncryptSourceGB", 0);
        QVERIFY(list->isEnabled() && child<QPushButton>("EncryptAddBtn")->isEnabled());
        // Back on the file list the text is navy again.
        QCOMPARE(list->palette().color(QPalette::Text), QColor(0, 0, 128));
        click("EncryptClearBtn");
        QCOMPARE(text("EncryptLabel"), QString("0 files, 0 bytes"));
        // An empty file list disables Encrypt.
        QVERIFY(!child<QPushButton>("EncryptEncryptBtn")->isEnabled());
    }

    void fileListWipedAfterEncryption() {
        addFiles("wipe", {{"one.txt", "first"}, {"two.txt", randomBytes(9000)}});
        // The pass count is set on the page and shows up in the wipe question.
        form_->findChild<QSpinBox*>("WipeSpinEdit")->setValue(2);
        dialogs_.answer = [](EncryptChoices& c) {
            c.wipe = true;
            return true;
        };
        encrypt(0, 0, "wiped.qex");
        QVERIFY(contains(ui_.texts(),
                         WithOverwriteLimits("Wipe plaintext files?\rPasses selected: 2")));
        QVERIFY(QFile::exists(path("wiped.qex")));
        // Hidden files are listed too, so nothing left behind by the wipe could go unnoticed.
        QCOMPARE(QDir(path("wipe")).entryList(QDir::Files | QDir::Hidden), QStringList{});
    }

    void thousandFileLimit() {
        QStringList names;
        // Four-digit names f0000 to f1000, 1001 of them, one more than the limit.
        for (int i = 0; i < 1001; ++i) names << QString("f%1").arg(i, 4, 10, QChar('0'));
        dialogs_.picks.push_back({path("many"), "1001 of 1001 files selected", names});
        click("EncryptAddBtn");
        QCOMPARE(child<QListWidget>("EncryptListBox")->count(), 1000);
        QCOMPARE(ui_.texts(), std::vector<std::string>{"1000 file limit has been reached."});
        QCOMPARE(ui_.messages[0].box, Box::Information);
        // Handed-over files find the list full as well.
        pages_->AddCommandLineFiles({"/elsewhere/x"});
        QCOMPARE(child<QListWidget>("EncryptListBox")->count(), 1000);
    }

    void editorToEditorAndBack() {
        editor()->setPlainText("Meet at noon.\nBring the map.");
        // Editor source to editor target.
        encrypt(1, 3, {}, "Password99");
        // The ciphertext replaces the plaintext: the wipe is forced and not asked.
        QCOMPARE(dialogs_.headings.last(), QString("Encrypt Editor to Editor"));
        // shown records the choices the dialog opened with: wipe checked and locked.
        QVERIFY(dialogs_.shown.back().wipe && !dialogs_.shown.back().wipeEnabled);
        // The forced wipe is not stored as the wipe option.
        QVERIFY(!workbench_.options.wipePlaintext);
        // No answer was scripted after init, so the reported algorithm is 40-bit PC1.
        QCOMPARE(ui_.texts(), std::vector<std::string>{
                                  "Editor encrypted to Editor with the 40-bit PC1 algorithm."});
        QVERIFY(
            editor()->toPlainText().startsWith("Save this file as MESSAGE.QEX\n\nBegin QEXX05\n"));
        QVERIFY(editor()->toPlainText().endsWith("\nEnd QEX"));
        // The editor takes the name the ciphertext asks to be saved as.
        QCOMPARE(form_->editorPage->fileName(), QString("MESSAGE.QEX"));

        ui_.messages.clear();
        // The editor source needs no Open dialog answer.
        choose("DecryptSourceGB", 1);
        click("DecryptOpenBtn");
        QCOMPARE(text("DecryptLabel"), QString("1 file in Editor"));
        QCOMPARE(text("DecryptInfo2"), QString("ASCII format"));
        // Selects the only entry by hand instead of through Select.
        child<QListWidget>("DecryptListBox")->item(0)->setSelected(true);
        choose("DecryptTargetGB", 1);
        ui_.queuePassword("Password99");
        click("DecryptDecryptBtn");
        // The password prompt is captioned with the source's name.
        QCOMPARE(ui_.passwordCaptions, std::vector<std::string>{"Editor"});
        QCOMPARE(editor()->toPlainText(), QString("Meet at noon.\nBring the map."));
        // The editor's file name comes from the decrypted entry.
        QCOMPARE(form_->editorPage->fileName(), QString("message.txt"));
        QCOMPARE(ui_.texts(), std::vector<std::string>{"message.txt decrypted into editor."});
    }

    void clipboardToClipboardAndEditorWipe() {
        QClipboard* clipboard = QGuiApplication::clipboard();
        // CRLF line endings with a trailing break; after the round trip they come back as LF and
        // the trailing break is gone.
        clipboard->setText("top secret\r\nsecond line\r\n");
        encrypt(2, 4);
        QVERIFY(clipboard->text().startsWith("Save this file as MESSAGE.QEX"));
        // Only decrypted plaintext is marked secret on the clipboard.
        QVERIFY(!IsMarkedSecret(clipboard->mimeData()));  // ciphertext is ordinary text
        QCOMPARE(ui_.texts().back(),
                 std::string("Clipboard encrypted to Clipboard with the 40-bit PC1 algorithm."));

        ui_.messages.clear();
        choose("DecryptSourceGB", 2);
        click("DecryptOpenBtn");
        QCOMPARE(text("DecryptLabel"), QString("1 file in Clipboard"));
        click("DecryptSelectBtn");
        choose("DecryptTargetGB", 2);
        ui_.queuePassword("password1");
        click("DecryptDecryptBtn");
        QCOMPARE(clipboard->text(), QString("top secret\nsecond line"));
        QVERIFY(IsMarkedSecret(clipboard->mimeData()));
        QCOMPARE(ui_.texts(), std::vector<std::string>{"message.txt decrypted onto clipboard."});

        // Editor to clipboard with "Wipe Plaintext": asked, and the editor is emptied on OK.
        editor()->setPlainText("plain words");
        form_->editorPage->setFileName("/tmp/words.txt");
        dialogs_.answer = [](EncryptChoices& c) {
            c.wipe = true;
            return true;
        };
        ui_.messages.clear();
        // The editor source to the clipboard target.
        encrypt(1, 4);
        QCOMPARE(ui_.texts().back(), std::string("Wipe plaintext from editor?"));
        QCOMPARE(ui_.messages.back().buttons, Buttons::OkCancel);
        QVERIFY(editor()->toPlainText().isEmpty());
        QVERIFY(form_->editorPage->fileName().isEmpty());
        // The chosen wipe is kept in the options, unlike the forced wipe of editor to editor.
        QVERIFY(workbench_.options.wipePlaintext);
        QVERIFY(clipboard->text().startsWith("Save this file as MESSAGE.QEX"));
    }

    void asciiFileSplitAndOpenedFromTheFirstPiece() {
        const QByteArray data = randomBytes(6000);
        addFiles("split", {{"data.bin", data}});
        // Answers the split question with three pieces.
        ui_.splitPieces.push_back(3);
        encrypt(0, 1, "mail.qex");
        const std::vector<std::string> texts = ui_.texts();
        QVERIFY(contains(texts, "1 file encrypted to mail.qex with the 40-bit PC1 algorithm."));
        const auto question = std::find_if(texts.begin(), texts.end(), [](const std::string& t) {
            return t.starts_with("mail.qex contains ");
        });
        QVERIFY(question != texts.end());
        // The split question gives the size of the container and asks whether to split it.
        QVERIFY(question->ends_with(
            " bytes of data.\rWould you like to split it for e-mail delivery?"));
        QCOMPARE(texts.back(), std::string("mail.qex has been split into 3 files\r"
                                           "with extensions of .P01 through .P03"));
        // Each piece takes .P01 to .P03 in place of .qex.
        QVERIFY(QFile::exists(path("mail.P03")));

        ui_.messages.clear();
        // Opening the first piece reads the whole split container.
        decryptAll("mail.P01", "joined");
        QCOMPARE(text("DecryptInfo2"), QString("ASCII format (split)"));
        QCOMPARE(ui_.texts().back(), std::string("1 file decrypted."));
        QCOMPARE(ReadText(path("joined/data.bin")), data);
    }

    void overwriteQuestion_data() {
        // Reply values are stored as ints so they fit a QList<int> column; expected holds one
        // letter for each of the files a, b and c.
        QTest::addColumn<QList<int>>("answers");  // Reply values, in order
        QTest::addColumn<QString>("expected");    // per file: n(ew) or o(ld)
        QTest::addColumn<int>("questions");
        const int yes = int(Reply::Yes), no = int(Reply::No), all = int(Reply::All),
                  cancel = int(Reply::Cancel);
        QTest::newRow("yes, no, yes") << QList<int>{yes, no, yes} << "non" << 3;
        QTest::newRow("all") << QList<int>{all} << "nnn" << 1;
        // For "no, then all": a is asked and kept, b is asked and All overwrites b and c without
        // asking about c, so two questions give "onn".
        QTest::newRow("no, then all") << QList<int>{no, all} << "onn" << 2;
        // For "yes, then cancel": a is overwritten, Cancel at b stops the run, and c is never
        // reached, so it stays old.
        QTest::newRow("yes, then cancel") << QList<int>{yes, cancel} << "noo" << 2;
    }

    void overwriteQuestion() {
        QFETCH(QList<int>, answers);
        QFETCH(QString, expected);
        QFETCH(int, questions);
        // Each data row gets its own folders, with spaces turned into underscores.
        const QString folder = QString("ow-%1").arg(QTest::currentDataTag()).replace(' ', '_');
        const QStringList names =
            addFiles(folder + "-in", {{"a", "new a"}, {"b", "new b"}, {"c", "new c"}});
        encrypt(0, 0, folder + ".qex");
        QDir(dir_.path()).mkpath(folder);
        // Old files are planted under every entry's name, so each file to decrypt collides.
        for (const QString& name : names) WriteText(path(folder + "/" + name), "old");

        ui_.messages.clear();
        for (int answer : answers) ui_.replies.push_back(Reply(answer));
        decryptAll(folder + ".qex", folder);
        int asked = 0;
        for (const auto& message : ui_.messages) {
            // Only the overwrite questions use these buttons, so other messages are skipped.
            if (message.buttons != Buttons::YesNoCancelAll) continue;
            QCOMPARE(message.text, names[asked].toStdString() + " already exists.  Overwrite?");
            ++asked;
        }
        QCOMPARE(asked, questions);
        for (int i = 0; i < names.size(); ++i) {
            const QByteArray want = expected[i] == 'n' ? ("new " + names[i]).toUtf8() : "old";
            QCOMPARE(ReadText(path(folder + "/" + names[i])), want);
        }
    }

    void refusalsAndErrors() {
        // Before any dialog or output.
        editor()->clear();
        // An empty editor is refused before any dialog.
        encrypt(1, 0, "x.qex");
        QCOMPARE(ui_.texts().back(), std::string("Nothing to encrypt, the editor is empty."));
        encrypt(2, 0, "x.qex");
        QCOMPARE(ui_.texts().back(),
                 std::string("Nothing to encrypt, there is no text on the clipboard."));
        editor()->setPlainText("text");
        dialogs_.answer = [](EncryptChoices& c) {
            c.sign = true;
            return true;
        };
        // Target 2, the self-extracting file, refuses signing.
        encrypt(1, 2, "x.exe");
        QCOMPARE(ui_.texts().back(), std::string("Cannot use public key encryption or digital\r"
                                                 "signatures with Self-Extracting files."));
        workbench_.options.passwordDisabled = true;
        dialogs_.answer = [](EncryptChoices& c) {
            c.sign = false;
            c.encryptWith = 0;
            return true;
        };
        encrypt(1, 0, "x.qex");
        QCOMPARE(ui_.texts().back(),
                 std::string("Password encryption has been disabled in Configure/Trustees."));
        workbench_.options.passwordDisabled = false;
        // None of these refusals reached the save dialog; their queued answers are cleared so
        // later dialogs do not take them.
        QCOMPARE(files_.titles.size(), qsizetype(0));
        files_.answers.clear();
        QVERIFY(!QFile::exists(path("x.qex")) && !QFile::exists(path("x.exe")));

        // Opening something that is no container resets the page.
        WriteText(path("junk.qex"), "just some words\n");
        choose("DecryptSourceGB", 0);
        files_.answers.push_back(path("junk.qex"));
        click("DecryptOpenBtn");
        QCOMPARE(ui_.texts().back(), std::string("junk.qex is not a valid QEX file."));
        QCOMPARE(text("DecryptLabel"), QString("No file selected"));
        QVERIFY(!child<QPushButton>("DecryptCloseBtn")->isEnabled());

        // Two entries cannot go into the editor; a wrong password decrypts nothing.
        addFiles("two", {{"one", "1"}, {"two", "2"}});
        encrypt(0, 0, "two.qex");
        files_.answers.push_back(path("two.qex"));
        click("DecryptOpenBtn");
        click("DecryptSelectBtn");
        // Both entries are selected, so the editor target is refused and the editor keeps its
        // text.
        choose("DecryptTargetGB", 1);
        click("DecryptDecryptBtn");
        QCOMPARE(ui_.texts().back(), std::string("Only 1 file at a time can be decrypted\r"
                                                 "into the editor or clipboard."));
        QCOMPARE(editor()->toPlainText(), QString("text"));
        choose("DecryptTargetGB", 0);
        ui_.directories.push_back(path("two").toStdString());
        // A wrong password decrypts nothing and leaves the container open.
        ui_.queuePassword("wrong password");
        click("DecryptDecryptBtn");
        QCOMPARE(ui_.texts().back(), std::string("Password is incorrect"));
        QVERIFY(child<QPushButton>("DecryptCloseBtn")->isEnabled());
        click("DecryptCloseBtn");
        QCOMPARE(text("DecryptLabel"), QString("No file selected"));
    }

    void cancelDuringARunLeavesNoOutput() {
        addFiles("big", {{"big.bin", randomBytes(200000)}});
        // The recording interaction cancels on the third progress call; the large file makes the
        // run report progress at least that often.
        ui_.cancelAfterProgressCalls = 3;
        encrypt(0, 0, "cancelled.qex");
        QCOMPARE(ui_.texts().back(), std::string("Encryption cancelled"));
        QVERIFY(!workbench_.completed);
        // Neither the container nor any partial file of that name remains.
        QCOMPARE(QDir(dir_.path()).entryList({"cancelled*"}), QStringList{});

        // A fresh interaction drops the cancel count, so the next encryption runs to the end.
        ui_ = RecordingInteraction{};
        encrypt(0, 0, "kept.qex");
        QVERIFY(workbench_.completed);
        QDir(dir_.path()).mkpath("partial");
        ui_.cancelAfterProgressCalls = 3;
        decryptAll("kept.qex", "partial");
        QVERIFY(!workbench_.completed);
        // The cancelled decryption leaves the folder empty.
        QCOMPARE(QDir(path("partial")).entryList(QDir::Files | QDir::Hidden), QStringList{});
    }
};

// A full GUI application is created, since the tests show the form and use the clipboard.
QTEST_MAIN(PagesTest)
#include "pages_test.moc"
