// The Keys page driven through its controls: rings (New, Open, Default, Close), key creation
// from the table and from a fresh search, export and import through the editor, deletion,
// signing and verifying a disk file, the editor and the clipboard; and the configuration
// dialog's Select and Trustees. Dialogs are answered by scripts; the engines run for real.

#include <QClipboard>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>
#include <deque>
#include <functional>

#include "crypto/random.h"
#include "keys/key_ring.h"
#include "keys/trustee_location.h"
#include "keys/trustee_ring.h"
#include "recording_interaction.h"
#include "shell/config_form.h"
#include "shell/crypto_pages.h"
#include "shell/editor_page.h"
#include "shell/encrypt_page.h"
#include "shell/key_dialogs.h"
#include "shell/keys_controller.h"
#include "shell/keys_page.h"
#include "shell/main_window.h"
#include "shell/page_dialogs.h"
#include "shell/widgets.h"
#include "shell/workbench.h"
#include "shell_test_support.h"

using namespace sarvel;
using sarvel::testing::FindChild;
using sarvel::testing::ReadText;
using sarvel::testing::RecordingInteraction;
using sarvel::testing::ScriptedFileDialogs;
using sarvel::testing::WriteText;

namespace {

// Fifteen characters, above the ten-character minimum, used both to create keys and to unlock them
// for signing.
constexpr const char* kPassword = "correct horse 1";

// Entropy arrives at once; counts how often it was asked for.
struct CountingEntropy : EntropyCollector {
    // The ring test expects a single collection across two key creations.
    int collections = 0;
    void CollectEntropy(std::array<uint8_t, 20>& pool) override {
        ++collections;
        // Changes the first pool byte by the call count, so each collection leaves a different
        // pool.
        pool[0] ^= static_cast<uint8_t>(collections);
    }
};

// Stands in for the key dialogs: answers come from queues and callbacks, and the arguments each
// dialog received are recorded for checks.
struct ScriptedKeyDialogs : KeyDialogs {
    std::deque<std::optional<KeyRequest>> creations;  // empty: Cancel
    // The ring name each Create dialog was opened for, recorded even when it is cancelled.
    QStringList createRings;
    // When unset, every Select dialog returns nothing, as if cancelled.
    std::function<std::optional<SelectedKey>(const QString&, const std::string&,
                                             const std::string&)>
        select;
    QStringList selectCaptions;
    // The trustee dialog: changes the settings and presses OK (calling save) or Cancel.
    std::function<void(TrusteeSettings&, const TTrusteeForm::Save&)> trustees;
    QString trusteeLocation;

    // Each call consumes one queued request, in the order they were queued.
    std::optional<KeyRequest> createKey(QWidget*, const QString& ringName) override {
        createRings << ringName;
        if (creations.empty()) return std::nullopt;
        auto request = creations.front();
        creations.pop_front();
        return request;
    }
    std::optional<SelectedKey> selectKey(QWidget*, const QString& caption, const std::string& ring,
                                         const std::string& label) override {
        selectCaptions << caption;
        return select ? select(caption, ring, label) : std::nullopt;
    }
    // Hands the settings and save straight to the script. Without a script nothing changes and
    // save is never called.
    void editTrustees(QWidget*, TrusteeSettings& settings, const QString& location,
                      TTrusteeForm::Save save) override {
        trusteeLocation = location;
        if (trustees) trustees(settings, save);
    }
};

// File picking returns the proposed directory with no files, and the encryption options are
// accepted unchanged.
struct NoPageDialogs : PageDialogs {
    PickedFiles pickFiles(QWidget*, const QString&, const QString& directory) override {
        return PickedFiles{directory, {}, {}};
    }
    bool encryptOptions(QWidget*, const QString&, EncryptChoices&) override { return true; }
};

// The default expiry of one year from today keeps the key valid when the ring is reopened. Passing
// false for pregenerated makes creation take the fresh prime search.
KeyRequest keyRequest(const std::string& name, bool pregenerated = true,
                      CivilDate expiry = OneYearLater(Today())) {
    KeyRequest request;
    request.form.name = name;
    request.form.expiry = expiry;
    request.form.password.assign(kPassword);
    request.form.confirmation.assign(kPassword);
    // 512 bits keeps the real key generation in every test small.
    request.bits = 512;
    request.pregenerated = pregenerated;
    return request;
}

bool contains(const std::vector<std::string>& texts, const std::string& text) {
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

}  // namespace

class KeysTest : public QObject {
    Q_OBJECT

  private:
    QTemporaryDir dir_;
    Workbench workbench_;
    // One instance, shared through the workbench and the pool, for the whole test object.
    GeneralRandom general_{20261213};
    CountingEntropy entropy_;
    // Rebuilt in init after entropy_ is reset, because the pool holds references to both sources.
    std::unique_ptr<PoolRandom> pool_;
    RecordingInteraction ui_;
    ScriptedFileDialogs files_;
    ScriptedKeyDialogs keyDialogs_;
    NoPageDialogs pageDialogs_;
    std::unique_ptr<TForm1> form_;
    std::unique_ptr<CryptoPages> pages_;
    KeysController* keys_ = nullptr;

    QString path(const QString& name) const { return dir_.filePath(name); }
    template <typename T>
    T* child(const char* name) const {
        return FindChild<T>(form_.get(), name);
    }
    void click(const char* name) { child<QPushButton>(name)->click(); }
    bool enabled(const char* name) const { return child<QPushButton>(name)->isEnabled(); }
    QListWidget* list() const { return form_->keysPage->KeyListBox; }
    QString label() const { return form_->keysPage->KeyLabel->text(); }
    QPlainTextEdit* editor() const { return form_->editorPage->Editor1; }
    // Clears the selection first, so the given rows become the entire selection.
    void selectRows(std::initializer_list<int> rows) {
        list()->clearSelection();
        for (int row : rows) list()->item(row)->setSelected(true);
    }

    // The path is queued before the click, because the New button's file dialog takes its answer
    // from files_.answers.
    void newRing(const QString& name) {
        files_.answers.push_back(path(name));
        click("KeyRingNewBtn");
    }
    void openRing(const QString& name) {
        files_.answers.push_back(path(name));
        click("KeyRingOpenBtn");
    }
    // The request is queued so that the next Create click is accepted with it.
    void createKey(KeyRequest request) {
        keyDialogs_.creations.push_back(std::move(request));
        click("KeyCreateBtn");
    }
    // The button states as one string: Create Close Import Export Delete Sign Verify.
    QString buttonStates() const {
        QString states;
        for (const char* name : {"KeyCreateBtn", "KeyRingCloseBtn", "KeyFromEditorBtn",
                                 "KeyToEditorBtn", "KeyDeleteBtn", "KeySignBtn", "KeyVerifyBtn"}) {
            // One character per button in the listed order: '1' when enabled, '0' when disabled.
            states += enabled(name) ? '1' : '0';
        }
        return states;
    }

  private slots:
    void init() {
        workbench_ = Workbench{};
        // The profile and the trustee folder point into the temporary directory, so policy writes
        // stay inside it.
        workbench_.profilePath = path("sarvel.ini").toStdString();
        workbench_.trusteeFolders = {path("program").toStdString()};
        // The program folder must exist for the trustee policy to be written there.
        QDir(dir_.path()).mkpath("program");
        workbench_.general = &general_;
        // Reset before the pool is built over it, so the collection counts start at zero.
        entropy_ = CountingEntropy{};
        pool_ = std::make_unique<PoolRandom>(general_, entropy_);
        workbench_.pool = pool_.get();
        workbench_.dirs.lastDir = dir_.path().toStdString();
        workbench_.dirs.keyDir = dir_.path().toStdString();
        ui_ = RecordingInteraction{};
        files_ = ScriptedFileDialogs{};
        keyDialogs_ = ScriptedKeyDialogs{};
        // The form is created before the pages and the controller, because both take a reference
        // to it.
        form_ = std::make_unique<TForm1>(workbench_, ui_, files_, StartArguments{});
        pages_ = std::make_unique<CryptoPages>(*form_, workbench_, ui_, files_, pageDialogs_);
        keys_ = new KeysController(*form_, workbench_, ui_, files_, keyDialogs_);
        // Clears the clipboard so text from a previous test cannot reach a clipboard source.
        QGuiApplication::clipboard()->clear();
    }

    void cleanup() {
        // The pages are released before the form they refer to.
        pages_.reset();
        form_.reset();
        // Removes only the files at the top level of the directory. Files inside program/ stay.
        for (const QString& name : QDir(dir_.path()).entryList(QDir::Files)) {
            QFile::remove(path(name));
        }
    }

    void ringButtonsFollowTheRingAndTheSelection() {
        QCOMPARE(label(), QString("No key ring selected"));
        QCOMPARE(buttonStates(), QString("0000000"));

        click("KeyRingNewBtn");  // cancelled
        QCOMPARE(label(), QString("No key ring selected"));
        newRing("a");  // the default extension is added
        // A newly made ring file consists only of this header.
        QCOMPARE(ReadText(path("a.ppk")), QByteArray("QEXKR30"));
        QCOMPARE(label(), QString("0 keys in a.ppk"));
        // Create, Close and Import need only an open ring. The other buttons also need a
        // selection.
        QCOMPARE(buttonStates(), QString("1110000"));

        createKey(keyRequest("Ann Brown"));
        QCOMPARE(keyDialogs_.createRings, QStringList{"a.ppk"});
        QCOMPARE(list()->count(), 1);
        // The first nine characters of a row are the key label used in messages.
        const std::string labelOfAnn = list()->item(0)->text().left(9).toStdString();
        QCOMPARE(ui_.texts().back(), "New key added to key ring.  Key ID = " + labelOfAnn);
        QCOMPARE(label(), QString("1 key in a.ppk"));
        createKey(keyRequest("bob ADAMS"));
        QCOMPARE(label(), QString("2 keys in a.ppk"));
        // The row order is not the creation order: Bob's key, added second, is listed first.
        QVERIFY(list()->item(0)->text().endsWith(" bob ADAMS"));
        QCOMPARE(entropy_.collections, 1);  // the entropy dialog once per run

        selectRows({0, 1});
        // Export and Delete accept several rows. Sign and Verify need exactly one, as the next
        // pattern shows.
        QCOMPARE(buttonStates(), QString("1111100"));
        selectRows({1});
        QCOMPARE(buttonStates(), QString("1111111"));
        click("KeyRingCloseBtn");
        QCOMPARE(label(), QString("No key ring selected"));
        QCOMPARE(list()->count(), 0);
        QCOMPARE(buttonStates(), QString("0000000"));
    }

    void newRingAsksBeforeReplacingTheCompletedName() {
        newRing("kept.ppk");
        createKey(keyRequest("Ann Brown"));
        const QByteArray ring = ReadText(path("kept.ppk"));
        click("KeyRingCloseBtn");
        ui_ = RecordingInteraction{};
        // Refusing the replacement leaves the existing ring's bytes untouched and opens no ring.
        ui_.replies.push_back(Reply::No);
        newRing("kept");  // the dialog asked about "kept", not "kept.ppk"
        QCOMPARE(ui_.texts(),
                 std::vector<std::string>{"kept.ppk already exists.\rDo you want to replace it?"});
        QCOMPARE(ReadText(path("kept.ppk")), ring);
        QCOMPARE(label(), QString("No key ring selected"));
        ui_.replies.push_back(Reply::Yes);
        newRing("kept");
        // Accepting replaces the ring with an empty one and opens it.
        QCOMPARE(ReadText(path("kept.ppk")), QByteArray("QEXKR30"));
        QCOMPARE(label(), QString("0 keys in kept.ppk"));
    }

    void freshSearchShowsThePrimeWindowAndCancelLeavesTheRing() {
        newRing("fresh.ppk");
        // The recorder cancels at the third progress call, during the prime search, so the ring
        // file stays empty.
        ui_.cancelAfterProgressCalls = 3;
        createKey(keyRequest("Carl Brown", false));
        QVERIFY(!ui_.progressLog.empty());
        QCOMPARE(ui_.progressLog.front().window, ProgressWindow::PrimeSearch);
        QCOMPARE(ReadText(path("fresh.ppk")), QByteArray("QEXKR30"));
        QCOMPARE(list()->count(), 0);

        ui_ = RecordingInteraction{};
        createKey(keyRequest("Carl Brown", false));
        QCOMPARE(list()->count(), 1);
        // Counts the logged progress entries of one window kind.
        const auto windows = [this](ProgressWindow kind) {
            return std::count_if(ui_.progressLog.begin(), ui_.progressLog.end(),
                                 [kind](const Progress& p) { return p.window == kind; });
        };
        QVERIFY(windows(ProgressWindow::PrimeSearch) > 0);
        QVERIFY(windows(ProgressWindow::Exponentiation) > 0);
        // Read back from disk. KeyRecordProblem reporting nothing means the stored record passes
        // its checks.
        const auto ring = ReadKeyRing(path("fresh.ppk").toStdString());
        QCOMPARE(ring.records.size(), size_t{1});
        QVERIFY(!KeyRecordProblem(ring.records[0]));
    }

    void openListsWarnsAboutExpiredKeysAndRefusesOtherFiles() {
        newRing("old.ppk");
        // An expiry in 2001 is already past, so opening the ring must warn about this key.
        createKey(keyRequest("Ann Brown", true, CivilDate{2001, 5, 6}));
        createKey(keyRequest("Dan Brown"));
        click("KeyRingCloseBtn");
        // A partial record after the last full one is ignored.
        QFile ring(path("old.ppk"));
        QVERIFY(ring.open(QIODevice::Append));
        // The file now ends with 100 stray bytes after the two full records, yet only two rows
        // appear.
        ring.write(QByteArray(100, 'j'));
        ring.close();

        ui_ = RecordingInteraction{};
        openRing("old.ppk");
        QCOMPARE(list()->count(), 2);
        QCOMPARE(label(), QString("2 keys in old.ppk"));
        QCOMPARE(ui_.texts(), std::vector<std::string>{"old.ppk contains 1 expired key."});
        QCOMPARE(ui_.messages[0].box, Box::Warning);

        // A text file whose start differs from the ring header is refused.
        QVERIFY(WriteText(path("notes.ppk"), "QEXKR31 not a ring"));
        ui_ = RecordingInteraction{};
        openRing("notes.ppk");
        QCOMPARE(ui_.texts(), std::vector<std::string>{"Unrecognized format in " +
                                                       path("notes.ppk").toStdString()});
        QCOMPARE(label(), QString("No key ring selected"));
        // The refused open leaves no ring, so every button is disabled.
        QCOMPARE(buttonStates(), QString("0000000"));
    }

    void exportedKeysImportIntoAnotherRingByteForByte() {
        newRing("mine.ppk");
        createKey(keyRequest("Ann Brown"));
        createKey(keyRequest("bob ADAMS"));
        // Existing text shows that the export is appended after a blank line, that the cursor
        // returns to the start and that the document is marked modified.
        editor()->setPlainText("Dear Carl,");
        selectRows({0, 1});
        click("KeyToEditorBtn");
        QCOMPARE(ui_.texts().back(), std::string("2 keys copied to editor."));
        QCOMPARE(form_->PageControl1->currentWidget(), static_cast<QWidget*>(form_->editorPage));
        QVERIFY(editor()->toPlainText().startsWith("Dear Carl,\n\nBegin QexKey30 "));
        QVERIFY(editor()->document()->isModified());
        QCOMPARE(editor()->textCursor().position(), 0);

        newRing("theirs.ppk");
        ui_ = RecordingInteraction{};
        // Import reads every key block in the editor. The new file equals mine.ppk byte for byte,
        // so export and import keep both the records and their order.
        click("KeyFromEditorBtn");
        QVERIFY(contains(ui_.texts(), "2 keys added to key ring."));
        QCOMPARE(label(), QString("2 keys in theirs.ppk"));
        QCOMPARE(ReadText(path("theirs.ppk")), ReadText(path("mine.ppk")));
    }

    void deleteRemovesTheChosenOfTwoEqualKeys() {
        newRing("one.ppk");
        createKey(keyRequest("Ann Brown"));
        selectRows({0});
        click("KeyToEditorBtn");
        const QString block = editor()->toPlainText();
        // The same block twice. Import keeps duplicates, and the two rows show identical text.
        editor()->setPlainText(block + "\n" + block);
        newRing("twice.ppk");
        click("KeyFromEditorBtn");
        QCOMPARE(list()->count(), 2);
        QCOMPARE(list()->item(0)->text(), list()->item(1)->text());

        selectRows({1});
        ui_ = RecordingInteraction{};
        // Cancel on the confirmation keeps both keys.
        ui_.replies.push_back(Reply::Cancel);
        click("KeyDeleteBtn");
        QCOMPARE(list()->count(), 2);
        ui_.replies.push_back(Reply::Ok);
        selectRows({1});
        click("KeyDeleteBtn");
        QCOMPARE(ui_.texts(), (std::vector<std::string>{"1 key selected.  Delete from key ring?",
                                                        "1 key selected.  Delete from key ring?"}));
        QCOMPARE(ui_.messages[0].box, Box::Confirmation);
        QCOMPARE(ui_.messages[0].buttons, Buttons::OkCancel);
        QCOMPARE(label(), QString("1 key in twice.ppk"));
        // The remaining file equals one.ppk, so exactly one copy was removed and the other kept
        // intact.
        QCOMPARE(ReadText(path("twice.ppk")), ReadText(path("one.ppk")));

        selectRows({0});
        ui_.replies.push_back(Reply::Ok);
        click("KeyDeleteBtn");
        // Deleting the last key leaves only the ring header.
        QCOMPARE(ReadText(path("twice.ppk")), QByteArray("QEXKR30"));
        QCOMPARE(label(), QString("0 keys in twice.ppk"));
    }

    void signAndVerifyEverySource_data() {
        // The source is the index of the Signature radio group: 0 disk file, 1 editor, 2
        // clipboard.
        QTest::addColumn<int>("source");
        QTest::newRow("disk file") << 0;
        QTest::newRow("editor") << 1;
        QTest::newRow("clipboard") << 2;
    }
    void signAndVerifyEverySource() {
        QFETCH(int, source);
        newRing("sign.ppk");
        createKey(keyRequest("Ann Brown"));
        createKey(keyRequest("bob ADAMS"));
        selectRows({1});  // Ann
        SetCheckedIndex(form_->keysPage->Signature, source);
        const QString text = "Pay Carl 10 pounds.\n\nAnn";
        QVERIFY(WriteText(path("order.txt"), text.toUtf8()));
        editor()->setPlainText(text);
        QGuiApplication::clipboard()->setText(text);

        ui_ = RecordingInteraction{};
        // Answers the password prompt raised by Sign.
        ui_.queuePassword(kPassword);
        // A disk source asks for the file to sign and then for the signature path. "order" is
        // given without an extension and the signature is saved as order.sig.
        if (source == 0) files_.answers = {path("order.txt"), path("order")};
        click("KeySignBtn");
        // completed is set only by a successful signature. The wrong-password test shows it stays
        // false.
        QVERIFY(workbench_.completed);
        if (source == 0) {
            QCOMPARE(files_.titles.mid(files_.titles.size() - 2),
                     (QStringList{"Select a file to sign", "Create a SIG file to save signature"}));
            QCOMPARE(ui_.texts().back(),
                     std::string("Signature for order.txt has been saved in order.sig."));
            QVERIFY(ReadText(path("order.sig")).startsWith("-----Begin QexSig30 "));
        } else {
            const std::string name = source == 1 ? "Editor" : "Clipboard";
            QCOMPARE(ui_.texts().back(), "The " + name + " has been signed.");
            const QString signedText =
                source == 1 ? editor()->toPlainText() : QGuiApplication::clipboard()->text();
            QVERIFY(signedText.startsWith("-----Begin Sarvel Signed Message-----\n\nPay Carl"));
            QVERIFY(signedText.endsWith("-----End Sarvel Signature-----"));
        }

        // Verify the untouched document, then a tampered one, each with the signer's key.
        const auto verify = [&](bool tamper) {
            if (tamper) {
                const auto change = [](QString s) { return s.replace("Carl 10", "Carl 90"); };
                if (source == 0) WriteText(path("order.txt"), change(text).toUtf8());
                if (source == 1) editor()->setPlainText(change(editor()->toPlainText()));
                if (source == 2) {
                    QGuiApplication::clipboard()->setText(
                        change(QGuiApplication::clipboard()->text()));
                }
            }
            ui_ = RecordingInteraction{};
            if (source == 0) files_.answers = {path("order.sig"), path("order.txt")};
            click("KeyVerifyBtn");
            return ui_.texts().back();
        };
        QCOMPARE(verify(false), std::string("VERIFIED: Signature is authentic."));
        QCOMPARE(verify(true), std::string("ERROR: Signature is invalid."));
        // An invalid signature is reported in an error box.
        QCOMPARE(ui_.messages.back().box, Box::Error);

        // Bob's key is not the signer's.
        selectRows({0});
        ui_ = RecordingInteraction{};
        if (source == 0) files_.answers = {path("order.sig"), path("order.txt")};
        click("KeyVerifyBtn");
        QVERIFY(QString::fromStdString(ui_.texts().back())
                    .startsWith("Public key mismatch.  Document\rwas signed with key: "));
    }

    void signingWithAWrongPasswordWritesNothing() {
        newRing("sign.ppk");
        createKey(keyRequest("Ann Brown"));
        selectRows({0});
        SetCheckedIndex(form_->keysPage->Signature, 0);
        QVERIFY(WriteText(path("doc.txt"), "text"));
        ui_ = RecordingInteraction{};
        ui_.queuePassword("wrong password");
        files_.answers = {path("doc.txt"), path("doc.sig")};
        click("KeySignBtn");
        QCOMPARE(ui_.texts().back(), std::string("Public key password is incorrect."));
        // Both answers are still queued, which shows the password is checked before any file
        // dialog opens.
        QVERIFY(files_.answers.size() == 2);  // the file dialogs come after the password
        QVERIFY(!QFile::exists(path("doc.sig")));
        // The failed signature does not mark the work as completed.
        QVERIFY(!workbench_.completed);
    }

    void defaultOpensTheDefaultRingAndSelectsTheDefaultKey() {
        // With no default ring or key configured, Default only reports how to set one.
        click("KeyRingDefaultBtn");
        QCOMPARE(ui_.texts(), std::vector<std::string>{"You must specify a default key with "
                                                       "the\rConfigure button on the Main page."});
        QCOMPARE(ui_.messages[0].box, Box::Information);

        newRing("default.ppk");
        createKey(keyRequest("Ann Brown"));
        createKey(keyRequest("bob ADAMS"));
        // Row 1 holds Ann's key, whose label becomes the configured default.
        const std::string ann = list()->item(1)->text().left(9).toStdString();
        click("KeyRingCloseBtn");
        // The options are set directly, without going through the configuration dialog.
        workbench_.options.defaultKeyRing = path("default.ppk").toStdString();
        workbench_.options.defaultKeyId = ann;
        ui_ = RecordingInteraction{};
        click("KeyRingDefaultBtn");
        QVERIFY(ui_.messages.empty());
        QCOMPARE(label(), QString("2 keys in default.ppk"));
        QCOMPARE(list()->selectedItems().size(), 1);
        // The default key's row is the only one selected, so every button is enabled.
        QCOMPARE(list()->currentRow(), 1);
        QCOMPARE(buttonStates(), QString("1111111"));

        // A label that matches no record brings a warning, but the ring stays open with its rows.
        workbench_.options.defaultKeyId = "-00000000";
        click("KeyRingDefaultBtn");
        QCOMPARE(ui_.texts(), std::vector<std::string>{"Default key -00000000 not found."});
        QCOMPARE(ui_.messages[0].box, Box::Warning);
        QCOMPARE(list()->count(), 2);
    }

    void configurationSelectSetsTheDefaultKey() {
        newRing("cfg.ppk");
        createKey(keyRequest("Ann Brown"));
        workbench_.options.defaultKeyRing = "/old/ring.ppk";
        workbench_.options.defaultKeyId = "-0000ABCD";
        TConfigForm config(workbench_.options, workbench_.dirs, files_, form_.get());
        // With the controller as selector, Select opens keyDialogs_.selectKey.
        config.setKeySelector(keys_);
        config.fillFromOptions();
        // Returns a key only when the preset equals the configured ring and label, so this also
        // checks that Select passes the current values.
        keyDialogs_.select = [&](const QString&, const std::string& ring,
                                 const std::string& label) -> std::optional<SelectedKey> {
            if (ring != "/old/ring.ppk" || label != "-0000ABCD") return std::nullopt;
            SelectedKey key;
            key.ring = path("cfg.ppk").toStdString();
            key.label = list()->item(0)->text().left(9).toStdString();
            return key;
        };
        config.SelectClick();
        QCOMPARE(keyDialogs_.selectCaptions, QStringList{"Select default public key"});
        QCOMPARE(config.KRPanel->text(), path("cfg.ppk"));
        QCOMPARE(config.KIDPanel->text(), list()->item(0)->text().left(9));
        config.SelectClick();  // preset now differs: the scripted dialog picks nothing
        QVERIFY(config.KRPanel->text().isEmpty());
        QVERIFY(config.KIDPanel->text().isEmpty());

        // Signing and verifying a container start from the default key.
        keys_->SelectKeyDialog(false);
        keys_->SelectKeyDialog(true);
        QCOMPARE(
            keyDialogs_.selectCaptions.mid(2),
            (QStringList{"Select your public key for signature", "Select signer's public key"}));
    }

    void trusteeDialogWritesThePolicyTheEnginesFollow() {
        TConfigForm config(workbench_.options, workbench_.dirs, files_, form_.get());
        config.setTrusteeEditor(keys_);
        // Acts like the trustee form: change the values, write them through save and restore them
        // if the write fails.
        keyDialogs_.trustees = [](TrusteeSettings& settings, const TTrusteeForm::Save& save) {
            QCOMPARE(settings.threshold, 0);
            const TrusteeSettings before = settings;
            settings.threshold = 2;
            settings.passwordEncryptionDisabled = true;
            if (!save(settings)) settings = before;
        };
        config.TrusteesClick();
        // No trustee ring exists yet, so the location text reports it missing.
        QVERIFY(keyDialogs_.trusteeLocation.contains("trustee.ppk (missing)"));
        QCOMPARE(workbench_.options.trusteeThreshold, uint8_t{2});
        QVERIFY(workbench_.options.passwordDisabled);
        // The policy is read back from the trustee folders and found in program/sarvel3.cfg.
        const auto found = FindTrusteePolicy(workbench_.trusteeFolders);
        QCOMPARE(found.path, path("program/sarvel3.cfg").toStdString());
        QCOMPARE(found.policy.threshold, uint8_t{2});
        QVERIFY(found.policy.passwordEncryptionDisabled);

        // The Encrypt page refuses a password; the trustee ring must hold enough trustees.
        editor()->setPlainText("secret");
        // Index 1 in both groups selects the editor, which stays unchanged when the password
        // encryption is refused.
        SetCheckedIndex(form_->encryptPage->EncryptSourceGB, 1);
        SetCheckedIndex(form_->encryptPage->EncryptTargetGB, 1);
        ui_ = RecordingInteraction{};
        click("EncryptEncryptBtn");
        QVERIFY(
            contains(ui_.texts(), "Password encryption has been disabled in Configure/Trustees."));
        QCOMPARE(editor()->toPlainText(), QString("secret"));

        const std::string folder = TrusteeRingFolder(workbench_.trusteeFolders);
        // The New dialog's answer: a ring in the trustee folder.
        files_.answers.push_back(path("program/trustee.ppk"));
        click("KeyRingNewBtn");
        createKey(keyRequest("Trustee One"));
        ui_ = RecordingInteraction{};
        // One trustee against a threshold of 2 fails with this message.
        QVERIFY(!LoadTrusteeRing(folder, workbench_.options.trusteeThreshold, ui_));
        QCOMPARE(ui_.texts().back(),
                 std::string("Trustee threshold value exceeds number of trustees."));
        createKey(keyRequest("Trustee Two"));
        // The second trustee meets the threshold, so both keys load.
        QCOMPARE(LoadTrusteeRing(folder, workbench_.options.trusteeThreshold, ui_)->size(),
                 size_t{2});

        // A policy that cannot be written keeps the old values.
        workbench_.trusteeFolders = {path("no-such/deeper/sarvel").toStdString()};
        ui_ = RecordingInteraction{};
        keyDialogs_.trustees = [](TrusteeSettings& settings, const TTrusteeForm::Save& save) {
            const TrusteeSettings before = settings;
            settings.threshold = 5;
            if (!save(settings)) settings = before;
        };
        config.TrusteesClick();
        // The failed write leaves the threshold at 2, and the message asks for administrator
        // rights.
        QCOMPARE(workbench_.options.trusteeThreshold, uint8_t{2});
        QVERIFY(QString::fromStdString(ui_.texts().back())
                    .startsWith("Changing the trustee policy needs administrator rights:\r"));
    }
};

QTEST_MAIN(KeysTest)
#include "keys_test.moc"
