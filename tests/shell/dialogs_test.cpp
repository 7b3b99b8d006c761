// The configuration dialog and the Qt side of the Interaction port (progress windows and
// message texts).

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QtTest>

#include "container/gui/gauge.h"
#include "container/gui/password_prompts.h"
#include "container/gui/qt_interaction.h"
#include "crypto/gui/prime_form.h"
#include "recording_interaction.h"
#include "shell/config_form.h"
#include "shell/options.h"
#include "shell/shell_hooks.h"
#include "shell_test_support.h"
#include "wipe/gui/slack_form.h"

using namespace sarvel;
using sarvel::testing::RecordingInteraction;
using sarvel::testing::ScriptedFileDialogs;

namespace {

// The selector records the caption, key ring and ID it is called with and returns the preset
// answer. An empty answer behaves as a cancelled selection.
struct FakeSelector : KeySelector {
    std::optional<KeyChoice> answer;
    std::string caption, ring, id;
    std::optional<KeyChoice> SelectKey(QWidget*, const std::string& c, const std::string& r,
                                       const std::string& i) override {
        caption = c;
        ring = r;
        id = i;
        return answer;
    }
};

}  // namespace

class DialogsTest : public QObject {
    Q_OBJECT

  private slots:
    // TConfigForm edits the Options record and the ShellDirectories passed to it, and asks the
    // ScriptedFileDialogs for browse answers.
    void configurationEditsTheRecord() {
        Options options;
        options.saveOptions = true;
        options.hotKeyIndex = 27;
        options.altHotKey = true;
        options.defaultKeyRing = "/keys/mine.ppk";
        options.defaultKeyId = "+0000ABCD";
        ShellDirectories dirs{"/start", "/keys"};
        RecordingInteraction ui;
        ScriptedFileDialogs dialogs;
        TConfigForm form(options, dirs, dialogs);
        QCOMPARE(form.windowTitle(), QString("Sarvel Configuration"));
        form.show();
        QVERIFY(form.SaveExit->isChecked() && !form.StartDir->isChecked());
        // The stored index 27 must select the entry shown as F1, in a list of 39 entries.
        QCOMPARE(form.HotKey->currentText(), QString("F1"));
        QCOMPARE(form.HotKey->count(), 39);
        QCOMPARE(form.KIDPanel->text(), QString("+0000ABCD"));

        // Select without a key dialog changes nothing.
        QTest::mouseClick(form.SelectBtn, Qt::LeftButton);
        QVERIFY(ui.messages.empty());
        QCOMPARE(form.KRPanel->text(), QString("/keys/mine.ppk"));

        FakeSelector selector;
        form.setKeySelector(&selector);
        selector.answer = KeyChoice{"/keys/other.ppk", "*12345678"};
        // SelectClick passes its caption and the current ring to the selector. An answer fills
        // both the ring and ID panels.
        form.SelectClick();
        QCOMPARE(selector.caption, std::string("Select default public key"));
        QCOMPARE(selector.ring, std::string("/keys/mine.ppk"));
        QCOMPARE(form.KIDPanel->text(), QString("*12345678"));
        // A cancelled selection clears the ring panel. Once the form closes, this also empties the
        // stored default ring.
        selector.answer.reset();
        form.SelectClick();
        QCOMPARE(form.KRPanel->text(), QString());

        dialogs.answers = {"/usr/bin/mutt"};
        // BrowseClick puts the chosen program in the EMail edit and stores that file's folder in
        // dirs.lastDir.
        form.BrowseClick();
        QCOMPARE(dialogs.titles, QStringList{"Select e-mail program"});
        QCOMPARE(form.EMail->text(), QString("/usr/bin/mutt"));
        QCOMPARE(dirs.lastDir, std::string("/usr/bin"));

        form.HKCtrl->setChecked(true);
        form.HotKey->setCurrentIndex(3);
        form.StartDir->setChecked(true);
        form.close();  // no Cancel: every way out stores the controls
        // altHotKey was set before the form opened and survives, next to the newly checked Ctrl.
        QVERIFY(options.ctrlHotKey && options.altHotKey && options.dirStart);
        QCOMPARE(options.hotKeyIndex, 3);
        QCOMPARE(options.emailProgram, std::string("/usr/bin/mutt"));
        QCOMPARE(options.defaultKeyRing, std::string());
    }

    void messageTextBreaksLines() {
        // MessageText turns each carriage return into a newline for display.
        QCOMPARE(MessageText("Cannot use public key encryption or digital\rsignatures"),
                 QString("Cannot use public key encryption or digital\nsignatures"));
        QCOMPARE(BoxIcon(Box::Confirmation), QMessageBox::Question);
    }

    // Every kind of box carries the program's name, keeps its buttons' answers, and opens wide
    // enough that a long line of text is neither wrapped nor cut.
    void messageBoxTitleAndWidth() {
        QtInteraction ui;
        const std::string longLine =
            "Error creating /home/someone/Documents/Reports/quarterly-results-final.txt";
        struct Case {
            Box box;
            Buttons buttons;
            QMessageBox::StandardButton press;
            Reply reply;
        };
        for (const Case& c :
             {Case{Box::Error, Buttons::Ok, QMessageBox::Ok, Reply::Ok},
              Case{Box::Information, Buttons::Ok, QMessageBox::Ok, Reply::Ok},
              Case{Box::Confirmation, Buttons::YesNoCancel, QMessageBox::No, Reply::No}}) {
            QString title;
            QMessageBox::Icon icon = QMessageBox::NoIcon;
            bool fits = false;
            // message() runs a modal box, so the checks are queued on a zero timer to run inside
            // its event loop. The timer reads the active modal widget, measures the label, and
            // clicks the chosen button to end the loop.
            QTimer::singleShot(0, [&] {
                auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                QVERIFY(box != nullptr);
                title = box->windowTitle();
                icon = box->icon();
                auto* label = box->findChild<QLabel*>("qt_msgbox_label");
                QVERIFY(label != nullptr);
                const QFontMetrics metrics(label->font());
                // fits means the label is at least as wide as its text, less than two line
                // spacings high (a single line), and the box is at least as wide as the "Sarvel"
                // title plus 160 pixels.
                fits = label->width() >= metrics.horizontalAdvance(label->text()) &&
                       label->height() < 2 * metrics.lineSpacing() &&
                       box->width() >= metrics.horizontalAdvance("Sarvel") + 160;
                box->button(c.press)->click();
            });
            // The reply must be the one that belongs to the button clicked.
            QCOMPARE(ui.message(Topic::Notice, c.box, longLine, c.buttons), c.reply);
            QCOMPARE(title, QString("Sarvel"));
            QCOMPARE(icon, BoxIcon(c.box));
            QVERIFY(fits);
        }
    }

    // These are the same rules as the dialog's, but checked on NewPasswordError directly, without
    // a window.
    void newPasswordRules_data() {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("confirmation");
        QTest::addColumn<bool>("minimum");
        QTest::addColumn<QString>("error");
        QTest::newRow("mismatch") << "abcdefgh"
                                  << "abcdefgX" << true << "Password mismatch, try again.";
        QTest::newRow("short") << "abc"
                               << "abc" << true << "Password is less than 8 characters.";
        QTest::newRow("empty with minimum") << ""
                                            << "" << true << "Password is less than 8 characters.";
        QTest::newRow("empty") << ""
                               << "" << false << "No password entered.";
        QTest::newRow("short allowed") << "abc"
                                       << "abc" << false << "";
    }
    void newPasswordRules() {
        QFETCH(QString, password);
        QFETCH(QString, confirmation);
        QFETCH(bool, minimum);
        const std::string p = password.toStdString(), c = confirmation.toStdString();
        // QTEST compares the returned text with the row's "error" column, where an empty text
        // means the password is accepted.
        QTEST(QString::fromUtf8(NewPasswordError(p, c, minimum).data(),
                                qsizetype(NewPasswordError(p, c, minimum).size())),
              "error");
    }

    void gaugeProgressAndCancel() {
        QWidget main;
        main.show();
        QtInteraction ui(&main);
        Progress state;
        state.caption = "Encrypting";
        state.line = "/home/u/letter.txt";
        state.current = 40;
        state.overall = 10;
        // The first progress call opens a Tgauge and disables the main window. The gauge shows the
        // line, the current value and the overall percentage.
        QVERIFY(ui.progress(state));
        auto* gauge = qobject_cast<Tgauge*>(ui.progressWindow());
        QVERIFY(gauge && gauge->isVisible());
        QVERIFY(!main.isEnabled());
        QCOMPARE(gauge->FilePanel->text(), QString("/home/u/letter.txt"));
        QCOMPARE(gauge->CurrentMeter->value(), 40);
        QCOMPARE(gauge->AllPercent->text(), QString("10%"));

        // Cancel hides the gauge and re-enables the main window. From then on progress returns
        // false.
        QTest::mouseClick(gauge->CancelBtn, Qt::LeftButton);
        QVERIFY(!ui.progress(state));
        QVERIFY(!gauge->isVisible());
        QVERIFY(main.isEnabled());
        QVERIFY(!ui.progress(state));  // stays cancelled until the run ends
        ui.progressEnd();
        // After progressEnd, the next progress call starts a run that is not cancelled.
        QVERIFY(ui.progress(state));  // a new run starts afresh
        ui.progressEnd();
        QVERIFY(main.isEnabled());
    }

    void primeAndSlackWindows() {
        QtInteraction ui;
        Progress state;
        state.window = ProgressWindow::PrimeSearch;
        state.primeBits = 1024;
        // As the checks below show, the first field of q goes to QFailed and the third to QStatus,
        // while PStatus stays empty.
        state.q = {3, 1, "Working"};
        QVERIFY(ui.progress(state));
        auto* prime = qobject_cast<TPrimeNG*>(ui.progressWindow());
        QVERIFY(prime != nullptr);
        QCOMPARE(prime->windowTitle(), QString("Prime Number Generator"));
        QCOMPARE(prime->PLabelCaption->text(), QString("1024-bit p"));
        QCOMPARE(prime->QFailed->text(), QString("3"));
        QCOMPARE(prime->QStatus->text(), QString("Working"));
        QCOMPARE(prime->PStatus->text(), QString());

        // Changing window to Slack on the same state switches to the slack window and hides the
        // prime window.
        state.window = ProgressWindow::Slack;
        state.caption = "Wiping slack";
        state.line = "/data/a.bin";
        QVERIFY(ui.progress(state));
        auto* slack = qobject_cast<Tslack*>(ui.progressWindow());
        QVERIFY(slack != nullptr && !prime->isVisible());
        QCOMPARE(slack->Panel1->text(), QString("/data/a.bin"));
        // The slack window's BitBtn1 cancels the run just as the gauge's Cancel does.
        QTest::mouseClick(slack->BitBtn1, Qt::LeftButton);
        QVERIFY(!ui.progress(state));
        ui.progressEnd();
    }
};

QTEST_MAIN(DialogsTest)
#include "dialogs_test.moc"
