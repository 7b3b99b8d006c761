// The hot key end to end: the workbench runs in this process on a private X server, next to
// a foreign program's text field (foreign_text_window). Keys are pressed through XTEST; the
// workbench's own windows (THotKeyForm, TDecryptForm) are answered as a user would, the
// encryption dialog and the password prompts through the recording fakes.

#include <QApplication>
#include <QClipboard>
#include <QDeadlineTimer>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <memory>

#include "container/gui/decrypt_form.h"
#include "crypto/random.h"
#include "recording_interaction.h"
#include "shell/crypto_pages.h"
#include "shell/file_dialogs.h"
#include "shell/foreign_window.h"
#include "shell/hot_key.h"
#include "shell/hot_key_form.h"
#include "shell/hot_key_service.h"
#include "shell/key_dialogs.h"
#include "shell/keys_controller.h"
#include "shell/main_window.h"
#include "shell/page_dialogs.h"
#include "shell/widgets.h"
#include "shell/workbench.h"
#include "x_test_client.h"
#include "xvfb_display.h"

using namespace sarvel;
using sarvel::testing::RecordingInteraction;
using sarvel::testing::XTestClient;

namespace {

constexpr uint32_t kKeyA = 0x61;
constexpr uint32_t kF1 = 0xffbe;
// Compared verbatim, including the \r, with the error the workbench shows when it finds no
// selection.
const QString kNoSelection =
    "Either you have not selected any text or this\rprogram is using a non-standard edit "
    "control.";

// Every file dialog is cancelled and printer setup declined, so no test can stop on one.
struct NoFileDialogs : FileDialogs {
    QString openFileName(QWidget*, const QString&, const QString&, const QString&) override {
        return {};
    }
    QString saveFileName(QWidget*, const QString&, const QString&, const QString&,
                         const QString&) override {
        return {};
    }
    bool printerSetup(QWidget*, QPrinter&) override { return false; }
};

// The encryption dialog answers OK with the choices it was given.
struct RecordingPageDialogs : PageDialogs {
    QStringList headings;
    // Returns the starting directory with no files picked.
    PickedFiles pickFiles(QWidget*, const QString&, const QString& directory) override {
        return PickedFiles{directory, {}, {}};
    }
    // Records each heading and accepts the choices unchanged; the headings show which operation
    // ran, and an empty list shows that none did.
    bool encryptOptions(QWidget*, const QString& heading, EncryptChoices&) override {
        headings << heading;
        return true;
    }
};

// The key selection finds no key to give.
struct NoKeyDialogs : KeyDialogs {
    QStringList captions;
    // createKey also returns nothing, so no key can be made during a request.
    std::optional<KeyRequest> createKey(QWidget*, const QString&) override { return {}; }
    std::optional<SelectedKey> selectKey(QWidget*, const QString& caption, const std::string&,
                                         const std::string&) override {
        // The caption shows which key was asked for; returning nothing is what makes signing and
        // verifying end with "Unable to open public key."
        captions << caption;
        return {};
    }
    void editTrustees(QWidget*, TrusteeSettings&, const QString&, TTrusteeForm::Save) override {}
};

// Records calls without grabbing anything, so HotKey's mapping from index to virtual key can be
// checked without the X server.
struct RecordingHook : HookLibrary {
    std::vector<uint16_t> installed;  // the virtual key of every SetHook
    int unset = 0;
    bool SetHook(uint32_t, uint32_t, bool, bool, bool, uint16_t key) override {
        installed.push_back(key);
        return true;
    }
    void UnsetHook() override { ++unset; }
};

// The foreign program, driven over its standard input and output.
class ForeignWindow {
  public:
    bool start() {
        process_.start(SARVEL_BIN_DIR "/foreign_text_window", QStringList{});
        // Also waits for the "window" line, so window() is known before any test focuses the field
        // or presses the hot key.
        return process_.waitForStarted(10000) && waitFor("window ", 15000);
    }
    ~ForeignWindow() {
        // Closing stdin gives the helper end of input and it quits; kill is used only if it has
        // not finished within 3 s.
        process_.closeWriteChannel();
        if (!process_.waitForFinished(3000)) process_.kill();
        process_.waitForFinished(3000);
    }
    uint32_t window() const { return window_; }
    QString text() {
        // Drains pending output first, so the latest text line counts.
        read();
        return text_;
    }
    int changes() {
        read();
        return changes_;
    }
    bool set(const QString& text) {
        // The field reports its text back; waiting for that keeps the next command from racing the
        // change.
        return command("set " + text.toUtf8().toHex()) &&
               QTest::qWaitFor([&] { return this->text() == text; });
    }
    bool select(int from, int to) {
        // Waits only for "ok": selecting does not change the text, so no text line follows.
        return command(QByteArray("select ") + QByteArray::number(from) + ' ' +
                       QByteArray::number(to));
    }
    bool focus() { return command("focus"); }

  private:
    bool command(const QByteArray& line) {
        process_.write(line + '\n');
        // The helper answers each command with "ok", so commands never overlap with its work.
        return waitFor("ok", 10000);
    }
    // Reads lines until one starts with prefix.
    bool waitFor(const QByteArray& prefix, int milliseconds) {
        QDeadlineTimer deadline(milliseconds);
        while (!deadline.hasExpired()) {
            if (read(prefix)) return true;
            // qWait runs the event loop, which lets QProcess take in more output.
            QTest::qWait(10);
        }
        return false;
    }
    // Handles every complete line, updating window_, text_ and changes_ even while waiting for
    // another prefix, so no report is lost.
    bool read(const QByteArray& wanted = {}) {
        bool found = false;
        while (process_.canReadLine()) {
            const QByteArray line = process_.readLine().trimmed();
            if (line.startsWith("window ")) window_ = line.mid(7).toUInt();
            if (line.startsWith("text ")) {
                text_ = QString::fromUtf8(QByteArray::fromHex(line.mid(5)));
                // changes_ counts text lines, so a write that restores the same text is still
                // seen.
                ++changes_;
            }
            if (!wanted.isEmpty() && line.startsWith(wanted)) found = true;
        }
        return found;
    }

    QProcess process_;
    uint32_t window_ = 0;
    QString text_;
    int changes_ = 0;
};

}  // namespace

class HotKeyTest : public QObject {
    Q_OBJECT

  private:
    QTemporaryDir dir_;
    Workbench workbench_;
    // A fixed seed makes the workbench's draws the same on every run.
    GeneralRandom random_{20261213};
    RecordingInteraction ui_;
    NoFileDialogs files_;
    RecordingPageDialogs dialogs_;
    std::unique_ptr<TForm1> form_;
    std::unique_ptr<CryptoPages> pages_;
    NoKeyDialogs keyDialogs_;
    KeysController* keys_ = nullptr;  // owned by the form
    QexHookLibrary library_;
    X11ForeignWindows windows_;
    std::unique_ptr<HotKeyService> service_;
    std::unique_ptr<XTestClient> x_;
    // One helper window serves every test; each test sets its text and selection first.
    ForeignWindow foreign_;
    // answerHotKeyForm fills these: how often THotKeyForm appeared, which buttons it showed
    // checked before the clicks, and whether OK held the focus.
    int hotKeyForms_ = 0;
    std::pair<int, int> shownAs_;  // action and source THotKeyForm showed
    bool okFocused_ = false;

    // Acts on the next visible window of type Window, once it shows up.
    template <typename Window>
    void whenShown(std::function<void(Window*)> act) {
        // Polls every 20 ms instead of blocking, so the event loop keeps running the code that
        // opens the window.
        auto* timer = new QTimer(this);
        const QDeadlineTimer deadline(20000);
        connect(timer, &QTimer::timeout, this, [timer, deadline, act] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                auto* window = qobject_cast<Window*>(widget);
                if (window != nullptr && window->isVisible()) {
                    timer->stop();
                    // deleteLater, because the timer is still inside its own timeout handler.
                    timer->deleteLater();
                    act(window);
                    return;
                }
            }
            // After 20 s without a match the timer stops quietly; the test's own wait then fails.
            if (deadline.hasExpired()) {
                timer->stop();
                timer->deleteLater();
            }
        });
        timer->start(20);
    }

    // Answers THotKeyForm with the action and source clicked, then OK (or Cancel).
    void answerHotKeyForm(int action, int source, bool ok = true) {
        whenShown<THotKeyForm>([this, action, source, ok](THotKeyForm* form) {
            ++hotKeyForms_;
            // Read before the clicks, so the choices stored by the previous request can be
            // checked.
            shownAs_ = {CheckedIndex(form->Action), CheckedIndex(form->Source)};
            okFocused_ = form->focusWidget() == form->OKBtn;
            // The radio buttons are found by object name, Action_<n> and Source_<n>, with n the
            // THotKeyForm index.
            form->findChild<QRadioButton*>(QString("Action_%1").arg(action))->click();
            form->findChild<QRadioButton*>(QString("Source_%1").arg(source))->click();
            (ok ? form->OKBtn : form->CancelBtn)->click();
        });
    }

    void pressHotKey() {
        // The press is made only once X reports the field's window as focused, so the request
        // names that window; Ctrl+Alt+A is the key init configures.
        QVERIFY(foreign_.focus());
        QTRY_COMPARE_WITH_TIMEOUT(x_->focused(), foreign_.window(), 20000);
        x_->pressKey(kKeyA, {sarvel::testing::kControlL, sarvel::testing::kAltL});
    }

    // The request is over: flag clear, workbench minimised, the keyboard back in the field.
    void expectRequestOver() {
        // The 20 s limits cover round trips through the X server and the helper process.
        QTRY_VERIFY_WITH_TIMEOUT(!workbench_.hotKeyBusy && form_->isMinimized(), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(x_->focused(), foreign_.window(), 20000);
    }

    // Nothing reaches the field for a while.
    void expectFieldUntouched(const QString& text) {
        // Counts text lines over 700 ms; any write, even one restoring the same text, would raise
        // the count.
        const int before = foreign_.changes();
        QTest::qWait(700);
        QCOMPARE(foreign_.changes(), before);
        QCOMPARE(foreign_.text(), text);
    }

  private slots:
    // The X client and the helper start once for the whole run.
    void initTestCase() {
        x_ = std::make_unique<XTestClient>();
        QVERIFY(x_->ok());
        QVERIFY(foreign_.start());
    }

    // Each test gets a fresh workbench whose profile and trustee folder live in the temporary
    // directory, with fresh forms and recorders.
    void init() {
        workbench_ = Workbench{};
        workbench_.profilePath = dir_.filePath("sarvel.ini").toStdString();
        workbench_.trusteeFolders = {dir_.path().toStdString()};
        workbench_.general = &random_;
        ui_ = RecordingInteraction{};
        dialogs_ = RecordingPageDialogs{};
        hotKeyForms_ = 0;
        form_ = std::make_unique<TForm1>(workbench_, ui_, files_, StartArguments{});
        pages_ = std::make_unique<CryptoPages>(*form_, workbench_, ui_, files_, dialogs_);
        keyDialogs_ = NoKeyDialogs{};
        keys_ = new KeysController(*form_, workbench_, ui_, files_, keyDialogs_);
        workbench_.options.ctrlHotKey = true;
        workbench_.options.altHotKey = true;
        // Index 1 maps to virtual key 65, as indexToVirtualKey shows.
        workbench_.options.hotKeyIndex = 1;  // Ctrl+Alt+A
        // The hot-key options are set before the service is built; the tests press Ctrl+Alt+A
        // without installing the key themselves.
        service_ = std::make_unique<HotKeyService>(*form_, workbench_, ui_, *pages_, library_,
                                                   windows_, keys_);
        QVERIFY(ui_.messages.empty());
        form_->show();
        QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
        // The workbench waits minimised; pressWhileRestoredDoesNothing shows a press is ignored
        // while it is restored.
        form_->showMinimized();
        QVERIFY(form_->isMinimized());
    }

    void cleanup() {
        // The service goes first since it refers to the form and pages; the form goes last and
        // takes keys_ with it, so init can build a new KeysController.
        service_.reset();
        pages_.reset();
        form_.reset();
    }

    void encryptSelectionThenDecryptIt() {
        const QString before = "Dear Bob,\n", secret = "Meet me at noon.", after = "\nAlice";
        QVERIFY(foreign_.set(before + secret + after));
        // Selects exactly the secret, characters 10 to 26 here ("Dear Bob,\n" is 10 long, the
        // secret 16).
        QVERIFY(foreign_.select(before.size(), before.size() + secret.size()));
        // Answers the new-password prompt the encryption raises.
        ui_.queueNewPassword("hot key password");
        answerHotKeyForm(THotKeyForm::Encrypt, THotKeyForm::SelectedText);
        pressHotKey();
        QTRY_VERIFY_WITH_TIMEOUT(foreign_.text() != before + secret + after, 20000);
        expectRequestOver();
        QCOMPARE(hotKeyForms_, 1);
        // Selected text still goes through the clipboard-to-clipboard encryption, as the one
        // recorded heading shows.
        QCOMPARE(dialogs_.headings, QStringList{"Encrypt Clipboard to Clipboard"});
        const QString field = foreign_.text();
        QVERIFY2(
            field.startsWith(before) && field.contains("\nBegin QEXX") && field.endsWith(after),
            qPrintable(field));
        QVERIFY(!field.contains(secret));
        // The clicked action and source become the stored defaults.
        QCOMPARE(workbench_.options.hotKeyAction, int(THotKeyForm::Encrypt));
        QCOMPARE(workbench_.options.hotKeySource, int(THotKeyForm::SelectedText));

        // Decrypt the armour in place: the plaintext shows in the viewer, the field stays.
        QVERIFY(foreign_.select(before.size(), field.size() - after.size()));
        // The hot key acts only while the workbench is minimised, so it is minimised again before
        // the next press.
        form_->showMinimized();
        ui_.queuePassword("hot key password");
        QString shown;
        answerHotKeyForm(THotKeyForm::Decrypt, THotKeyForm::SelectedText);
        // Registered before the press so the viewer is caught as soon as it shows; closing it lets
        // the request end.
        whenShown<TDecryptForm>([&shown](TDecryptForm* viewer) {
            shown = viewer->Memo1->toPlainText();
            viewer->close();
        });
        pressHotKey();
        QTRY_VERIFY_WITH_TIMEOUT(!shown.isEmpty(), 20000);
        expectRequestOver();
        QCOMPARE(shown.trimmed(), secret);
        expectFieldUntouched(field);
    }

    void noSelectionInTheWindow_data() {
        QTest::addColumn<bool>("elsewhere");
        QTest::newRow("nothing selected") << false;
        QTest::newRow("selection held by another program") << true;
    }
    void noSelectionInTheWindow() {
        QFETCH(bool, elsewhere);
        QVERIFY(foreign_.set("some words"));
        // From equal to to makes the helper deselect and give up PRIMARY.
        QVERIFY(foreign_.select(0, 0));
        // In the second row this process owns PRIMARY with other text, which must not be taken as
        // the window's selection.
        if (elsewhere) QGuiApplication::clipboard()->setText("words", QClipboard::Selection);
        answerHotKeyForm(THotKeyForm::Encrypt, THotKeyForm::SelectedText);
        pressHotKey();
        QTRY_VERIFY_WITH_TIMEOUT(!ui_.messages.empty(), 20000);
        expectRequestOver();
        QCOMPARE(QString::fromStdString(ui_.messages[0].text), kNoSelection);
        QCOMPARE(ui_.messages[0].box, Box::Error);
        // No encryption dialog was opened.
        QVERIFY(dialogs_.headings.isEmpty());
        expectFieldUntouched("some words");
    }

    void textOnClipboardLeavesTheWindowAlone() {
        QVERIFY(foreign_.set("keep me"));
        QVERIFY(foreign_.select(0, 4));
        // Sets CLIPBOARD, not PRIMARY, while the field keeps a selection; with ClipboardText as
        // source only the clipboard may change.
        QGuiApplication::clipboard()->setText("clipboard words");
        ui_.queueNewPassword("hot key password");
        answerHotKeyForm(THotKeyForm::Encrypt, THotKeyForm::ClipboardText);
        pressHotKey();
        QTRY_VERIFY_WITH_TIMEOUT(workbench_.completed, 20000);
        expectRequestOver();
        QVERIFY2(QGuiApplication::clipboard()->text().contains("\nBegin QEXX"),
                 qPrintable(QGuiApplication::clipboard()->text()));
        expectFieldUntouched("keep me");
    }

    void cancelStoresTheClicksAndGivesTheFocusBack() {
        QVERIFY(foreign_.set("unchanged"));
        QVERIFY(foreign_.select(0, 9));
        // Defaults that the form must show checked when it opens.
        workbench_.options.hotKeyAction = THotKeyForm::Sign;
        workbench_.options.hotKeySource = THotKeyForm::ClipboardText;
        // Clicks Verify and SelectedText, then Cancel.
        answerHotKeyForm(THotKeyForm::Verify, THotKeyForm::SelectedText, false);
        pressHotKey();
        QTRY_COMPARE_WITH_TIMEOUT(hotKeyForms_, 1, 20000);
        expectRequestOver();
        QCOMPARE(shownAs_, std::make_pair(int(THotKeyForm::Sign), int(THotKeyForm::ClipboardText)));
        QVERIFY(okFocused_);
        // The clicks are stored even though Cancel ended the request, and nothing else happens.
        QCOMPARE(workbench_.options.hotKeyAction, int(THotKeyForm::Verify));
        QCOMPARE(workbench_.options.hotKeySource, int(THotKeyForm::SelectedText));
        QVERIFY(ui_.messages.empty());
        expectFieldUntouched("unchanged");
    }

    void signWithoutAKeyTouchesNothing_data() {
        QTest::addColumn<int>("action");
        QTest::addColumn<QString>("caption");
        QTest::newRow("sign") << int(THotKeyForm::Sign) << "Select your public key for signature";
        QTest::newRow("verify") << int(THotKeyForm::Verify) << "Select signer's public key";
    }
    void signWithoutAKeyTouchesNothing() {
        QFETCH(int, action);
        QFETCH(QString, caption);
        QVERIFY(foreign_.set("to be signed"));
        QVERIFY(foreign_.select(0, 5));
        answerHotKeyForm(action, THotKeyForm::SelectedText);
        pressHotKey();
        QTRY_VERIFY_WITH_TIMEOUT(!ui_.messages.empty(), 20000);
        expectRequestOver();
        // Each action asks for its own key, named by the caption; with none given it reports one
        // error and leaves the field alone.
        QCOMPARE(keyDialogs_.captions, QStringList{caption});
        QCOMPARE(ui_.texts(), std::vector<std::string>{"Unable to open public key."});
        QCOMPARE(ui_.messages[0].box, Box::Error);
        expectFieldUntouched("to be signed");
    }

    void pressWhileRestoredDoesNothing() {
        form_->showNormal();
        QVERIFY(!form_->isMinimized());
        answerHotKeyForm(THotKeyForm::Encrypt, THotKeyForm::ClipboardText);
        pressHotKey();
        // A fixed wait, because success here is that nothing shows.
        QTest::qWait(800);
        QCOMPARE(hotKeyForms_, 0);
        QVERIFY(!workbench_.hotKeyBusy);
    }

    void configurationInstallsAgainAndExitRemovesTheKey() {
        // Ctrl+F1: with Alt a function key switches consoles in the server itself.
        workbench_.options.hotKeyIndex = 27;
        workbench_.options.altHotKey = false;
        // The signal makes the service install the new key; index 27 maps to virtual key 112, F1.
        emit form_->configurationChanged();
        // Registered up front: it must stay unused while Ctrl+Alt+A is pressed, and only Ctrl+F1
        // brings it up.
        answerHotKeyForm(THotKeyForm::Encrypt, THotKeyForm::ClipboardText, false);
        QVERIFY(foreign_.focus());
        QTRY_COMPARE_WITH_TIMEOUT(x_->focused(), foreign_.window(), 20000);
        x_->pressKey(kKeyA, {sarvel::testing::kControlL, sarvel::testing::kAltL});
        QTest::qWait(500);
        QCOMPARE(hotKeyForms_, 0);
        x_->pressKey(kF1, {sarvel::testing::kControlL});
        QTRY_COMPARE_WITH_TIMEOUT(hotKeyForms_, 1, 20000);
        expectRequestOver();

        // After the form closes, another client can grab Ctrl+F1, so the key was released.
        QVERIFY(form_->close());
        QVERIFY(x_->grabKey(kF1, XCB_MOD_MASK_CONTROL));
        x_->ungrabKey(kF1, XCB_MOD_MASK_CONTROL);
    }

    void indexZeroInstallsNothing() {
        workbench_.options.hotKeyIndex = 0;
        // Index 0 maps to no key, so SetHotKey only unsets; indexToVirtualKey shows one unset and
        // nothing installed for it.
        service_->hotKey().SetHotKey();
        answerHotKeyForm(THotKeyForm::Encrypt, THotKeyForm::ClipboardText);
        pressHotKey();
        QTest::qWait(800);
        QCOMPARE(hotKeyForms_, 0);
        // The key is free for others.
        QVERIFY(x_->grabKey(kKeyA, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1));
        x_->ungrabKey(kKeyA, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1);
        QVERIFY(ui_.messages.empty());
    }

    void keyHeldByAnotherProgram() {
        // Releases the workbench's own grab first so the other client can take the key;
        // reinstalling must then fail with one error message.
        service_->hotKey().UnsetHook();
        XTestClient other;
        QVERIFY(other.grabKey(kKeyA, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1));
        service_->hotKey().SetHotKey();
        QCOMPARE(ui_.texts(), std::vector<std::string>{"Error installing hotkey"});
        QCOMPARE(ui_.messages[0].box, Box::Error);
    }

    // Indexes 1 to 26 map to 65..90 (A..Z), 27 to 38 to 112..123 (F1..F12), and anything else,
    // negatives included, to no key.
    void indexToVirtualKey_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("key");
        QTest::newRow("none") << 0 << 0;
        QTest::newRow("A") << 1 << 65;
        QTest::newRow("Z") << 26 << 90;
        QTest::newRow("F1") << 27 << 112;
        QTest::newRow("F12") << 38 << 123;
        QTest::newRow("past F12") << 39 << 0;
        QTest::newRow("negative") << -1 << 0;
    }
    void indexToVirtualKey() {
        QFETCH(int, index);
        QFETCH(int, key);
        RecordingHook hook;
        Options options;
        options.hotKeyIndex = index;
        HotKey hotKey(*form_, options, ui_, hook, HotKeySession::X11);
        hotKey.SetHotKey();
        // In every row SetHotKey unsets exactly once, whether or not it then installs a key.
        QCOMPARE(hook.unset, 1);
        QCOMPARE(hook.installed,
                 key == 0 ? std::vector<uint16_t>{} : std::vector<uint16_t>{uint16_t(key)});
    }

    void waylandExplainsOnce() {
        RecordingHook hook;
        Options options;
        options.hotKeyIndex = 3;
        // With WaylandOnly nothing is installed, and two SetHotKey calls bring up only one
        // information box.
        HotKey hotKey(*form_, options, ui_, hook, HotKeySession::WaylandOnly);
        hotKey.SetHotKey();
        hotKey.SetHotKey();
        QVERIFY(hook.installed.empty());
        QCOMPARE(ui_.messages.size(), size_t(1));
        QCOMPARE(ui_.messages[0].box, Box::Information);
        QVERIFY(
            QString::fromStdString(ui_.messages[0].text).startsWith("The hot key needs an X11"));
    }
};

int main(int argc, char** argv) {
    // Xvfb must be up before QApplication connects to the display.
    sarvel::testing::XvfbDisplay display(96);
    if (!display.ready()) {
        std::fprintf(stderr, "could not start Xvfb on %s\n", display.name().c_str());
        return 1;
    }
    // Forces the xcb platform so Qt talks to the private X server that the grabs and XTEST presses
    // use.
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    HotKeyTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "hot_key_workbench_test.moc"
