// Plaintext on the clipboard: marked secret for clipboard managers, and cleared after the set
// time only while the clipboard still holds what we put there.

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QSpinBox>
#include <QtTest>

#include "container/gui/decrypt_form.h"
#include "container/gui/secret_clipboard.h"
#include "recording_interaction.h"
#include "shell/config_form.h"
#include "shell/options.h"
#include "shell_test_support.h"

using namespace sarvel;

class ClipboardTest : public QObject {
    Q_OBJECT

  private slots:
    void init() { QGuiApplication::clipboard()->clear(); }

    void clearedOnlyWhileStillOurs_data() {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<bool>("replaced");  // another program copied something since
        QTest::addColumn<QString>("after");
        QTest::newRow("cleared") << 1 << false << "";
        QTest::newRow("left to its new owner") << 1 << true << "theirs";
        QTest::newRow("never") << 0 << false << "plain words";
    }
    void clearedOnlyWhileStillOurs() {
        QFETCH(int, seconds);
        QFETCH(bool, replaced);
        QClipboard* clipboard = QGuiApplication::clipboard();
        QVERIFY(PutSecretText("plain words", seconds));
        QCOMPARE(clipboard->text(), QString("plain words"));
        QVERIFY(IsMarkedSecret(clipboard->mimeData()));
        QCOMPARE(clipboard->mimeData()->data("x-kde-passwordManagerHint"), QByteArray("secret"));
        if (replaced) clipboard->setText("theirs");
        QTest::qWait(1300);
        QTEST(clipboard->text(), "after");
    }

    // What the clipboard viewer copies is plaintext too: marked, and cleared on time.
    void viewerCopiesAreSecret() {
        QClipboard* clipboard = QGuiApplication::clipboard();
        clipboard->setText("line one\nline two");
        TDecryptForm form;
        form.setClipboardClearSeconds(1);
        form.show();
        form.SelectAllItem->trigger();
        form.CopyItem->trigger();
        QCOMPARE(clipboard->text(), QString("line one\nline two"));
        QVERIFY(IsMarkedSecret(clipboard->mimeData()));
        QTRY_VERIFY_WITH_TIMEOUT(clipboard->text().isEmpty(), 3000);
        form.close();
    }

    // The configuration dialog shows and stores the time; 0 reads as "never".
    void configurationSetsTheTime() {
        Options options;
        QCOMPARE(options.clipboardClearSeconds, 30);
        ShellDirectories dirs;
        testing::ScriptedFileDialogs dialogs;
        TConfigForm form(options, dirs, dialogs);
        form.show();
        QCOMPARE(form.ClipboardClear->value(), 30);
        form.ClipboardClear->setValue(0);
        QCOMPARE(form.ClipboardClear->text(), QString("never"));
        form.close();
        QCOMPARE(options.clipboardClearSeconds, 0);
    }
};

QTEST_MAIN(ClipboardTest)
#include "clipboard_test.moc"
