// The container's dialogs on their own: the password dialogs and their rules, the split
// dialog, the encryption dialog, the destination directory dialog and the clipboard viewer.

#include <unistd.h>

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>

#include "container/gui/decrypt_form.h"
#include "container/gui/dest_dir_form.h"
#include "container/gui/encrypt_form.h"
#include "container/gui/pw1_form.h"
#include "container/gui/pw2_form.h"
#include "container/gui/qt_interaction.h"
#include "container/gui/split_size_form.h"
#include "recording_interaction.h"
#include "shell/encrypt_controller.h"
#include "shell/options.h"
#include "shell_test_support.h"

using namespace sarvel;
using sarvel::testing::ReadText;
using sarvel::testing::RecordingInteraction;

// Each private slot builds its own dialog and its own RecordingInteraction, drives the widgets
// directly and then checks titles, messages and results, so no state passes from one slot to the
// next.
class ContainerDialogsTest : public QObject {
    Q_OBJECT

  private slots:
    // Each row gives the typed password, its confirmation, the state of the minimum-length box and
    // the single expected error text, where an empty error means the dialog accepts.
    void newPasswordRules_data() {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("confirmation");
        QTest::addColumn<bool>("minimum");
        QTest::addColumn<QString>("error");
        // "short" is under 8 characters and also differs from "shorT", so this row shows that the
        // mismatch message is given ahead of the length message.
        QTest::newRow("mismatch before length")
            << "short"
            << "shorT" << true << "Password mismatch, try again.";
        QTest::newRow("short") << "seven77"
                               << "seven77" << true << "Password is less than 8 characters.";
        QTest::newRow("empty with minimum") << ""
                                            << "" << true << "Password is less than 8 characters.";
        // With the minimum box cleared, an empty password is still refused, but with its own
        // message instead of the length message.
        QTest::newRow("empty without minimum") << ""
                                               << "" << false << "No password entered.";
        QTest::newRow("short allowed") << "abc"
                                       << "abc" << false << "";
    }

    void newPasswordRules() {
        QFETCH(QString, password);
        QFETCH(QString, confirmation);
        QFETCH(bool, minimum);
        QFETCH(QString, error);
        RecordingInteraction ui;
        TPW1Form form(ui);
        QCOMPARE(form.windowTitle(), QString("Encryption Password"));
        form.show();
        form.MinimumCB->setChecked(minimum);
        form.PasswordEdit->setText(password);
        form.ConfirmEdit->setText(confirmation);
        // Clicking OK runs the checks. A refusal is reported through the RecordingInteraction,
        // which is why ui.texts() holds exactly the one error text.
        form.OKBtn->click();
        if (error.isEmpty()) {
            QVERIFY(ui.messages.empty());
            QVERIFY(!form.isVisible());
            // An accepted dialog hides itself and takePassword returns the typed text unchanged.
            QCOMPARE(form.takePassword()->password.view(), password.toStdString());
        } else {
            QCOMPARE(ui.texts(), std::vector<std::string>{error.toStdString()});
            QCOMPARE(ui.messages[0].box, Box::Error);
            QVERIFY(form.isVisible());  // the dialog stays open
            // A refused dialog has nothing to take, so takePassword returns an empty optional.
            QVERIFY(!form.takePassword());
        }
    }

    void newPasswordOptions() {
        RecordingInteraction ui;
        TPW1Form form(ui);
        // All three option boxes start checked.
        for (QCheckBox* box : {form.CaseCB, form.MinimumCB, form.EchoCB}) QVERIFY(box->isChecked());
        QCOMPARE(form.PasswordEdit->maxLength(), 50);
        form.EchoCB->setChecked(false);
        // Clearing the echo box switches the confirmation edit to plain echo, so the typed text is
        // shown.
        QCOMPARE(form.ConfirmEdit->echoMode(), QLineEdit::Normal);
        // Not case sensitive: the flag goes with the password as typed (the key derivation
        // folds it). The edits are emptied once read.
        form.CaseCB->setChecked(false);
        form.show();
        form.PasswordEdit->setText("Mixed Case 1");
        form.ConfirmEdit->setText("Mixed Case 1");
        form.OKBtn->click();
        // The password is taken once. The next check shows that reading it also emptied both
        // edits.
        const std::optional<NewPassword> accepted = form.takePassword();
        QVERIFY(accepted && !accepted->caseSensitive);
        QCOMPARE(accepted->password.view(), std::string_view("Mixed Case 1"));
        QVERIFY(form.PasswordEdit->text().isEmpty() && form.ConfirmEdit->text().isEmpty());
        // The workbench keeps one dialog, so the options stay as the user left them.
        QtInteraction qt;
        // pw1Form hands back the same TPW1Form on every call. The pointer comparison and the
        // still-cleared case box prove that the options survive between uses.
        TPW1Form* kept = qt.pw1Form();
        kept->CaseCB->setChecked(false);
        QCOMPARE(qt.pw1Form(), kept);
        QVERIFY(!qt.pw1Form()->CaseCB->isChecked());
    }

    void containerPassword() {
        TPW2Form form;
        // prepare sets the title to the file name and the case label from the flag. Calling it
        // again updates the label.
        form.prepare("letter.qex", false);
        QCOMPARE(form.windowTitle(), QString("letter.qex"));
        QCOMPARE(form.CaseLabel->text(), QString("Case sensitivity is OFF"));
        form.prepare("letter.qex", true);
        QCOMPARE(form.CaseLabel->text(), QString("Case sensitivity is ON"));
        form.PasswordEdit->setText("open sesame");
        // takePassword returns the text and then overwrites the edit with x characters, as the
        // next check shows.
        QCOMPARE(form.takePassword()->view(), std::string_view("open sesame"));
        QCOMPARE(form.PasswordEdit->text(), QString("xxxxxxxxxxxxxxx"));
        form.show();
        // show() empties the edit, so a reopened prompt never starts with earlier text.
        QVERIFY(form.PasswordEdit->text().isEmpty());
    }

    // Typed text becomes the Windows-1252 bytes the keys are derived from; a character the
    // code page lacks is refused with a message and the dialog stays open.
    void passwordsAreWindows1252() {
        RecordingInteraction ui;
        // The recorder passed here receives the refusal message that this dialog raises.
        TPW2Form form(nullptr, &ui);
        form.prepare("letter.qex", true);
        form.show();
        form.PasswordEdit->setText(QString::fromUtf8("Gr\u00FC\u00DFe caf\u00E9 \u20AC5"));
        // Each character becomes its Windows-1252 byte. For example, ü U+00FC becomes 0xFC, and
        // the euro sign U+20AC becomes 0x80.
        QCOMPARE(form.takePassword()->view(), std::string_view("Gr\xFC\xDF"
                                                               "e caf\xE9 \x80"
                                                               "5"));
        // U+0141 and U+017A have no Windows-1252 code, so OK is refused and the dialog stays
        // visible.
        form.PasswordEdit->setText(QString::fromUtf8("\u0141\u00F3d\u017A"));
        form.OKBtn->click();
        QVERIFY(form.isVisible());
        QCOMPARE(ui.messages.size(), size_t(1));
        QCOMPARE(ui.messages[0].box, Box::Error);
        QVERIFY(ui.messages[0].text.find("no Windows-1252 form") != std::string::npos);

        // TPW1Form applies the same conversion to a new password.
        TPW1Form newForm(ui);
        newForm.show();
        newForm.PasswordEdit->setText(QString::fromUtf8("Gr\u00FC\u00DFe caf\u00E9"));
        newForm.ConfirmEdit->setText(QString::fromUtf8("Gr\u00FC\u00DFe caf\u00E9"));
        newForm.OKBtn->click();
        const std::optional<NewPassword> accepted = newForm.takePassword();
        QVERIFY(accepted);
        QCOMPARE(accepted->password.view(), std::string_view("Gr\xFC\xDF"
                                                             "e caf\xE9"));
    }

    // prepare(n) bounds the spin box to 2..min(n, 99) and resets it to 2. The label shows ceil(n /
    // pieces) times 66. For example, n = 10 with 3 pieces gives 4 x 66 = 264.
    void splitSize() {
        TSplitSize form;
        QCOMPARE(form.windowTitle(), QString("ASCII QEX File"));
        form.prepare(10);
        QCOMPARE(form.SplitEdit->minimum(), 2);
        QCOMPARE(form.SplitEdit->maximum(), 10);
        QCOMPARE(form.pieces(), 2);
        QCOMPARE(form.BytesLabel->text(), QString("330"));  // ceil(10 / 2) x 66
        form.SplitEdit->setValue(3);
        QCOMPARE(form.BytesLabel->text(), QString("264"));  // ceil(10 / 3) x 66
        // With 500 the maximum is capped at 99, and the value returns to 2 even though it was 3.
        form.prepare(500);
        QCOMPARE(form.SplitEdit->maximum(), 99);
        QCOMPARE(form.SplitEdit->value(), 2);
    }

    // ChoicesFromOptions builds the dialog state from the stored options plus a source and target
    // index. StoreChoices writes the dialog's choices back into the options.
    void encryptionDialogAndOptions() {
        Options options;
        options.algorithm = 2;
        options.compress = true;
        options.wipePlaintext = false;
        TEncryptForm form;
        QCOMPARE(form.windowTitle(), QString("Sarvel Encryption"));
        // Editor to editor and clipboard to clipboard force the wipe; other pairs do not.
        for (auto [source, target, forced] : {std::tuple{1, 3, true}, std::tuple{2, 4, true},
                                              std::tuple{1, 4, false}, std::tuple{0, 3, false}}) {
            form.setChoices(ChoicesFromOptions(options, source, target));
            QCOMPARE(form.WipeCB->isChecked(), forced);
            QCOMPARE(form.WipeCB->isEnabled(), !forced);
        }
        form.setChoices(ChoicesFromOptions(options, 1, 3));
        // The algorithm group is found by object name, so renaming that object breaks this lookup.
        QCOMPARE(form.findChild<QGroupBox*>("AlgorithmRG")->title(), QString("Algorithm"));
        QVERIFY(form.CompressCB->isChecked() && !form.HeadersCB->isChecked());
        form.HeadersCB->setChecked(true);
        // Headers, compression and the algorithm are copied back into the options. A wipe that was
        // only forced is not.
        StoreChoices(options, form.choices());
        QVERIFY(options.headers && options.compress);
        QCOMPARE(options.algorithm, 2);
        QVERIFY(!options.wipePlaintext);  // the forced wipe is not stored
        // With source and target both 0 the wipe is not forced, so the user's own check is stored.
        form.setChoices(ChoicesFromOptions(options, 0, 0));
        form.WipeCB->setChecked(true);
        StoreChoices(options, form.choices());
        QVERIFY(options.wipePlaintext);
    }

    void destinationDirectory() {
        QTemporaryDir dir;
        QDir(dir.path()).mkpath("inner");
        TDestDirForm form;
        QCOMPARE(form.windowTitle(), QString("Select Destination Directory"));
        // setDirectory shows the path in DirLabel and lists its subfolders. enter moves into a
        // listed name, or up one level with "..".
        form.setDirectory(dir.path());
        QCOMPARE(form.DirLabel->text(), dir.path());
        QVERIFY(!form.DirectoryListBox1->findItems("inner", Qt::MatchExactly).isEmpty());
        form.enter("inner");
        QCOMPARE(form.directory(), dir.filePath("inner"));
        form.enter("..");
        QCOMPARE(form.directory(), dir.path());
        form.setDirectory(dir.filePath("missing"));  // an unusable directory changes nothing
        QCOMPARE(form.directory(), dir.path());

        // "New folder" makes the folder and goes into it; a name that cannot be one is
        // refused with its reason and changes nothing.
        form.setFolderNameSource([] { return QString("made"); });
        form.NewFolderBtn->click();
        QCOMPARE(form.directory(), dir.filePath("made"));
        QVERIFY(QFileInfo(dir.filePath("made")).isDir());
        form.enter("..");
        // createFolder returns the refusal reason as text. An existing name and names with a slash
        // or equal to ".." are refused, and none of them changes the current directory.
        QCOMPARE(form.createFolder("made"), QString("made already exists."));
        QCOMPARE(form.createFolder("a/b"), QString("\"a/b\" is not a folder name."));
        QCOMPARE(form.createFolder(".."), QString("\"..\" is not a folder name."));
        QCOMPARE(form.directory(), dir.path());
    }

    void clipboardViewer() {
        QTemporaryDir dir;
        QGuiApplication::clipboard()->setText("line one\nline two");
        TDecryptForm form;
        QCOMPARE(form.windowTitle(), QString("Sarvel clipboard decryption"));
        form.Memo1->setPlainText("stale");
        form.show();
        // show() replaces whatever the memo held, here "stale", with the current clipboard text.
        QCOMPARE(form.Memo1->toPlainText(), QString("line one\nline two"));
        QCOMPARE(form.SelectAllItem->shortcut(), QKeySequence("Ctrl+A"));
        QCOMPARE(form.DeleteItem->shortcut(), QKeySequence("Ctrl+Del"));
        const QString target = dir.filePath("message.txt");
        // The save name comes from this lambda instead of a file dialog.
        form.setSaveNameSource([&] { return target; });
        form.SaveAsItem->trigger();
        // The saved file ends with a newline that the memo text did not have.
        QCOMPARE(ReadText(target), QByteArray("line one\nline two\n"));
        // Saving over a file with another hard link says so; the other name keeps the old text.
        const QString other = dir.filePath("other.txt");
        // target gains a second hard link, other.txt. saveTo then writes target so that the other
        // name keeps the old content, and it reports this through separated.
        QVERIFY(::link(QFile::encodeName(target).constData(),
                       QFile::encodeName(other).constData()) == 0);
        form.Memo1->setPlainText("new text");
        bool separated = false;
        QVERIFY(form.saveTo(target, &separated));
        QVERIFY(separated);
        QCOMPARE(ReadText(target), QByteArray("new text\n"));
        QCOMPARE(ReadText(other), QByteArray("line one\nline two\n"));
        // ExitItem hides the form.
        form.ExitItem->trigger();
        QVERIFY(!form.isVisible());
    }
};

QTEST_MAIN(ContainerDialogsTest)
#include "container_dialogs_test.moc"
