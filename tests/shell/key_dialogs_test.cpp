// The key windows on their own: TCreateKey's checks and what it hands back, TPubKeySelect
// listing a ring and reading the chosen record, TTrusteeForm restoring its values when the
// policy cannot be written.

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>

#include "keys/gui/create_key_form.h"
#include "keys/gui/pub_key_select.h"
#include "keys/gui/trustee_form.h"
#include "keys/key_creation.h"
#include "keys/key_ring.h"
#include "recording_interaction.h"
#include "shell_test_support.h"

using namespace sarvel;
using sarvel::testing::RecordingInteraction;

namespace {

// A fixed byte source: the same key id and table row every time.
struct FixedRandom : RandomBytes {
    // Starts at 1 and keeps counting across calls, so the bytes rise by one each time and wrap
    // from 255 to 0, because the type is uint8_t.
    uint8_t next = 1;
    // Fills the buffer with consecutive values taken from next. A count of zero leaves both the
    // buffer and next unchanged.
    void PoolRandomBytes(size_t count, uint8_t* buffer) override {
        for (size_t i = 0; i < count; ++i) buffer[i] = next++;
    }
};

// Picks the radio button at the given position in findChildren order. The index must be in range,
// because at() does not check it.
void checkRadio(QGroupBox* group, int index) {
    group->findChildren<QRadioButton*>().at(index)->setChecked(true);
}

}  // namespace

class KeyDialogsTest : public QObject {
    Q_OBJECT

  private:
    // Holds each test's ring files, so nothing is written outside this directory.
    QTemporaryDir dir_;
    RecordingInteraction ui_;

    // Creates an empty ring file and adds one key per owner through the real CreateKey. All the
    // keys share one FixedRandom, so later keys draw bytes that continue from the earlier ones.
    std::string ringWithKeys(const QString& name, const QStringList& owners) {
        const std::string ring = dir_.filePath(name).toStdString();
        CreateKeyRing(ring);
        FixedRandom random;
        for (const QString& owner : owners) {
            KeyRequest request;
            request.form.name = owner.toStdString();
            // A fixed expiry makes the results independent of today's date and keeps every key
            // unexpired.
            request.form.expiry = CivilDate{2040, 1, 2};
            // Ten characters is the shortest password the create form accepts: the test below
            // rejects nine.
            request.form.password.assign("0123456789");
            request.form.confirmation.assign("0123456789");
            // The second PrimeGen choice on the form yields this same flag.
            request.pregenerated = true;
            // A separate recorder, so the creation messages never reach ui_.
            RecordingInteraction quiet;
            // qFatal stops the whole run, because every check after this point needs the ring.
            if (!CreateKey(ring, request, random, quiet)) qFatal("key creation failed");
        }
        return ring;
    }

  private slots:
    // Runs before each test function, so every test starts with an empty message record.
    void init() { ui_ = RecordingInteraction{}; }

    void createKeyChecksInOrderAndHandsBackTheRequest() {
        TCreateKey form(ui_);
        // The default expiry is one year later. 2025-02-29 does not exist, so the form shows March
        // 1, 2025.
        form.prepare("work.ppk", CivilDate{2024, 2, 29});
        QCOMPARE(form.RingLabel->text(), QString("Add key to: work.ppk"));
        QCOMPARE(form.KeyMonth->currentText(), QString("March"));
        QCOMPARE(form.KeyDay->value(), 1);
        QCOMPARE(form.KeyYear->value(), 2025);
        QCOMPARE(form.NameEdit->maxLength(), 64);
        QCOMPARE(form.PWEdit->maxLength(), 50);
        QCOMPARE(form.PWEdit->echoMode(), QLineEdit::Password);
        // Unchecking the echo box switches the confirmation field to plain text as well as the
        // password field.
        form.PWEchoCB->setChecked(false);
        QCOMPARE(form.ConfirmEdit->echoMode(), QLineEdit::Normal);

        // Each step fills the form, presses Create and expects exactly one error. The order of the
        // rows shows the order of the checks: date, then name, then password length, then match.
        struct Step {
            int month, day;
            const char* name;
            const char* password;
            const char* confirmation;
            const char* message;
        };
        // February 31 fails the date check even though the name is also empty. With February 28
        // the name check is next, then length (nine digits), then mismatch.
        const Step steps[] = {
            {2, 31, "", "short", "", "Key expiration date is invalid."},
            {2, 28, "", "short", "",
             "You must enter a name for identification.\rThe e-mail "
             "address is optional."},
            {2, 28, "Ann", "123456789", "123456789",
             "The public key password must\rbe at least 10 characters long."},
            {2, 28, "Ann", "1234567890", "1234567891", "Password mismatch, try again."},
        };
        for (const Step& step : steps) {
            // Cleared for each step, so texts() holds only this click's message.
            ui_ = RecordingInteraction{};
            // The month combo is zero-based, so month 2 selects index 1.
            form.KeyMonth->setCurrentIndex(step.month - 1);
            form.KeyDay->setValue(step.day);
            form.NameEdit->setText(step.name);
            form.PWEdit->setText(step.password);
            form.ConfirmEdit->setText(step.confirmation);
            form.CreateBtn->click();
            QCOMPARE(ui_.texts(), std::vector<std::string>{step.message});
            QCOMPARE(ui_.messages[0].box, Box::Error);
            // A failed check leaves the dialog unaccepted and open for correction.
            QCOMPARE(form.result(), int(QDialog::Rejected));
        }

        // A password character without a Windows-1252 form is refused where it is typed.
        ui_ = RecordingInteraction{};
        // Omega plus nine digits is ten characters, so the length check passes. The confirmation
        // still holds the mismatching value from the last step, so this message shows the
        // character check runs before the match check.
        form.PWEdit->setText(QString::fromUtf8("\u03a9") + "123456789");
        form.CreateBtn->click();
        QCOMPARE(ui_.messages.size(), size_t{1});
        QVERIFY(ui_.messages[0].text.starts_with("The password contains \"\u03a9\""));
        QCOMPARE(form.result(), int(QDialog::Rejected));

        // A fully valid form: name "Ann" and February 28 are left over from the last step.
        form.EMailEdit->setText("ann@example.org");
        form.PWEdit->setText("1234567890");
        form.ConfirmEdit->setText("1234567890");
        // The third key-size choice gives 1536 bits, and the second prime choice gives a
        // pregenerated request.
        checkRadio(form.KeySizeRG, 2);
        checkRadio(form.PrimeGen, 1);
        ui_ = RecordingInteraction{};
        form.CreateBtn->click();
        QCOMPARE(ui_.texts(), std::vector<std::string>{});
        QCOMPARE(form.result(), int(QDialog::Accepted));
        // takeRequest hands over the request built on acceptance as an optional.
        auto request = form.takeRequest();
        QVERIFY(request);
        QCOMPARE(request->bits, 1536);
        QVERIFY(request->pregenerated);
        QCOMPARE(OwnerText(request->form.name, request->form.email),
                 std::string("Ann <ann@example.org>"));
        // The year comes from the 2025 preset, and the month and day from the last step.
        QCOMPARE(request->form.expiry, (CivilDate{2025, 2, 28}));
        QCOMPARE(std::string(request->form.password.view()), std::string("1234567890"));
        // Both password fields are emptied once the request has been taken.
        QVERIFY(form.PWEdit->text().isEmpty());
        QVERIFY(form.ConfirmEdit->text().isEmpty());
    }

    void pubKeySelectListsTheRingAndReadsTheChosenRecord() {
        const std::string ring = ringWithKeys("pick.ppk", {"Ann Brown", "bob ADAMS", "Carl Brown"});
        const auto records = ReadKeyRing(ring).records;
        // Carl's label serves as the preset, so the combo must open on the third row.
        const std::string carl = KeyLabel(records[2]);

        TPubKeySelect form(ui_);
        // The caption becomes the window title. The label counts the records and names only the
        // file, not the full path.
        form.prepare("Select signer's public key", ring, carl);
        QCOMPARE(form.windowTitle(), QString("Select signer's public key"));
        QCOMPARE(form.KeyLabel->text(), QString("3 keys in pick.ppk"));
        QCOMPARE(form.KeyRingCB->count(), 3);
        QCOMPARE(form.KeyRingCB->currentIndex(), 2);
        // The chosen key carries the ring path, the row index, the label and the raw record bytes
        // of the current row.
        auto chosen = form.chosenKey();
        QVERIFY(chosen);
        QCOMPARE(chosen->ring, ring);
        QCOMPARE(chosen->index, size_t{2});
        QCOMPARE(chosen->label, carl);
        QVERIFY(chosen->record.bytes == records[2].bytes);

        // An unknown label selects the first line; no ring shows the empty state.
        form.prepare("Select your public key for signature", ring, "*FFFFFFFF");
        QCOMPARE(form.KeyRingCB->currentIndex(), 0);
        // An empty ring path clears the list, and chosenKey then returns nothing.
        form.prepare("Select default public key", "", "");
        QCOMPARE(form.KeyLabel->text(), QString("No key ring selected"));
        QVERIFY(!form.chosenKey());

        // "Key Ring" lists another file; a file that is not a ring leaves nothing selected.
        const std::string other = ringWithKeys("other.ppk", {"Dan Brown"});
        std::string answer = other;
        // Replaces the file dialog. The lambda captures answer by reference, so reassigning answer
        // changes what the next click picks.
        form.setRingChooser([&answer](QWidget*) { return answer; });
        form.KeyRingBtn->click();
        // A single key is counted as "1 key", not "1 keys".
        QCOMPARE(form.KeyLabel->text(), QString("1 key in other.ppk"));
        QCOMPARE(form.chosenKey()->label, KeyLabel(ReadKeyRing(other).records[0]));
        answer = dir_.filePath("junk.ppk").toStdString();
        QVERIFY(testing::WriteText(dir_.filePath("junk.ppk"), "not a key ring"));
        form.KeyRingBtn->click();
        // The error names the full path that was chosen.
        QCOMPARE(ui_.texts(), std::vector<std::string>{"Unrecognized format in " + answer});
        // A failed open drops other.ppk as well, rather than keeping the previous ring.
        QCOMPARE(form.KeyLabel->text(), QString("No key ring selected"));
        QVERIFY(!form.chosenKey());
    }

    void trusteeFormStoresOrRestores() {
        // Threshold 1 with password encryption allowed: the values that must return after a failed
        // save.
        TrusteeSettings settings{1, false};
        bool writable = false;
        TrusteeSettings saved;
        // The save callback records what it was asked to write and reports writable as its
        // success.
        TTrusteeForm form(settings, [&](const TrusteeSettings& s) {
            saved = s;
            return writable;
        });
        // load copies the settings into the controls. The spin box range is 0 to 10.
        form.load();
        QCOMPARE(form.Threshold->value(), 1);
        QCOMPARE(form.Threshold->maximum(), 10);
        QCOMPARE(form.Threshold->minimum(), 0);
        form.Threshold->setValue(4);
        form.DisablePW->setChecked(true);
        // The save sees 4, but writable is false, so both the settings and the spin box go back to
        // 1 and false.
        form.OKBtn->click();
        QCOMPARE(saved.threshold, 4);
        QCOMPARE(settings.threshold, 1);  // the write failed: the old values return
        QVERIFY(!settings.passwordEncryptionDisabled);
        QCOMPARE(form.Threshold->value(), 1);

        // Now the save succeeds: the settings take 3 and true, and the dialog is accepted.
        writable = true;
        form.Threshold->setValue(3);
        form.DisablePW->setChecked(true);
        form.OKBtn->click();
        QCOMPARE(settings.threshold, 3);
        QVERIFY(settings.passwordEncryptionDisabled);
        QCOMPARE(form.result(), int(QDialog::Accepted));
    }
};

// The moc include is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(KeyDialogsTest)
#include "key_dialogs_test.moc"
