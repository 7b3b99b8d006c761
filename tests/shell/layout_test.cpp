// How the pages and windows look and what a screen reader finds in them: no overlapping or
// squeezed controls at the minimum size, the Decrypt list's column captions over their
// columns, and an accessible name for every control.

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QScrollBar>
#include <QTabWidget>
#include <QtTest>

#include "container/entry_listing.h"
#include "container/gui/decrypt_form.h"
#include "container/gui/dest_dir_form.h"
#include "container/gui/encrypt_form.h"
#include "container/gui/gauge.h"
#include "container/gui/pw1_form.h"
#include "container/gui/pw2_form.h"
#include "container/gui/split_size_form.h"
#include "crypto/gui/dh_form.h"
#include "crypto/gui/prime_form.h"
#include "crypto/gui/readable_colour.h"
#include "crypto/gui/rng_dialog.h"
#include "keys/gui/create_key_form.h"
#include "keys/gui/pub_key_select.h"
#include "keys/gui/pw3_form.h"
#include "keys/gui/recipients_form.h"
#include "keys/gui/trustee_form.h"
#include "keys/recipients.h"
#include "recording_interaction.h"
#include "shell/config_form.h"
#include "shell/decrypt_page.h"
#include "shell/help_window.h"
#include "shell/hot_key_form.h"
#include "shell/main_window.h"
#include "shell/options.h"
#include "shell/widgets.h"
#include "shell/workbench.h"
#include "shell_test_support.h"
#include "wipe/gui/file_picker.h"
#include "wipe/gui/slack_form.h"

using namespace sarvel;
using sarvel::testing::RecordingInteraction;
using sarvel::testing::ScriptedFileDialogs;

namespace {

// Whether the list draws anything in the pixel columns [from, to) of its first line, in the
// widget's own coordinates (the image may hold more device pixels per pixel when scaled).
bool inkBetween(QListWidget* list, const QImage& image, int from, int to) {
    const qreal ratio = image.devicePixelRatio();
    const QRect row = list->visualItemRect(list->item(0));
    const QColor base = list->palette().color(QPalette::Base);
    const int right = qMin(qRound(to * ratio), image.width());
    for (int x = qMax(0, qRound(from * ratio)); x < right; ++x) {
        for (int y = qRound(row.top() * ratio); y < qRound((row.bottom() + 1) * ratio); ++y) {
            const QColor c = image.pixelColor(x, y);
            if (qAbs(c.lightness() - base.lightness()) > 60) return true;
        }
    }
    return false;
}

// The controls a user sees and works with; what lives inside them (a group's buttons, a list's
// scroll bars, a spin box's editor) is checked as part of its owner where it matters.
bool isControl(const QWidget* widget) {
    return qobject_cast<const QAbstractButton*>(widget) || qobject_cast<const QLabel*>(widget) ||
           qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QComboBox*>(widget) ||
           qobject_cast<const QAbstractSpinBox*>(widget) ||
           qobject_cast<const QAbstractScrollArea*>(widget) ||
           qobject_cast<const QProgressBar*>(widget) || qobject_cast<const QGroupBox*>(widget);
}

bool insideEditingWidget(const QWidget* widget, const QWidget* top) {
    for (const QWidget* up = widget->parentWidget(); up != nullptr && up != top;
         up = up->parentWidget()) {
        if (qobject_cast<const QAbstractScrollArea*>(up) || qobject_cast<const QComboBox*>(up) ||
            qobject_cast<const QAbstractSpinBox*>(up))
            return true;
    }
    return false;
}

bool related(const QWidget* a, const QWidget* b) {
    return a->isAncestorOf(b) || b->isAncestorOf(a);
}

// Every visible control of top that overlaps another (other than its own group), sticks out
// of its parent, or is squeezed below the size its text needs.
QStringList layoutFaults(QWidget* top) {
    QList<QWidget*> controls;
    for (QWidget* widget : top->findChildren<QWidget*>()) {
        if (widget->isVisibleTo(top) && isControl(widget) && !insideEditingWidget(widget, top))
            controls << widget;
    }
    const auto name = [](const QWidget* w) {
        return w->objectName().isEmpty()
                   ? QString(w->metaObject()->className()) +
                         (qobject_cast<const QLabel*>(w)
                              ? " \"" + static_cast<const QLabel*>(w)->text() + "\""
                              : QString())
                   : w->objectName();
    };
    const auto rectIn = [top](const QWidget* w) {
        return QRect(w->mapTo(top, QPoint(0, 0)), w->size());
    };
    QStringList faults;
    for (int i = 0; i < controls.size(); ++i) {
        const QWidget* a = controls[i];
        const QRect ra = rectIn(a);
        if (!QRect(QPoint(0, 0), a->parentWidget()->size()).contains(a->geometry()))
            faults << name(a) + " sticks out of its parent";
        const QSize needed = a->minimumSizeHint();
        const auto* label = qobject_cast<const QLabel*>(a);
        if (qobject_cast<const QAbstractButton*>(a) || qobject_cast<const QComboBox*>(a) ||
            (label != nullptr && !label->wordWrap() && !label->text().isEmpty())) {
            if (a->width() < needed.width() || a->height() < needed.height())
                faults << name(a) + QString(" is squeezed %1x%2 < %3x%4")
                                        .arg(a->width())
                                        .arg(a->height())
                                        .arg(needed.width())
                                        .arg(needed.height());
        }
        for (int j = i + 1; j < controls.size(); ++j) {
            const QWidget* b = controls[j];
            if (!related(a, b) && ra.intersects(rectIn(b)))
                faults << name(a) + " overlaps " + name(b);
        }
    }
    return faults;
}

// The interactive controls of top whose accessible interface has no name, by object name.
QStringList nameless(QWidget* top) {
    QStringList missing;
    for (QWidget* widget : top->findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(top) || insideEditingWidget(widget, top)) continue;
        const bool interactive = widget->focusPolicy() != Qt::NoFocus ||
                                 qobject_cast<QAbstractButton*>(widget) != nullptr;
        if (!interactive || !isControl(widget) || qobject_cast<QLabel*>(widget)) continue;
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
        if (face == nullptr || face->text(QAccessible::Name).trimmed().isEmpty())
            missing << (widget->objectName().isEmpty() ? widget->metaObject()->className()
                                                       : widget->objectName());
    }
    return missing;
}

// Every window of the workbench besides the main window, made the way the program makes it.
std::vector<std::unique_ptr<QWidget>> everyDialog(Options& options, TrusteeSettings& trustees,
                                                  Interaction& ui) {
    std::vector<std::unique_ptr<QWidget>> dialogs;
    ShellDirectories dirs;
    static ScriptedFileDialogs files;
    dialogs.push_back(std::make_unique<TConfigForm>(options, dirs, files));
    dialogs.push_back(std::make_unique<THotKeyForm>(options));
    dialogs.push_back(std::make_unique<HelpWindow>());
    dialogs.push_back(std::make_unique<TEncryptForm>());
    dialogs.push_back(std::make_unique<TPW1Form>(ui));
    dialogs.push_back(std::make_unique<TPW2Form>(nullptr, &ui));
    dialogs.push_back(std::make_unique<TDecryptForm>());
    dialogs.push_back(std::make_unique<TDestDirForm>());
    dialogs.push_back(std::make_unique<TSplitSize>());
    dialogs.push_back(std::make_unique<Tgauge>());
    dialogs.push_back(std::make_unique<TDHForm>());
    dialogs.push_back(std::make_unique<TPrimeNG>());
    dialogs.push_back(std::make_unique<TRNG>());
    dialogs.push_back(std::make_unique<Tslack>());
    dialogs.push_back(std::make_unique<TFileDialog1>());
    dialogs.push_back(std::make_unique<TPubKeySelect>(ui));
    dialogs.push_back(std::make_unique<TCreateKey>(ui));
    dialogs.push_back(
        std::make_unique<TTrusteeForm>(trustees, [](const TrusteeSettings&) { return true; }));
    static RecipientList recipients;
    dialogs.push_back(std::make_unique<TRecipients>(recipients, ui));
    dialogs.push_back(std::make_unique<TPW3Form>(ui));
    return dialogs;
}

}  // namespace

class LayoutTest : public QObject {
    Q_OBJECT

  private:
    Workbench workbench_;
    RecordingInteraction ui_;
    ScriptedFileDialogs files_;

  private slots:
    // The colours the program names stay as named on a light theme and turn into a readable
    // shade of the same hue on a dark one.
    void namedColoursReadOnEveryTheme() {
        const QPalette light = QApplication::palette();
        QPalette dark = light;
        dark.setColor(QPalette::Window, QColor(0x2b, 0x2b, 0x2b));
        dark.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x1e));
        dark.setColor(QPalette::WindowText, QColor(0xe0, 0xe0, 0xe0));
        dark.setColor(QPalette::Text, QColor(0xe0, 0xe0, 0xe0));
        const QColor navy(0, 0, 128);
        for (const bool isDark : {false, true}) {
            const QPalette& palette = isDark ? dark : light;
            QApplication::setPalette(palette);
            Tslack slack;
            slack.start();
            const QColor panel = slack.Panel1->palette().color(QPalette::WindowText);
            QVERIFY(ContrastRatio(panel, palette.color(QPalette::Window)) >= 4.5);
            QCOMPARE(panel.hslHue(), navy.hslHue());
            if (!isDark) QCOMPARE(panel, navy);

            QListWidget list;  // the Encrypt and Wipe lists: navy, black and grey text
            for (const QColor& named : {navy, QColor(Qt::black), QColor(128, 128, 128)}) {
                SetTextColour(&list, named);
                const QColor text = list.palette().color(QPalette::Text);
                if (!isDark)
                    QCOMPARE(text, named);
                else
                    QVERIFY(ContrastRatio(text, palette.color(QPalette::Base)) >= 4.5);
            }
        }
        QApplication::setPalette(light);
    }

    // A screen reader finds a name for every control a user can reach, on every page and in
    // every window; password fields say they are protected, and the meters give their value.
    void everyControlHasAnAccessibleName() {
        TForm1 form(workbench_, ui_, files_, StartArguments{});
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QStringList missing;
        for (int page = 0; page < form.PageControl1->count(); ++page) {
            form.PageControl1->setCurrentIndex(page);
            for (const QString& name : nameless(form.PageControl1->currentWidget()))
                missing << form.PageControl1->tabText(page) + ": " + name;
        }
        // A button's hint is read as its description; a list says what it lists.
        const auto text = [&form](const char* name, QAccessible::Text kind) {
            return QAccessible::queryAccessibleInterface(form.findChild<QWidget*>(name))
                ->text(kind);
        };
        QCOMPARE(text("DecryptOpenBtn", QAccessible::Name), QString("Open"));
        QCOMPARE(text("DecryptOpenBtn", QAccessible::Description), QString("Open a QEX file"));
        QCOMPARE(text("DecryptListBox", QAccessible::Name), QString("Files in the QEX file"));
        Options options;
        TrusteeSettings trustees;
        for (const auto& dialog : everyDialog(options, trustees, ui_)) {
            dialog->show();
            for (const QString& name : nameless(dialog.get()))
                missing << dialog->objectName() + ": " + name;
            for (auto* edit : dialog->findChildren<QLineEdit*>()) {
                if (edit->echoMode() == QLineEdit::Normal) continue;
                QVERIFY(QAccessible::queryAccessibleInterface(edit)->state().passwordEdit);
            }
            for (auto* meter : dialog->findChildren<QProgressBar*>()) {
                meter->setValue(42);
                QAccessibleValueInterface* value =
                    QAccessible::queryAccessibleInterface(meter)->valueInterface();
                QVERIFY(value != nullptr);
                QCOMPARE(value->currentValue().toInt(), 42);
            }
            dialog->hide();
        }
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(", ")));
    }

    // Every window opened at its smallest size keeps its controls apart and whole.
    void dialogsFitTheirMinimumSize() {
        Options options;
        TrusteeSettings trustees;
        QStringList faults;
        for (const auto& dialog : everyDialog(options, trustees, ui_)) {
            dialog->show();
            QCoreApplication::processEvents();
            dialog->resize(dialog->minimumSize());
            QCoreApplication::processEvents();
            for (const QString& fault : layoutFaults(dialog.get()))
                faults << dialog->objectName() + ": " + fault;
            dialog->hide();
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join("; ")));
    }

    // At the smallest size the window allows, no page has overlapping, protruding or
    // squeezed controls.
    void pagesFitTheMinimumSize() {
        TForm1 form(workbench_, ui_, files_, StartArguments{});
        form.resize(form.minimumSize());
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QCOMPARE(form.size(), form.minimumSize());
        for (int page = 0; page < form.PageControl1->count(); ++page) {
            form.PageControl1->setCurrentIndex(page);
            QCoreApplication::processEvents();
            const QStringList faults = layoutFaults(form.PageControl1->currentWidget());
            QVERIFY2(faults.isEmpty(),
                     qPrintable(form.PageControl1->tabText(page) + ": " + faults.join("; ")));
        }
    }

    // The captions stand over their columns, also with the list scrolled sideways: the gaps
    // before the ratio, the date and the CRC are blank right where their captions begin, and
    // the first character of each of those columns is drawn right after.
    void decryptHeadersOverTheirColumns() {
        TForm1 form(workbench_, ui_, files_, StartArguments{});
        form.resize(form.minimumSize());
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.PageControl1->setCurrentIndex(TForm1::DecryptTab);
        QListWidget* list = form.decryptPage->DecryptListBox;
        QHeaderView* header = form.decryptPage->DecryptListHeader;
        EntryHeader entry;
        entry.longName = "N2345678901234567890";
        entry.plainSize = 12345678;
        entry.storedSize = 6790123;
        entry.crc = 0xA1B2C3D4;
        entry.dosDateTime = (45u << 25) | (12u << 21) | (31u << 16) | (23u << 11) | (59u << 5);
        list->addItem(QString::fromStdString(FormatListLine(entry)));
        // A long name pushes its own line out and gives the list something to scroll.
        entry.longName = std::string(60, 'L');
        list->addItem(QString::fromStdString(FormatListLine(entry)));
        QCoreApplication::processEvents();

        const int cell = qCeil(QFontMetricsF(list->font()).horizontalAdvance('0'));
        for (int scroll : {0, 3 * cell}) {
            list->horizontalScrollBar()->setValue(scroll);
            QCoreApplication::processEvents();
            if (scroll > 0) QCOMPARE(list->horizontalScrollBar()->value(), scroll);
            const QImage image = list->viewport()->grab().toImage();
            // Where each caption begins in the line: the ratio column starts with its blank,
            // the date and the CRC right after theirs.
            const struct {
                int section;
                int blankCell;  // the blank cell relative to the caption's start
            } columns[] = {{2, 0}, {3, -1}, {4, -1}};
            for (const auto& column : columns) {
                const QPoint start(header->sectionViewportPosition(column.section), 0);
                const int x =
                    list->viewport()->mapFromGlobal(header->viewport()->mapToGlobal(start)).x();
                const int blank = x + column.blankCell * cell;
                const QString where =
                    QString("column %1, scrolled %2").arg(column.section).arg(scroll);
                QVERIFY2(!inkBetween(list, image, blank + 1, blank + cell - 1), qPrintable(where));
                QVERIFY2(inkBetween(list, image, blank + cell, blank + 2 * cell),
                         qPrintable(where));
            }
        }
    }
};

QTEST_MAIN(LayoutTest)
#include "layout_test.moc"
