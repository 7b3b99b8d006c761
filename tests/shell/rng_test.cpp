// The entropy dialog: which key presses count, what they mix into the pool, and the end.

#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include "crypto/gui/rng_dialog.h"

using namespace sarvel;

class RngTest : public QObject {
    Q_OBJECT

  private slots:
    void repeatedKeysDoNotCount_data() {
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<int>("counted");
        QTest::newRow("A B A") << QList<int>{Qt::Key_A, Qt::Key_B, Qt::Key_A} << 3;
        QTest::newRow("A A") << QList<int>{Qt::Key_A, Qt::Key_A} << 1;
        QTest::newRow("A A B B A")
            << QList<int>{Qt::Key_A, Qt::Key_A, Qt::Key_B, Qt::Key_B, Qt::Key_A} << 3;
    }
    void repeatedKeysDoNotCount() {
        QFETCH(QList<int>, keys);
        TRNG dialog;
        std::array<uint8_t, 20> pool{};
        dialog.begin(pool);
        dialog.show();
        for (int key : keys) QTest::keyClick(&dialog, static_cast<Qt::Key>(key));
        QTEST(dialog.acceptedKeys(), "counted");
        QCOMPARE(dialog.CountPanel->text(), QString::number(20 - dialog.acceptedKeys()));
    }

    void autoRepeatIsIgnored() {
        TRNG dialog;
        std::array<uint8_t, 20> pool{};
        dialog.begin(pool);
        QKeyEvent first(QEvent::KeyPress, Qt::Key_Q, Qt::NoModifier, "q", false);
        QKeyEvent repeat(QEvent::KeyPress, Qt::Key_W, Qt::NoModifier, "w", true);
        QCoreApplication::sendEvent(&dialog, &first);
        QCoreApplication::sendEvent(&dialog, &repeat);
        QCOMPARE(dialog.acceptedKeys(), 1);
    }

    void twentyKeysFillThePoolInOrder() {
        TRNG dialog;
        std::array<uint8_t, 20> pool{};
        pool.fill(0x5A);
        dialog.begin(pool);
        QCOMPARE(dialog.CountPanel->text(), QString("20"));
        QCOMPARE(dialog.CountPanel->palette().color(QPalette::WindowText), QColor(0, 0, 128));
        QVERIFY(!dialog.OKBtn->isEnabled());
        for (int i = 0; i < 20; ++i) {
            const uint8_t activity = dialog.activity();
            const int code = Qt::Key_A + (i % 2);
            QVERIFY(dialog.keyPressed(code));
            // Each key changes only its own pool byte: pool[c] ^= activity ^ key code.
            QCOMPARE(pool[i], uint8_t(0x5A ^ activity ^ (code & 0xFF)));
            if (i + 1 < 20) QCOMPARE(pool[i + 1], uint8_t{0x5A});
        }
        QCOMPARE(dialog.CountPanel->text(), QString("Stop!"));
        QCOMPARE(dialog.CountPanel->palette().color(QPalette::WindowText), QColor(128, 0, 0));
        QVERIFY(dialog.OKBtn->isEnabled());
        QVERIFY(!dialog.keyPressed(Qt::Key_C));  // no twenty-first key
    }

    void activityAdvancesWhileWaiting() {
        TRNG dialog;
        std::array<uint8_t, 20> pool{};
        dialog.begin(pool);
        const uint8_t before = dialog.activity();
        // Polled rather than one fixed wait: on a busy machine the ticks come late.
        QTRY_VERIFY_WITH_TIMEOUT(dialog.activity() != before, 5000);
    }

    void onlyOkCloses() {
        TRNG dialog;
        std::array<uint8_t, 20> pool{};
        dialog.begin(pool);
        dialog.show();
        QTest::keyClick(&dialog, Qt::Key_Escape);
        QVERIFY(dialog.isVisible());
        QVERIFY(!dialog.close());
        for (int i = 0; i < 20; ++i) dialog.keyPressed(Qt::Key_A + (i % 2));
        QTest::keyClick(&dialog, Qt::Key_Return);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }

    // The pool is first needed while a progress window has disabled the main window; the
    // dialog must still take the keys, or the program would wait for ever.
    void takesKeysWhileItsParentIsDisabled() {
        QWidget main;
        TRNG dialog(&main);
        main.show();
        main.setEnabled(false);
        bool enabledWhileShown = false;
        QTimer::singleShot(0, &dialog, [&] {
            enabledWhileShown = dialog.isEnabled();
            for (int i = 0; i < 20; ++i) QTest::keyClick(&dialog, Qt::Key(Qt::Key_A + i));
            QTest::keyClick(&dialog, Qt::Key_Return);
            if (dialog.isVisible()) dialog.done(QDialog::Accepted);  // never hang the test
        });
        std::array<uint8_t, 20> pool{};
        dialog.CollectEntropy(pool);
        QVERIFY(enabledWhileShown);
        QVERIFY(dialog.complete());
    }
};

QTEST_MAIN(RngTest)
#include "rng_test.moc"
