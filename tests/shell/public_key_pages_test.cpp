// Public keys, trustees and signatures on the Encrypt and Decrypt pages: the recipient dialog,
// the private-key dialog with its trustee loop, the signing key and the signature question.
// The key windows are driven through their own controls by scripts picked by the window's
// name; the engines run for real, and every container also goes through the sarvel program.

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>
#include <deque>
#include <functional>
#include <map>

#include "../keys/test_random.h"
#include "crypto/random.h"
#include "keys/gui/pub_key_select.h"
#include "keys/gui/pw3_form.h"
#include "keys/gui/recipients_form.h"
#include "keys/key_creation.h"
#include "keys/key_ring.h"
#include "keys/trustee_policy.h"
#include "recording_interaction.h"
#include "shell/crypto_pages.h"
#include "shell/editor_page.h"
#include "shell/main_window.h"
#include "shell/widgets.h"
#include "shell/workbench.h"
#include "shell_test_support.h"

using namespace sarvel;
using sarvel::testing::FindChild;
using sarvel::testing::ReadText;
using sarvel::testing::RecordingInteraction;
using sarvel::testing::ScriptedFileDialogs;
using sarvel::testing::ScriptedPageDialogs;
using sarvel::testing::WriteText;

namespace {

// Keys of three sizes, and three trustees.
struct TestKey {
    // Key size in bits, copied into the key request.
    int bits;
    // Given to the scripted random source as four bytes, lowest first: 0x0A0B0C01 goes in as 0x01,
    // 0x0C, 0x0B, 0x0A. privateKeyDialogChecks builds recipient blocks from this id and expects
    // the matching label in the dialog.
    uint32_t id;
    // The text that the dialogs' lines start with; the scripts find their rows by matching this as
    // a prefix.
    const char* label;
    const char* password;
};
// One key of each size in the main ring; kKeys[0] is made the default key in init.
constexpr TestKey kKeys[] = {{512, 0x0A0B0C01, "-0A0B0C01", "alpha password"},
                             {1024, 0x0A0B0C02, "+0A0B0C02", "bravo password"},
                             {1536, 0x0A0B0C03, "*0A0B0C03", "charlie password"}};
// The trustee ring's keys, all 512 bits, with their own passwords.
constexpr TestKey kTrustees[] = {{512, 0x7000000A, "-7000000A", "trustee pass 0"},
                                 {512, 0x7000000B, "-7000000B", "trustee pass 1"},
                                 {512, 0x7000000C, "-7000000C", "trustee pass 2"}};

// Builds a key with a scripted random source and adds it to the ring file. Every key expires on
// 2099-12-31 unless told otherwise, which recipientDialogRules relies on when it checks against
// 2100-01-01. A failure stops the whole run with qFatal, since every test needs these rings.
void makeKey(const std::string& ring, const TestKey& key, CivilDate expiry = {2099, 12, 31}) {
    std::deque<uint8_t> idBytes{static_cast<uint8_t>(key.id), static_cast<uint8_t>(key.id >> 8),
                                static_cast<uint8_t>(key.id >> 16),
                                static_cast<uint8_t>(key.id >> 24)};
    sarvel::testing::ScriptedRandom random(idBytes);
    RecordingInteraction ui;
    KeyRequest request;
    request.bits = key.bits;
    request.pregenerated = true;
    request.form.expiry = expiry;
    request.form.name = std::string("Owner ") + key.label;
    request.form.password.assign(key.password);
    request.form.confirmation.assign(key.password);
    if (!CreateKey(ring, request, random, ui)) qFatal("key %s not made", key.label);
}

// The last message shown; empty when there was none.
std::string last(const RecordingInteraction& ui) {
    return ui.messages.empty() ? std::string() : ui.messages.back().text;
}

// The contents differ on every run; each test compares the output with the same array it wrote, so
// the random values never matter.
QByteArray randomBytes(int size) {
    QByteArray bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(QRandomGenerator::global()->bounded(256));
    return bytes;
}

// Modal windows answered by scripts chosen by the window's object name; every window shown
// is logged as "name: caption".
struct ModalScript {
    // A queue of steps for each window object name, used front first; a window shown more times
    // than its queue has steps counts as unexpected.
    std::map<QString, std::deque<std::function<void(QDialog&)>>> steps;
    QStringList shown;
    // Names of windows shown when their queue was empty; cleanup fails the test unless this is
    // empty.
    QStringList unexpected;

    void add(const QString& name, std::function<void(QDialog&)> step) {
        steps[name].push_back(std::move(step));
    }
    // Logs the window, runs its next step and returns the result the step left. A window with no
    // step is rejected at once.
    int run(QDialog& dialog) {
        shown << dialog.objectName() + ": " + dialog.windowTitle();
        auto& queue = steps[dialog.objectName()];
        if (queue.empty()) {
            unexpected << dialog.objectName();
            return QDialog::Rejected;
        }
        // The step is taken off the queue before it runs, so a step that queues more steps for the
        // same window adds them after the remaining ones instead of meeting itself.
        auto step = std::move(queue.front());
        queue.pop_front();
        // Starts from Rejected, so a step that presses no accepting button reads as a cancel.
        dialog.setResult(QDialog::Rejected);
        step(dialog);
        return dialog.result();
    }
};

// TPW3Form: picks the key block and the own key by label, types the password, presses the
// group's Decrypt.
std::function<void(QDialog&)> privateKey(bool trustee, const QString& block, const QString& own,
                                         const QString& password) {
    // Prefix matching is used because the lines hold more than the label, such as the
    // "(decrypted)" mark a trustee line gets. The Decrypt button pressed is the one of the group
    // chosen by trustee.
    return [=](QDialog& dialog) {
        auto& form = static_cast<TPW3Form&>(dialog);
        QComboBox* ids = trustee ? form.TrustIDCB : form.KeyIDCB;
        ids->setCurrentIndex(ids->findText(block, Qt::MatchStartsWith));
        form.PubKeyCB->setCurrentIndex(form.PubKeyCB->findText(own, Qt::MatchStartsWith));
        form.PasswordEdit->setText(password);
        (trustee ? form.TrusteeDecryptBtn : form.RecipientDecryptBtn)->click();
    };
}

// TPubKeySelect: the line of the label, then OK.
std::function<void(QDialog&)> pickKey(const QString& label, QStringList* captions = nullptr) {
    // When captions is given it records the title and the line selected before the pick, which
    // shows the tests which key the window preselected.
    return [=](QDialog& dialog) {
        auto& form = static_cast<TPubKeySelect&>(dialog);
        if (captions) *captions << form.windowTitle() + " | " + form.KeyRingCB->currentText();
        form.KeyRingCB->setCurrentIndex(form.KeyRingCB->findText(label, Qt::MatchStartsWith));
        form.OKBtn->click();
    };
}

// TRecipients: lists the ring through "Key Ring" (the file dialog answers ring), adds the keys
// of the labels, presses OK.
std::function<void(QDialog&)> recipients(ScriptedFileDialogs& files, const QString& ring,
                                         const QStringList& labels,
                                         QStringList* trusteeLines = nullptr) {
    // files is held by reference and must outlive the script. The ring path is queued before "Key
    // Ring" is pressed, so the file dialog that button opens takes it. Before each Add the
    // selection is cleared and only rows starting with that label are selected, so each Add puts
    // in one label's key.
    return [&files, ring, labels, trusteeLines](QDialog& dialog) {
        auto& form = static_cast<TRecipients&>(dialog);
        if (trusteeLines) *trusteeLines << form.TrusteeLabel->text();
        files.answers.push_back(ring);
        form.KeyRingBtn->click();
        for (const QString& label : labels) {
            form.KeyRingLB->clearSelection();
            for (int row = 0; row < form.KeyRingLB->count(); ++row) {
                if (form.KeyRingLB->item(row)->text().startsWith(label))
                    form.KeyRingLB->item(row)->setSelected(true);
            }
            form.AddBtn->click();
        }
        form.OKBtn->click();
    };
}

}  // namespace

class PublicKeyPagesTest : public QObject {
    Q_OBJECT

  private:
    QTemporaryDir dir_;                    // the key rings and the trustee ring
    std::unique_ptr<QTemporaryDir> work_;  // a fresh folder for every test
    // Rebuilt in init before the form is made, so no option set by one test, such as a trustee
    // threshold, reaches the next.
    Workbench workbench_;
    // Fixed seed, given to the workbench as its general random source.
    GeneralRandom general_{20261213};
    sarvel::testing::CountingRandom pool_;
    RecordingInteraction ui_;
    ScriptedFileDialogs files_;
    ScriptedPageDialogs dialogs_;
    // Shared by both pages through the ModalRun set in init, so every dialog either page opens
    // goes through its scripts.
    ModalScript modal_;
    std::unique_ptr<TForm1> form_;
    // Built on *form_, and cleanup resets it before form_.
    std::unique_ptr<CryptoPages> pages_;

    QString path(const QString& name) const { return work_->filePath(name); }
    std::string ring() const { return dir_.filePath("ring.ppk").toStdString(); }
    std::string trusteeRing() const { return dir_.filePath("trustee.ppk").toStdString(); }

    // Finds a named widget under the main form; every page control below is reached this way.
    template <typename T>
    T* child(const char* name) const {
        return FindChild<T>(form_.get(), name);
    }
    void click(const char* name) { child<QPushButton>(name)->click(); }
    // Sets the checked button of a radio group by index; the Encrypt and Decrypt pages read their
    // source and target from these groups.
    void choose(const char* group, int index) { SetCheckedIndex(child<QGroupBox>(group), index); }
    QString text(const char* label) const { return child<QLabel>(label)->text(); }
    QPlainTextEdit* editor() const { return form_->editorPage->Editor1; }

    // Files in a new folder, added to the Encrypt page's list.
    void addFiles(const QString& folder, const QList<QPair<QString, QByteArray>>& contents) {
        QDir(work_->path()).mkpath(folder);
        QStringList names;
        for (const auto& [name, data] : contents) {
            WriteText(path(folder + "/" + name), data);
            names << name;
        }
        dialogs_.picks.push_back(
            {path(folder), QString("%1 of %1 files selected").arg(names.size()), names});
        choose("EncryptSourceGB", 0);
        click("EncryptAddBtn");
    }

    // Encrypt with the dialog's choices set by choices; a file target goes to path(output).
    void encrypt(int source, int target, const QString& output,
                 std::function<void(EncryptChoices&)> choices) {
        choose("EncryptSourceGB", source);
        choose("EncryptTargetGB", target);
        if (!output.isEmpty()) files_.answers.push_back(path(output));
        dialogs_.answer = [choices](EncryptChoices& c) {
            choices(c);
            return true;
        };
        click("EncryptEncryptBtn");
    }

    // Source 0 is a file; the container path is queued for the file dialog that Open shows.
    void open(const QString& container) {
        choose("DecryptSourceGB", 0);
        files_.answers.push_back(path(container));
        click("DecryptOpenBtn");
    }

    // Decrypts every listed entry into path(folder).
    void decryptAllTo(const QString& folder) {
        QDir(work_->path()).mkpath(folder);
        click("DecryptSelectBtn");
        choose("DecryptTargetGB", 0);
        ui_.directories.push_back(path(folder).toStdString());
        click("DecryptDecryptBtn");
    }

    // The sarvel program with arguments and the lines of a password file; its exit code.
    int sarvel(QStringList arguments, const QStringList& passwords = {},
               QString* output = nullptr) {
        if (!passwords.isEmpty()) {
            WriteText(path("passwords"), passwords.join('\n').toUtf8() + '\n');
            arguments.insert(1, path("passwords"));
            arguments.insert(1, "--password-file");
        }
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        // The administrator's trustee files, when a test puts them there.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // XDG_CONFIG_DIRS points into the per-test work folder, so the program sees the xdg/sarvel
        // files only when a test writes them, as trusteesTwoOfThree does.
        environment.insert("XDG_CONFIG_DIRS", path("xdg"));
        process.setProcessEnvironment(environment);
        process.start(QString(SARVEL_BIN_DIR) + "/sarvel", arguments);
        // Waits at most 60 seconds; a run that crashes reports -1 rather than an exit code.
        process.waitForFinished(60000);
        const QString said = QString::fromUtf8(process.readAll());
        if (output) *output = said;
        const int code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        // The merged output is printed only on a non-zero code, as a hint when a comparison
        // against 0 fails.
        if (code != 0) qWarning("sarvel %s: %s", qPrintable(arguments.join(' ')), qPrintable(said));
        return code;
    }

  private slots:
    // Runs once: both rings are kept in dir_ and shared by every test, while each test writes its
    // files in its own work folder.
    void initTestCase() {
        CreateKeyRing(ring());
        for (const TestKey& key : kKeys) makeKey(ring(), key);
        CreateKeyRing(trusteeRing());
        for (const TestKey& key : kTrustees) makeKey(trusteeRing(), key);
    }

    // Everything with state is rebuilt here so that each test starts with empty queues, logs and
    // scripts.
    void init() {
        work_ = std::make_unique<QTemporaryDir>();
        workbench_ = Workbench{};
        workbench_.profilePath = path("sarvel.ini").toStdString();
        workbench_.trusteeFolders = {dir_.path().toStdString()};
        workbench_.general = &general_;
        workbench_.pool = &pool_;
        workbench_.dirs.lastDir = work_->path().toStdString();
        workbench_.dirs.keyDir = dir_.path().toStdString();
        ui_ = RecordingInteraction{};
        files_ = ScriptedFileDialogs{};
        dialogs_ = ScriptedPageDialogs{};
        modal_ = ModalScript{};
        form_ = std::make_unique<TForm1>(workbench_, ui_, files_, StartArguments{});
        pages_ = std::make_unique<CryptoPages>(*form_, workbench_, ui_, files_, dialogs_);
        // The form has read its (empty) profile by now.
        workbench_.options.defaultKeyRing = ring();
        workbench_.options.defaultKeyId = kKeys[0].label;
        // Both pages show their dialogs through modal_, so scripts decide the answers and every
        // window opened is logged.
        const ModalRun run = [this](QDialog& dialog) { return modal_.run(dialog); };
        pages_->encrypt->setModalRun(run);
        pages_->decrypt->setModalRun(run);
        QGuiApplication::clipboard()->clear();
    }

    // Checked before the pages are torn down, so a window that had no script fails the test that
    // showed it.
    void cleanup() {
        QCOMPARE(modal_.unexpected, QStringList());
        pages_.reset();
        form_.reset();
    }

    void threeRecipientsEveryAlgorithm_data() {
        QTest::addColumn<int>("algorithm");
        QTest::addColumn<bool>("headers");
        QTest::newRow("PC1") << 0 << false;
        QTest::newRow("CAST") << 1 << true;
        QTest::newRow("Blowfish") << 2 << false;
        QTest::newRow("Cascade") << 3 << true;
    }
    // Covers an empty file, a small text file and one of 70001 random bytes. The container is
    // opened by each of the three recipients, then by the sarvel program, and a container sarvel
    // made is opened by the workbench.
    void threeRecipientsEveryAlgorithm() {
        QFETCH(int, algorithm);
        QFETCH(bool, headers);
        const QList<QPair<QString, QByteArray>> contents = {
            {"empty", ""}, {"small.txt", "a few words\r\n"}, {"large.bin", randomBytes(70001)}};
        addFiles("plain", contents);
        QStringList trusteeLines;
        modal_.add("TRecipients",
                   recipients(files_, QString::fromStdString(ring()),
                              {kKeys[0].label, kKeys[1].label, kKeys[2].label}, &trusteeLines));
        encrypt(0, 0, "box.qex", [&](EncryptChoices& c) {
            c.encryptWith = 1;
            c.algorithm = algorithm;
            c.headers = headers;
            c.compress = true;
        });
        // Encrypting to recipients opens only the recipient window, and with no trustee policy it
        // reports "Trustees: 0/0".
        QCOMPARE(modal_.shown, QStringList{"TRecipients: Select Recipients"});
        QCOMPARE(trusteeLines, QStringList{"Trustees: 0/0"});
        QVERIFY(last(ui_).starts_with("3 files encrypted to box.qex"));
        QVERIFY(QFile::exists(path("box.qex")));

        // Each recipient opens it with his own key.
        for (const TestKey& key : kKeys) {
            ui_.messages.clear();
            modal_.shown.clear();
            // Whichever recipient decrypts, the window opens with the default ring listed and the
            // default key kKeys[0] preselected; the script then chooses that recipient's block and
            // key. The password field must be empty before the script types and again after
            // Decrypt.
            modal_.add("TPW3Form", [&](QDialog& dialog) {
                auto& form = static_cast<TPW3Form&>(dialog);
                QCOMPARE(form.windowTitle(), QString("Decrypt box.qex"));
                QCOMPARE(form.RecipientLabel->text(), QString("Recipients: 3"));
                QCOMPARE(form.TrusteeLabel->text(), QString("Trustees: 0/0"));
                QCOMPARE(form.KeyIDCB->count(), 3);
                QVERIFY(!form.TrusteeDecryptBtn->isEnabled());
                // The default ring is listed and the own key chosen in both lists.
                QVERIFY(form.RingPanel->text().startsWith("3 keys in ring.ppk"));
                QVERIFY(form.PubKeyCB->currentText().startsWith(kKeys[0].label));
                QCOMPARE(form.KeyIDCB->currentText(), QString(kKeys[0].label));
                QVERIFY(form.PasswordEdit->text().isEmpty());
                privateKey(false, key.label, key.label, key.password)(dialog);
                QVERIFY(form.PasswordEdit->text().isEmpty());
            });
            open("box.qex");
            QCOMPARE(text("DecryptInfo3"), QString("Public Key"));
            // A separate output folder per key, so a file left by the previous recipient cannot
            // pass the comparison for this one.
            const QString folder = QString("out-") + key.label;
            decryptAllTo(folder);
            QCOMPARE(modal_.shown, QStringList{"TPW3Form: Decrypt box.qex"});
            QCOMPARE(last(ui_), std::string("3 files decrypted."));
            for (const auto& [name, data] : contents) {
                QCOMPARE(ReadText(path(folder + "/" + name)), data);
            }
            click("DecryptCloseBtn");
        }

        // The sarvel program opens it, and the workbench opens what sarvel made.
        QDir(work_->path()).mkpath("cli-out");
        // The program decrypts as kKeys[1], with the password taken from the password file.
        QCOMPARE(sarvel({"decrypt", "--ring", QString::fromStdString(ring()), "--key",
                         kKeys[1].label, "-C", path("cli-out"), path("box.qex")},
                        {kKeys[1].password}),
                 0);
        QCOMPARE(ReadText(path("cli-out/large.bin")), contents[2].second);
        const char* names[] = {"pc1", "cast", "blowfish", "cascade"};
        // kKeys[2] is listed first among the recipients, and the workbench then opens the
        // container with that key.
        QCOMPARE(sarvel({"encrypt", "-m", names[algorithm], "-r", kKeys[2].label, "-r",
                         kKeys[0].label, "--ring", QString::fromStdString(ring()), "-o",
                         path("cli.qex"), path("plain/large.bin")}),
                 0);
        modal_.add("TPW3Form",
                   privateKey(false, kKeys[2].label, kKeys[2].label, kKeys[2].password));
        open("cli.qex");
        decryptAllTo("from-cli");
        QCOMPARE(ReadText(path("from-cli/large.bin")), contents[2].second);
    }

    // A threshold of 2 with password encryption disabled. Password encryption must be refused, and
    // a public-key container must receive trustee shares that two of the three trustees can open,
    // from the workbench as well as from the sarvel program.
    void trusteesTwoOfThree() {
        workbench_.options.trusteeThreshold = 2;
        workbench_.options.passwordDisabled = true;
        addFiles("plain", {{"note.txt", "for the trustees\r\n"}});
        // The policy refuses a password...
        encrypt(0, 0, "box.qex", [](EncryptChoices& c) { c.encryptWith = 0; });
        QCOMPARE(last(ui_),
                 std::string("Password encryption has been disabled in Configure/Trustees."));
        // No file dialog was shown, so the refusal comes before any output file is asked for.
        QCOMPARE(files_.titles.size(), qsizetype(0));
        // The output answer queued by encrypt() was never used and would otherwise be taken by the
        // next file dialog.
        files_.answers.clear();
        // ...and adds a share for every trustee to a public-key container.
        QStringList trusteeLines;
        modal_.add("TRecipients", recipients(files_, QString::fromStdString(ring()),
                                             {kKeys[0].label}, &trusteeLines));
        encrypt(0, 0, "box.qex", [](EncryptChoices& c) { c.encryptWith = 1; });
        QCOMPARE(trusteeLines, QStringList{"Trustees: 2/3"});
        QVERIFY2(last(ui_).starts_with("1 file encrypted to box.qex"), last(ui_).c_str());

        const QString trusteeRingPath = QString::fromStdString(trusteeRing());
        // The trustees' own keys are in the trustee ring, listed through "Key Ring".
        auto trustee = [&](int block, int own, const QString& password, bool listRing = false) {
            return [=, this](QDialog& dialog) {
                auto& form = static_cast<TPW3Form&>(dialog);
                if (listRing) {
                    files_.answers.push_back(trusteeRingPath);
                    form.KeyRingBtn->click();
                }
                privateKey(true, kTrustees[block].label, kTrustees[own].label, password)(dialog);
            };
        };
        const std::string progress = "1 of 2 trustee shares required have been decrypted so far.";
        // One open of box.qex: the window steps in order, the expected messages, and whether
        // note.txt is written.
        struct Run {
            const char* name;
            std::vector<std::function<void(QDialog&)>> steps;
            std::vector<std::string> messages;  // in order, the result last
            bool opens;
        };
        // First run: trustee C is decrypted, then C again, which gives the "already selected"
        // message and opens the window once more, then A completes the two shares, for three
        // windows. Second run: A then a wrong password for B, and nothing is written. Third run: A
        // then B.
        const std::vector<Run> runs = {
            {"third then first, with a repeat",
             {trustee(2, 2, kTrustees[2].password, true),
              [&](QDialog& dialog) {
                  // Back for the next share: the one in is marked and counted.
                  auto& form = static_cast<TPW3Form&>(dialog);
                  QCOMPARE(form.ShareLabel->text(), QString("Shares decrypted: 1 of 2"));
                  QCOMPARE(form.TrustIDCB->itemText(2), QString("-7000000C  (decrypted)"));
                  QVERIFY(form.PasswordEdit->text().isEmpty());
                  trustee(2, 2, kTrustees[2].password)(dialog);
              },
              trustee(0, 0, kTrustees[0].password)},
             {progress, "Trustee key -7000000C was already selected.", "1 file decrypted."},
             true},
            {"a wrong password",
             {trustee(0, 0, kTrustees[0].password, true), trustee(1, 1, "wrong")},
             {progress, "At least 1 trustee password was incorrect"},
             false},
            {"first then second",
             {trustee(0, 0, kTrustees[0].password, true), trustee(1, 1, kTrustees[1].password)},
             {progress, "1 file decrypted."},
             true},
        };
        for (const Run& run : runs) {
            ui_ = RecordingInteraction{};
            for (const auto& step : run.steps) modal_.add("TPW3Form", step);
            open("box.qex");
            QCOMPARE(text("DecryptInfo3"), QString("Public Key"));
            // The step count plus the first letter of the name keeps the folders apart: "out-3t",
            // "out-2a", "out-2f".
            const QString folder = QString("out-%1").arg(run.steps.size()) + run.name[0];
            decryptAllTo(folder);
            QVERIFY2(ui_.texts() == run.messages, run.name);
            QCOMPARE(ReadText(path(folder + "/note.txt")).isEmpty(), !run.opens);
            // Every scripted window was used; a leftover step means the dialog asked fewer times
            // than expected.
            QCOMPARE(modal_.steps["TPW3Form"].size(), size_t(0));
            click("DecryptCloseBtn");
        }
        // Each share was shown being decrypted.
        QVERIFY(std::any_of(ui_.progressLog.begin(), ui_.progressLog.end(), [](const Progress& p) {
            return p.caption == "Decrypting trustee key share" &&
                   p.line == "Public Key ID = -7000000B";
        }));

        // The sarvel program collects the same shares.
        QDir(work_->path()).mkpath("cli-out");
        // The program takes the shares of C and B from the trustee ring, with their passwords in
        // the same order in the password file.
        QCOMPARE(sarvel({"decrypt", "--ring", trusteeRingPath, "--trustee", kTrustees[2].label,
                         "--trustee", kTrustees[1].label, "-C", path("cli-out"), path("box.qex")},
                        {kTrustees[2].password, kTrustees[1].password}),
                 0);
        QCOMPARE(ReadText(path("cli-out/note.txt")), QByteArray("for the trustees\r\n"));

        // And the workbench those of a file that sarvel made under the same policy.
        QDir(work_->path()).mkpath("xdg/sarvel");
        QFile::copy(trusteeRingPath, path("xdg/sarvel/trustee.ppk"));
        TrusteePolicy policy;
        policy.threshold = 2;
        const auto encoded = EncodeTrusteePolicy(policy);
        WriteText(path("xdg/sarvel/sarvel3.cfg"),
                  QByteArray(reinterpret_cast<const char*>(encoded.data()), encoded.size()));
        QCOMPARE(sarvel({"encrypt", "-r", kKeys[0].label, "--ring", QString::fromStdString(ring()),
                         "-o", path("cli.qex"), path("plain/note.txt")}),
                 0);
        ui_ = RecordingInteraction{};
        modal_.add("TPW3Form", trustee(1, 1, kTrustees[1].password, true));
        modal_.add("TPW3Form", trustee(2, 2, kTrustees[2].password));
        open("cli.qex");
        decryptAllTo("from-cli");
        QCOMPARE(ui_.texts(), (std::vector<std::string>{progress, "1 file decrypted."}));
        QCOMPARE(ReadText(path("from-cli/note.txt")), QByteArray("for the trustees\r\n"));
    }

    // Drives the private-key window without a page: two recipient blocks, kKeys[1] first and
    // kKeys[0] second, and a ring chooser that returns the main ring. Each failed check shows its
    // message and leaves the window open and rejected.
    void privateKeyDialogChecks() {
        PublicKeyContainer container;
        container.header.recipientCount = 2;
        KeyBlock block;
        block.sizeCode = 1;
        block.keyId = kKeys[1].id;
        container.recipients.push_back(block);
        block.sizeCode = 0;
        block.keyId = kKeys[0].id;
        container.recipients.push_back(block);
        RecordingInteraction ui;
        TPW3Form form(ui);
        form.setRingChooser([this](QWidget*) { return ring(); });
        form.setContainer(container, "letter.qex");
        form.prepare();
        QCOMPARE(form.RingPanel->text(), QString("No key ring selected"));
        // The key-id list starts on the first block, which is kKeys[1].
        QCOMPARE(form.KeyIDCB->currentText(), QString(kKeys[1].label));  // the first line

        // The checks in their order; the window stays open after each.
        form.PasswordEdit->setText("x");
        // No ring is listed yet, so this press gives "No public key selected."
        form.RecipientDecryptBtn->click();
        form.KeyRingBtn->click();
        QCOMPARE(form.RingPanel->text(), QString("3 keys in ring.ppk"));
        form.RecipientDecryptBtn->click();  // the first key of the ring is not the first block
        form.PubKeyCB->setCurrentIndex(
            form.PubKeyCB->findText(kKeys[1].label, Qt::MatchStartsWith));
        // With the matching key chosen, the remaining check is the empty password.
        form.PasswordEdit->clear();
        form.RecipientDecryptBtn->click();
        QCOMPARE(ui.texts(), (std::vector<std::string>{
                                 "No public key selected.",
                                 "Public key mismatch.  Your key must match\rone of the key IDs in "
                                 "the recipient box.",
                                 "No password entered."}));
        QCOMPARE(form.result(), int(QDialog::Rejected));
        QVERIFY(!form.takeChoice());

        form.PasswordEdit->setText(kKeys[1].password);
        form.RecipientDecryptBtn->click();
        QCOMPARE(form.result(), int(QDialog::Accepted));
        // The password field is emptied on success, while the typed password is still handed over
        // in the choice.
        QVERIFY(form.PasswordEdit->text().isEmpty());
        auto choice = form.takeChoice();
        // Row 0, because kKeys[1] is the first recipient block in the container.
        QVERIFY(choice && !choice->trustee && choice->row == 0);
        QCOMPARE(KeyLabel(choice->own), std::string(kKeys[1].label));
        QCOMPARE(std::string(choice->password.view()), std::string(kKeys[1].password));

        // Cancel leaves nothing chosen and no password behind.
        form.prepare();
        form.PasswordEdit->setText(kKeys[1].password);
        form.CancelBtn->click();
        QCOMPARE(form.result(), int(QDialog::Rejected));
        QVERIFY(form.PasswordEdit->text().isEmpty() && !form.takeChoice());

        // "Echo asterisks" and the default button of the group that has the focus.
        QCOMPARE(form.PasswordEdit->echoMode(), QLineEdit::Password);
        form.EchoCB->setChecked(false);
        QCOMPARE(form.PasswordEdit->echoMode(), QLineEdit::Normal);
        QVERIFY(!form.TrusteeDecryptBtn->isEnabled());
        // A trustee block is added so the trustee group has an entry, and setContainer is called
        // again so the window reads it before being shown.
        container.header.trusteeCount = 1;
        container.header.trusteeThreshold = 1;
        container.trustees.push_back(block);
        form.setContainer(container, "letter.qex");
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QVERIFY(form.RecipientDecryptBtn->isDefault());
        form.TrustIDCB->setFocus();
        QVERIFY(form.TrusteeDecryptBtn->isDefault() && !form.RecipientDecryptBtn->isDefault());
        form.KeyIDCB->setFocus();
        QVERIFY(form.RecipientDecryptBtn->isDefault() && !form.TrusteeDecryptBtn->isDefault());
        form.PasswordEdit->setFocus();  // the own-key group keeps the last group's button
        QVERIFY(form.RecipientDecryptBtn->isDefault());
    }

    // Works on the recipient window and its RecipientList directly. prepare's first two numbers
    // come back as "Trustees: 2/3", and its date lies after every key's 2099-12-31 expiry.
    void recipientDialogRules() {
        // Key -0A0B0C01 expired long ago by the dialog's calendar.
        RecipientList list;
        RecordingInteraction ui;
        TRecipients form(list, ui);
        form.setRingChooser([this](QWidget*) { return ring(); });
        form.prepare(2, 3, CivilDate{2100, 1, 1});
        QCOMPARE(form.TrusteeLabel->text(), QString("Trustees: 2/3"));
        QVERIFY(!form.AddBtn->isEnabled() && !form.OKBtn->isEnabled());

        // Default without a default key; with one that the ring lacks.
        form.DefaultBtn->click();
        // Default with no default key set, then with an id that is not in the ring. Only the
        // second message is checked to be a warning.
        form.setDefaultKey(ring(), "-99999999");
        form.DefaultBtn->click();
        QCOMPARE(ui.texts(), (std::vector<std::string>{
                                 "You must specify a default key with the\rConfigure button "
                                 "on the Main page.",
                                 "Default key -99999999 not found."}));
        QCOMPARE(ui.messages[1].box, Box::Warning);
        QCOMPARE(form.RingLabel->text(), QString("3 keys in ring.ppk"));

        // Every selected key is offered in order; the expired one answered No is skipped, the
        // rest are added; the same key may come twice.
        ui = RecordingInteraction{};
        // One No for each of the three keys. All three count as expired on 2100-01-01, so each is
        // asked about and none is added.
        for (int i = 0; i < 3; ++i) ui.answer(Topic::AddExpiredRecipient, Reply::No);
        form.KeyRingLB->selectAll();
        QVERIFY(form.AddBtn->isEnabled());
        form.AddBtn->click();
        QCOMPARE(ui.messages.size(), size_t(3));            // each key expired by then
        ui.answer(Topic::AddExpiredRecipient, Reply::Yes);  // and the others too, unasked
        form.AddBtn->click();
        QCOMPARE(list.size(), size_t(3));
        // With a 2026 date no key is expired. Ring row 0 is added once more, so with the three
        // earlier keys the list holds 4 and the same key appears twice.
        form.prepare(0, 0, CivilDate{2026, 1, 1});
        form.LoadKeyRing(ring());
        form.KeyRingLB->item(0)->setSelected(true);
        form.AddBtn->click();
        QCOMPARE(form.RecipientLB->count(), 4);
        QCOMPARE(form.RecipientLabel->text(), QString("Recipients: 4"));
        QVERIFY(form.OKBtn->isEnabled() && form.ClearBtn->isEnabled());

        // Remove the selected ones; the list below moves up.
        form.RecipientLB->item(1)->setSelected(true);
        form.RecipientLB->item(3)->setSelected(true);
        QVERIFY(form.RemoveBtn->isEnabled());
        form.RemoveBtn->click();
        QCOMPARE(list.size(), size_t(2));
        // The ring lists *, + and - keys in that order: C, B, A, C less B and the second C.
        QCOMPARE(form.RecipientLB->item(1)->text().left(9), QString(kKeys[0].label));
        // A click that leaves nothing selected disables Clear until the next click on a recipient.
        form.RecipientLB->clearSelection();
        emit form.RecipientLB->itemClicked(form.RecipientLB->item(0));
        QVERIFY(!form.ClearBtn->isEnabled() && form.OKBtn->isEnabled());
        form.RecipientLB->item(0)->setSelected(true);
        emit form.RecipientLB->itemClicked(form.RecipientLB->item(0));
        QVERIFY(form.ClearBtn->isEnabled());

        // Up to 250: an Add that crosses the limit keeps what fitted and stops there.
        while (list.size() < 248) list.add(list.records()[0], CivilDate{2026, 1, 1}, ui);
        ui = RecordingInteraction{};
        form.KeyRingLB->selectAll();
        form.AddBtn->click();
        QCOMPARE(list.size(), size_t(250));
        QCOMPARE(ui.texts(),
                 std::vector<std::string>{"Maximum limit of 250 recipients has been reached."});
        QCOMPARE(KeyLabel(list.records()[249]), std::string(kKeys[1].label));

        form.ClearBtn->click();
        QCOMPARE(form.RecipientLabel->text(), QString("Recipients: 0"));
        QVERIFY(!form.OKBtn->isEnabled() && !form.ClearBtn->isEnabled());
    }

    // Password encryption with a signature by kKeys[0]. The signing key's password is asked for
    // first and the container's second. The decrypt cases then cover verifying, declining, a wrong
    // signer key, a partial decrypt and a tampered copy.
    void signedContainerVerified() {
        const QList<QPair<QString, QByteArray>> contents = {
            {"a.txt", "first\r\n"}, {"b.bin", randomBytes(9000)}, {"c.bin", randomBytes(4096)}};
        addFiles("plain", contents);
        QStringList captions;
        modal_.add("TPubKeySelect", pickKey(kKeys[0].label, &captions));
        ui_.queuePassword(kKeys[0].password);  // the signing key's
        ui_.queueNewPassword("password1");     // the container's
        encrypt(0, 0, "signed.qex", [](EncryptChoices& c) {
            c.encryptWith = 0;
            c.sign = true;
        });
        // The key window is captioned for the signature and opens on the default key, kKeys[0].
        QCOMPARE(captions, QStringList{"Select your public key for signature | " +
                                       QString(kKeys[0].label) + " Owner " + kKeys[0].label});
        // Only the signing key's password goes through the password prompt; the container password
        // is taken from the new-password queue.
        QCOMPARE(ui_.passwordCaptions, std::vector<std::string>{"Public Key Password"});
        QVERIFY(last(ui_).starts_with("3 files encrypted to signed.qex"));
        // A tampered copy: the last data byte of the last entry changes.
        QByteArray tampered = ReadText(path("signed.qex"));
        tampered[tampered.size() - 3] = static_cast<char>(tampered[tampered.size() - 3] ^ 0x40);
        WriteText(path("tampered.qex"), tampered);

        const std::string question =
            "Plaintext was signed with public key -0A0B0C01.\rWould you like to verify the "
            "signature?";
        const std::string notAll =
            "Signature verification was not performed\rbecause not all of the files were "
            "decrypted.";
        // One open of a container: the answer to the verify question, the key chosen in the signer
        // window, whether every entry is decrypted, and the expected messages.
        struct Case {
            const char* name;
            const char* container;
            Reply answer;
            const char* key;  // picked at the question; null: no key window
            bool all;
            std::vector<std::string> messages;
        };
        // In "one entry" only row 1 is decrypted, so the question is never asked and the notAll
        // message follows the result. In "tampered" the CRC error for c.bin comes before the
        // count, and the signature is then reported invalid.
        const std::vector<Case> cases = {
            {"good",
             "signed.qex",
             Reply::Yes,
             kKeys[0].label,
             true,
             {question, "3 files decrypted.", "VERIFIED: Signature is authentic."}},
            {"no", "signed.qex", Reply::No, nullptr, true, {question, "3 files decrypted."}},
            {"wrong key",
             "signed.qex",
             Reply::Yes,
             kKeys[1].label,
             true,
             {question, "Selected key id does not match signer's key id."}},
            {"one entry", "signed.qex", Reply::Yes, nullptr, false, {"1 file decrypted.", notAll}},
            {"tampered",
             "tampered.qex",
             Reply::Yes,
             kKeys[0].label,
             true,
             {question, "CRC-32 failure for c.bin", "3 files decrypted.",
              "ERROR: Signature is invalid."}},
        };
        for (const Case& c : cases) {
            ui_ = RecordingInteraction{};
            ui_.answer(Topic::VerifySignature, c.answer);
            ui_.queuePassword("password1");
            captions.clear();
            if (c.key) modal_.add("TPubKeySelect", pickKey(c.key, &captions));
            open(c.container);
            // The signer's id is shown as soon as the container is opened, before anything is
            // decrypted, and it is still shown afterwards.
            QCOMPARE(text("DecryptInfo4"), QString("Sig: -0A0B0C01"));
            const QString folder = QString("out-") + c.name;
            QDir(work_->path()).mkpath(folder);
            if (c.all) {
                click("DecryptSelectBtn");
            } else {
                child<QListWidget>("DecryptListBox")->item(1)->setSelected(true);
            }
            choose("DecryptTargetGB", 0);
            ui_.directories.push_back(path(folder).toStdString());
            click("DecryptDecryptBtn");
            QVERIFY2(ui_.texts() == c.messages, c.name);
            if (c.key) QVERIFY(captions.front().startsWith("Select signer's public key | "));
            QCOMPARE(text("DecryptInfo4"), QString("Sig: -0A0B0C01"));
            click("DecryptCloseBtn");
        }

        // The sarvel program verifies what the workbench signed...
        QString output;
        QDir(work_->path()).mkpath("cli-out");
        // The program's -y is used with the "VERIFIED" check on its output.
        QCOMPARE(sarvel({"decrypt", "-y", "--ring", QString::fromStdString(ring()), "-C",
                         path("cli-out"), path("signed.qex")},
                        {"password1"}, &output),
                 0);
        QVERIFY2(output.contains("VERIFIED: Signature is authentic."), qPrintable(output));
        // ...and the workbench what sarvel signed for a recipient.
        QCOMPARE(
            sarvel({"encrypt", "-r", kKeys[2].label, "--sign", kKeys[1].label, "--ring",
                    QString::fromStdString(ring()), "-o", path("cli.qex"), path("plain/b.bin")},
                   {kKeys[1].password}),
            0);
        ui_ = RecordingInteraction{};
        ui_.answer(Topic::VerifySignature, Reply::Yes);
        // The recipient's window comes first, then the signer window, so the scripts are queued in
        // that order.
        modal_.add("TPW3Form",
                   privateKey(false, kKeys[2].label, kKeys[2].label, kKeys[2].password));
        modal_.add("TPubKeySelect", pickKey(kKeys[1].label));
        open("cli.qex");
        decryptAllTo("from-cli");
        QCOMPARE(last(ui_), std::string("VERIFIED: Signature is authentic."));
        QCOMPARE(ReadText(path("from-cli/b.bin")), contents[1].second);
    }

    void textWithRecipientsAndSigning_data() {
        // The index chooses the source on the Encrypt page; the targets used are 3 for the editor
        // and 4 for the clipboard, and the Decrypt page uses 1 and 2 for the same two.
        QTest::addColumn<int>("source");  // 1 editor, 2 clipboard (the Encrypt page's index)
        QTest::newRow("editor") << 1;
        QTest::newRow("clipboard") << 2;
    }
    // Text is signed by kKeys[0] and encrypted to the default key picked with "Default". The
    // armour must open both with the sarvel program and on the Decrypt page, written back to where
    // it came from.
    void textWithRecipientsAndSigning() {
        QFETCH(int, source);
        const bool toEditor = source == 1;
        const QString plain = "Dear Bob,\nmeet me at noon.";
        QClipboard* clipboard = QGuiApplication::clipboard();
        if (toEditor) {
            editor()->setPlainText(plain);
        } else {
            clipboard->setText(plain);
        }
        modal_.add("TPubKeySelect", pickKey(kKeys[0].label));
        ui_.queuePassword(kKeys[0].password);
        // "Default" lists the default ring with the default key selected.
        modal_.add("TRecipients", [](QDialog& dialog) {
            auto& form = static_cast<TRecipients&>(dialog);
            form.DefaultBtn->click();
            form.AddBtn->click();
            form.OKBtn->click();
        });
        // An empty output queues no file answer, since the result goes back to the editor or
        // clipboard.
        encrypt(source, toEditor ? 3 : 4, {}, [](EncryptChoices& c) {
            c.encryptWith = 1;
            c.sign = true;
            c.algorithm = 1;
        });
        const QString armour = toEditor ? editor()->toPlainText() : clipboard->text();
        QVERIFY2(armour.startsWith("Save this file as MESSAGE.QEX\n") && armour.endsWith("End QEX"),
                 qPrintable(armour.left(60)));
        // The armour opens with the sarvel program too, signature and all.
        WriteText(path("armour.qex"), armour.toUtf8());
        QDir(work_->path()).mkpath("cli-out");
        QString said;
        QCOMPARE(sarvel({"decrypt", "-y", "--ring", QString::fromStdString(ring()), "--key",
                         kKeys[0].label, "-C", path("cli-out"), path("armour.qex")},
                        {kKeys[0].password}, &said),
                 0);
        // The program writes the entry as message.txt: each "\n" of the text has become "\r\n",
        // and a final "\r\n" has been added.
        QCOMPARE(ReadText(path("cli-out/message.txt")),
                 QByteArray("Dear Bob,\r\nmeet me at noon.\r\n"));
        QVERIFY2(said.contains("VERIFIED: Signature is authentic."), qPrintable(said));

        ui_ = RecordingInteraction{};
        ui_.answer(Topic::VerifySignature, Reply::Yes);
        // The own key is preselected: only the password is typed.
        modal_.add("TPW3Form", [](QDialog& dialog) {
            auto& form = static_cast<TPW3Form&>(dialog);
            form.PasswordEdit->setText(kKeys[0].password);
            form.RecipientDecryptBtn->click();
        });
        modal_.add("TPubKeySelect", pickKey(kKeys[0].label));
        choose("DecryptSourceGB", toEditor ? 1 : 2);
        click("DecryptOpenBtn");
        QCOMPARE(text("DecryptLabel"),
                 toEditor ? QString("1 file in Editor") : QString("1 file in Clipboard"));
        click("DecryptSelectBtn");
        choose("DecryptTargetGB", toEditor ? 1 : 2);
        click("DecryptDecryptBtn");
        // Decrypting on the page gives back the text exactly, with "\n" line ends and no trailing
        // newline.
        QCOMPARE(toEditor ? editor()->toPlainText() : clipboard->text(), plain);
        QCOMPARE(last(ui_), std::string("VERIFIED: Signature is authentic."));
        QVERIFY(modal_.shown.contains(toEditor ? "TPW3Form: Decrypt Editor"
                                               : "TPW3Form: Decrypt Clipboard"));
    }
};

QTEST_MAIN(PublicKeyPagesTest)
#include "public_key_pages_test.moc"
