/*
 * Implements Interaction with Qt dialogs parented to the main window. Each message builds a modal
 * QMessageBox, sizes it through PrepareMessageBox and maps the pressed button to a Reply. The
 * progress windows and the two password forms are created on first use and tracked through
 * QPointer, so a destroyed window reads as null and is rebuilt. The destructor deletes them.
 * progress switches the active_ window and keeps the main window disabled while a run is up.
 * cancelled_ stays set from the first Cancel until progressEnd, which must be called before a new
 * run can start. The directory and split prompts are built fresh on the stack for each call.
 */
#include "container/gui/qt_interaction.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QPushButton>
#include <QScreen>
#include <QSpacerItem>
#include <QTimer>
#include <algorithm>

#include "container/gui/dest_dir_form.h"
#include "container/gui/gauge.h"
#include "container/gui/pw1_form.h"
#include "container/gui/pw2_form.h"
#include "container/gui/split_size_form.h"
#include "crypto/gui/dh_form.h"
#include "crypto/gui/prime_form.h"
#include "wipe/gui/slack_form.h"

namespace sarvel {
namespace {

QString fromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

// "\r\n" is replaced first so that each pair becomes one break, not two; "a\r\nb\rc" becomes
// "a\nb\nc".
QString MessageText(std::string_view text) {
    QString result = fromUtf8(text);
    result.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    result.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return result;
}

QString BoxTitle() {
    return QStringLiteral("Sarvel");
}

void PrepareMessageBox(QMessageBox& box) {
    box.setWindowTitle(BoxTitle());
    // Plain text, so any markup characters in a message are shown literally.
    box.setTextFormat(Qt::PlainText);
    // QMessageBox sizes itself from its text alone and ignores a minimum width, so a spacer
    // across the bottom of its grid holds it open: room for the title next to the window
    // manager's buttons, and for the longest line of the text without wrapping it.
    const QFontMetrics metrics(box.font());
    int longest = 0;
    // Each '\n'-separated line is measured, so the box's text must already be set before this is
    // called.
    for (const QString& line : box.text().split(QLatin1Char('\n')))
        longest = qMax(longest, metrics.horizontalAdvance(line));
    // No icon pixmap means no room for an icon; otherwise the pixmap width plus 24.
    const int iconRoom = box.iconPixmap().isNull() ? 0 : box.iconPixmap().width() + 24;
    // When the box has no screen, a 1024x768 area stands in for the cap below.
    const QRect screen = box.screen() ? box.screen()->availableGeometry() : QRect(0, 0, 1024, 768);
    // Example: a 60-pixel title gives 60 * 3 / 2 + 160 = 250.
    const int titleRoom = metrics.horizontalAdvance(box.windowTitle()) * 3 / 2 + 160;
    // Example: a 300-pixel longest line and a 32-pixel icon give 396; with a title room of 250 and
    // an average character width of 7 (36 * 7 = 252), 396 wins. A 1920-pixel screen caps the width
    // at 1440.
    const int width =
        std::min(std::max({longest + iconRoom + 40, titleRoom, metrics.averageCharWidth() * 36}),
                 screen.width() * 3 / 4);
    // When the layout is not a grid, no spacer is added and the box keeps its own size.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
        // A zero-height spacer in a new last row that spans every column sets only the minimum
        // width.
        grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                      grid->rowCount(), 0, 1, grid->columnCount());
    }
}

QMessageBox::Icon BoxIcon(Box box) {
    switch (box) {
        case Box::Error:
            return QMessageBox::Critical;
        case Box::Warning:
            return QMessageBox::Warning;
        case Box::Information:
            return QMessageBox::Information;
        case Box::Confirmation:
            return QMessageBox::Question;
    }
    // Reached only for a value outside the four enumerators.
    return QMessageBox::NoIcon;
}

QtInteraction::QtInteraction(QWidget* mainWindow) : mainWindow_(mainWindow) {}

// A QPointer whose dialog has already been destroyed yields null, and deleting null does nothing.
QtInteraction::~QtInteraction() {
    for (QDialog* window : {static_cast<QDialog*>(gauge_), static_cast<QDialog*>(dh_),
                            static_cast<QDialog*>(pw1_), static_cast<QDialog*>(pw2_),
                            static_cast<QDialog*>(prime_), static_cast<QDialog*>(slack_)}) {
        delete window;
    }
}

Reply QtInteraction::message(Topic, Box box, std::string_view text, Buttons buttons) {
    QMessageBox dialog(BoxIcon(box), BoxTitle(), MessageText(text), QMessageBox::NoButton,
                       mainWindow_);
    // Stays null except for YesNoCancelAll, and the null check below keeps it from matching a null
    // clickedButton.
    QAbstractButton* all = nullptr;
    switch (buttons) {
        case Buttons::Ok:
            dialog.setStandardButtons(QMessageBox::Ok);
            break;
        case Buttons::OkCancel:
            dialog.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
            break;
        case Buttons::YesNo:
            dialog.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
            break;
        case Buttons::YesNoCancel:
            dialog.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
            break;
        case Buttons::YesNoCancelAll:
            dialog.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
            // The ampersand gives the button the Alt+A shortcut; the button sits in the Yes role.
            all = dialog.addButton("&All", QMessageBox::YesRole);
            break;
    }
    PrepareMessageBox(dialog);
    dialog.exec();
    QAbstractButton* pressed = dialog.clickedButton();
    // Tested first because standardButton reports NoButton for the added All button.
    if (pressed != nullptr && pressed == all) return Reply::All;
    // Cancel, and a close without any button, fall through to the answer below: Cancel for
    // OkCancel and both YesNoCancel sets.
    switch (dialog.standardButton(pressed)) {
        case QMessageBox::Ok:
            return Reply::Ok;
        case QMessageBox::Yes:
            return Reply::Yes;
        case QMessageBox::No:
            return Reply::No;
        default:
            break;
    }
    // Escape or the close box: the safe answer of the set.
    return buttons == Buttons::Ok      ? Reply::Ok
           : buttons == Buttons::YesNo ? Reply::No
                                       : Reply::Cancel;
}

// Builds each window kind once and rebuilds it if its QPointer has gone null; an unknown kind
// gives nullptr.
QDialog* QtInteraction::windowFor(ProgressWindow kind) {
    switch (kind) {
        case ProgressWindow::Gauge:
            if (!gauge_) gauge_ = new Tgauge(mainWindow_);
            return gauge_;
        case ProgressWindow::Exponentiation:
            if (!dh_) dh_ = new TDHForm(mainWindow_);
            return dh_;
        case ProgressWindow::PrimeSearch:
            if (!prime_) prime_ = new TPrimeNG(mainWindow_);
            return prime_;
        case ProgressWindow::Slack:
            if (!slack_) slack_ = new Tslack(mainWindow_);
            return slack_;
    }
    return nullptr;
}

bool QtInteraction::progress(const Progress& state) {
    // After a Cancel, every further call returns false without touching any window until
    // progressEnd.
    if (cancelled_) return false;
    QDialog* window = windowFor(state.window);
    if (window != active_) {
        // A new run, or a run that moves on to another kind of window.
        if (active_) active_->hide();
        active_ = window;
        // start runs only when a window becomes active, not on every update; the prime search also
        // receives the bit count.
        if (state.window == ProgressWindow::Gauge) gauge_->start();
        if (state.window == ProgressWindow::Exponentiation) dh_->start();
        if (state.window == ProgressWindow::PrimeSearch) prime_->start(state.primeBits);
        if (state.window == ProgressWindow::Slack) slack_->start();
        // The main window is disabled for the whole run, and the progress window is enabled
        // explicitly.
        if (mainWindow_) mainWindow_->setEnabled(false);
        window->setEnabled(true);
        window->show();
    }
    // The state is shown both before and after pending events are processed, so a Cancel pressed
    // during processEvents is caught in the same call.
    cancelled_ = !update(state);
    if (!cancelled_) {
        QCoreApplication::processEvents();
        cancelled_ = !update(state);
    }
    // This hides the window and re-enables the main window, but cancelled_ stays true.
    if (cancelled_) closeWindow();
    return !cancelled_;
}

// Shows the state and tells whether the window's Cancel is still unpressed.
bool QtInteraction::update(const Progress& state) {
    const QString caption = fromUtf8(state.caption);
    const QString line = fromUtf8(state.line);
    switch (state.window) {
        case ProgressWindow::Gauge:
            if (gauge_->cancelled()) return false;
            gauge_->setWindowTitle(caption);
            gauge_->update(caption, line, state.current, state.overall);
            return true;
        case ProgressWindow::Exponentiation:
            if (dh_->cancelled()) return false;
            dh_->update(caption, line, state.current);
            return true;
        case ProgressWindow::PrimeSearch:
            if (prime_->cancelled()) return false;
            prime_->update(state.primeBits, state.q, state.p);
            return true;
        case ProgressWindow::Slack:
            if (slack_->cancelled()) return false;
            slack_->update(caption, line);
            return true;
    }
    return true;
}

void QtInteraction::closeWindow() {
    if (active_) active_->hide();
    active_ = nullptr;
    // The main window is re-enabled even when no progress window was active.
    if (mainWindow_) mainWindow_->setEnabled(true);
}

void QtInteraction::progressEnd() {
    closeWindow();
    // The only place cancelled_ is cleared.
    cancelled_ = false;
}

void QtInteraction::pause(int milliseconds) {
    // A local event loop keeps the windows painted and answering without spinning.
    QEventLoop loop;
    // A negative wait is clamped to 0; the loop still runs until the single-shot timer fires.
    QTimer::singleShot(qMax(0, milliseconds), &loop, &QEventLoop::quit);
    loop.exec();
}

TPW1Form* QtInteraction::pw1Form() {
    // The form gets *this so that its rule and conversion errors appear as message boxes from this
    // class.
    if (!pw1_) pw1_ = new TPW1Form(*this, mainWindow_);
    return pw1_;
}

TPW2Form* QtInteraction::pw2Form() {
    // The form gets a pointer to this class so it can report characters that fail conversion.
    if (!pw2_) pw2_ = new TPW2Form(mainWindow_, this);
    return pw2_;
}

std::optional<NewPassword> QtInteraction::askNewPassword() {
    return pw1Form()->ask();
}

std::optional<SecureString> QtInteraction::askPassword(std::string_view caption,
                                                       bool caseSensitive) {
    return pw2Form()->ask(caption, caseSensitive);
}

std::optional<std::string> QtInteraction::chooseDirectory(std::string_view title,
                                                          std::string_view startDirectory) {
    TDestDirForm form(mainWindow_);
    form.setWindowTitle(fromUtf8(title));
    form.setDirectory(fromUtf8(startDirectory));
    // Cancel gives nullopt; an accepted path is returned as a UTF-8 std::string.
    if (form.exec() != QDialog::Accepted) return std::nullopt;
    return form.directory().toStdString();
}

std::optional<int> QtInteraction::askSplitPieces(int maxPieces, uint32_t dataLines) {
    // A limit below 2 pieces means no split can be offered, so the dialog is never shown.
    if (maxPieces < 2) return std::nullopt;
    TSplitSize form(mainWindow_);
    form.prepare(dataLines);
    if (form.exec() != QDialog::Accepted) return std::nullopt;
    // Clamped to 2..maxPieces whatever the spin box allows; with maxPieces 5, a choice of 9 gives
    // 5.
    return qBound(2, form.pieces(), maxPieces);
}

}  // namespace sarvel
