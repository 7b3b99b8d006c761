/*
 * Implements TForm1, the main window that owns the six tab pages and ties them to the shared
 * Workbench. The constructor builds the pages, wires the help and Main-page buttons, loads the
 * profile and trustee policy into the workbench, and pushes the page settings into the controls;
 * closeEvent collects them back and saves them. Command-line paths go to the Decrypt or Encrypt
 * page on the first activation. Paths from later starts wait in pendingPaths_ until no job or
 * modal dialog is running. When handOverTarget_ is set it receives the handed-over paths;
 * otherwise Encrypt files go straight into the page's list.
 */
#include "shell/main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>

#include "keys/trustee_location.h"
#include "platform/atomic_file.h"
#include "platform/interaction.h"
#include "sarvel_version.h"
#include "shell/config_form.h"
#include "shell/decrypt_page.h"
#include "shell/editor_page.h"
#include "shell/encrypt_page.h"
#include "shell/help_window.h"
#include "shell/keys_page.h"
#include "shell/main_page.h"
#include "shell/options_store.h"
#include "shell/shell_hooks.h"
#include "shell/widgets.h"
#include "shell/wipe_page.h"
#include "shell/workbench.h"

namespace sarvel {

TForm1::TForm1(Workbench& workbench, Interaction& ui, FileDialogs& dialogs,
               const StartArguments& arguments, QWidget* parent)
    : QMainWindow(parent),
      workbench_(workbench),
      ui_(ui),
      dialogs_(dialogs),
      arguments_(arguments.paths),
      commandLineDone_(arguments.paths.empty()),
      minimizeAtStart_(arguments.minimized) {
    setObjectName("TForm1");
    setWindowTitle("Sarvel " SARVEL_VERSION);
    // Order matters: the later steps read the editor font and fill the page controls, so the pages
    // must exist first.
    buildPages();
    wireMainPage();
    applyScreenSize();
    LoadOptions();
    resize(820, 560);
    setMinimumSize(640, 440);
    // Start centred on the screen.
    if (const QScreen* screen = this->screen()) {
        const QRect area = screen->availableGeometry();
        // resize comes first so width and height are final: an available area centred at (960,
        // 520) and an 820 by 560 window give a top-left corner of (550, 240).
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
}

TForm1::~TForm1() = default;

HelpWindow* TForm1::helpWindow() const {
    return help_;
}

void TForm1::buildPages() {
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName("PageControl1");
    // The six tabs share the width of the window.
    PageControl1->setDocumentMode(true);
    PageControl1->tabBar()->setExpanding(true);
    PageControl1->tabBar()->setDrawBase(true);
    mainPage = new MainPage(PageControl1);
    encryptPage = new EncryptPage(PageControl1);
    decryptPage = new DecryptPage(PageControl1);
    wipePage = new WipePage(PageControl1);
    keysPage = new KeysPage(PageControl1);
    editorPage = new EditorPage(ui_, dialogs_, workbench_.dirs, PageControl1);
    PageControl1->addTab(mainPage, "Main");
    PageControl1->addTab(encryptPage, "Encrypt");
    PageControl1->addTab(decryptPage, "Decrypt");
    PageControl1->addTab(wipePage, "Wipe");
    PageControl1->addTab(keysPage, "Keys");
    PageControl1->addTab(editorPage, "Editor");
    setCentralWidget(PageControl1);
}

// A screen no wider than 80 characters of the editor's font gets a smaller editor font.
void TForm1::applyScreenSize() {
    const QScreen* screen = this->screen();
    if (screen == nullptr) return;
    QPlainTextEdit* editor = editorPage->Editor1;
    // With an 8-pixel 'x', eighty is 640, so only a screen at most 640 pixels wide switches the
    // editor to 9 points.
    const int eighty = 80 * QFontMetrics(editor->font()).horizontalAdvance('x');
    smallScreen_ = screen->geometry().width() <= eighty;
    if (smallScreen_) {
        QFont font = editor->font();
        font.setPointSize(9);
        editor->setFont(font);
    }
}

void TForm1::wireMainPage() {
    connect(mainPage->MainExitBtn, &QPushButton::clicked, this, &QWidget::close);
    connect(mainPage->MainConfigBtn, &QPushButton::clicked, this, &TForm1::MainConfigBtnClick);
    const auto help = [this](QPushButton* button, const char* topic) {
        connect(button, &QPushButton::clicked, this, [this, topic] { showHelp(topic); });
    };
    help(mainPage->MainHelpBtn, "main");
    help(encryptPage->EncryptHelpBtn, "encrypt");
    help(decryptPage->DecryptHelpBtn, "decrypt");
    help(wipePage->WipeHelpBtn, "wipe");
    help(keysPage->KeyHelpBtn, "keymgmt");
    connect(editorPage, &EditorPage::helpRequested, this, &TForm1::showHelp);
}

void TForm1::LoadOptions() {
    // The trustee values overwrite whatever the profile load put into the options, so the trustee
    // file decides the threshold and the password switch.
    workbench_.trustee = FindTrusteePolicy(workbench_.trusteeFolders).policy;
    sarvel::LoadOptions(workbench_.profilePath, QDir::currentPath().toStdString(),
                        workbench_.options, workbench_.dirs, workbench_.pages);
    workbench_.options.trusteeThreshold = workbench_.trustee.threshold;
    workbench_.options.passwordDisabled = workbench_.trustee.passwordEncryptionDisabled;
    applyPageSettings();
}

bool TForm1::SaveOptions() {
    // The controls hold the live page settings, so they are copied into workbench_.pages before
    // writing.
    collectPageSettings();
    bool separated = false;
    const bool saved = sarvel::SaveOptions(workbench_.profilePath, workbench_.options,
                                           workbench_.dirs, workbench_.pages, &separated);
    if (separated) TellSeparatedLinks(ui_, workbench_.profilePath);
    return saved;
}

void TForm1::applyPageSettings() {
    const PageSettings& pages = workbench_.pages;
    SetCheckedIndex(encryptPage->EncryptSourceGB, pages.encryptSource);
    SetCheckedIndex(encryptPage->EncryptTargetGB, pages.encryptTarget);
    SetCheckedIndex(decryptPage->DecryptSourceGB, pages.decryptSource);
    SetCheckedIndex(decryptPage->DecryptTargetGB, pages.decryptTarget);
    SetCheckedIndex(wipePage->WipeSourceGB, pages.wipeSource);
    SetCheckedIndex(keysPage->Signature, pages.signature);
    wipePage->WipeSpinEdit->setValue(pages.wipePasses);
}

void TForm1::collectPageSettings() {
    PageSettings& pages = workbench_.pages;
    pages.encryptSource = CheckedIndex(encryptPage->EncryptSourceGB);
    pages.encryptTarget = CheckedIndex(encryptPage->EncryptTargetGB);
    pages.decryptSource = CheckedIndex(decryptPage->DecryptSourceGB);
    pages.decryptTarget = CheckedIndex(decryptPage->DecryptTargetGB);
    pages.wipeSource = CheckedIndex(wipePage->WipeSourceGB);
    pages.signature = CheckedIndex(keysPage->Signature);
    pages.wipePasses = wipePage->WipeSpinEdit->value();
}

void TForm1::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!shown_) {
        shown_ = true;
        // Some platforms never report the first activation; do its work once shown.
        QTimer::singleShot(0, this, &TForm1::activated);
    }
}

void TForm1::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) activated();
}

void TForm1::activated() {
    editorPage->RefreshButtons();
    if (!commandLineDone_) {
        commandLineDone_ = true;
        handOver(arguments_);
    }
    handPendingOver();
    // Minimising comes after the hand-over, so the start paths reach their page before the window
    // goes down.
    if (minimizeAtStart_) {
        minimizeAtStart_ = false;
        showMinimized();
    }
}

void TForm1::handOver(const std::vector<std::string>& paths) {
    const HandOver plan = PlanHandOver(paths, QDir::currentPath().toStdString());
    if (plan.page == HandOver::Page::Decrypt) {
        PageControl1->setCurrentWidget(decryptPage);
        SetCheckedIndex(decryptPage->DecryptSourceGB, 0);
        decryptPath_ = plan.path;
        // Without a target the path is only kept in decryptPath_ for the page to take later.
        if (handOverTarget_) handOverTarget_->OpenCommandLinePath(plan.path);
    } else if (plan.page == HandOver::Page::Encrypt) {
        PageControl1->setCurrentWidget(encryptPage);
        SetCheckedIndex(encryptPage->EncryptSourceGB, 0);
        if (handOverTarget_) {
            handOverTarget_->AddCommandLineFiles(plan.files);
        } else {
            addToEncryptList(plan.files);
        }
    }
}

// Until the Encrypt page's own list logic is plugged in, the files go straight into its list.
void TForm1::addToEncryptList(const std::vector<std::string>& files) {
    QListWidget* list = encryptPage->EncryptListBox;
    for (const std::string& file : files) {
        const QString path = QString::fromStdString(file);
        // An exact text match means a path already listed is not added twice.
        if (list->findItems(path, Qt::MatchExactly).isEmpty()) list->addItem(path);
    }
    qint64 bytes = 0;
    // The total covers the whole list, not just the new files; a path that no longer exists counts
    // as 0 bytes.
    for (int i = 0; i < list->count(); ++i) bytes += QFileInfo(list->item(i)->text()).size();
    const int count = list->count();
    encryptPage->EncryptLabel->setText(
        QString("%1 file%2, %3 bytes").arg(count).arg(count == 1 ? "" : "s").arg(bytes));
}

void TForm1::secondStart(const QStringList& arguments) {
    bringToFront();
    for (const QString& argument : arguments) {
        // Both spellings of the minimise flag are dropped; every other argument is treated as a
        // path.
        if (argument != "-minimized" && argument != "--minimized") {
            pendingPaths_.push_back(argument.toStdString());
        }
    }
    // While the window is busy the paths stay queued and go out on a later activation.
    handPendingOver();
}

bool TForm1::busy() const {
    return !isEnabled() || QApplication::activeModalWidget() != nullptr;
}

// Paths from a second start wait while a job or a dialog is running: a list must not change
// under a pipeline that reads it.
void TForm1::handPendingOver() {
    if (pendingPaths_.empty() || busy()) return;
    std::vector<std::string> paths;
    // Swapping empties the queue before the hand-over, so paths arriving during it are kept for
    // the next round.
    paths.swap(pendingPaths_);
    handOver(paths);
}

void TForm1::requestClose() {
    // A close request while busy is dropped, not deferred.
    if (busy()) return;
    close();
}

void TForm1::bringToFront() {
    if (isMinimized()) {
        // Only the minimised bit is cleared, so a window that was maximised before comes back
        // maximised.
        setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    }
    show();
    raise();
    activateWindow();
}

void TForm1::showHelp(const QString& topic) {
    // help_ is a QPointer, so a help window that has been deleted reads as null and a new one is
    // built.
    if (!help_) help_ = new HelpWindow(this);
    help_->showTopic(topic);
}

void TForm1::MainConfigBtnClick() {
    TConfigForm form(workbench_.options, workbench_.dirs, ui_, dialogs_, this);
    form.setKeySelector(keySelector_);
    form.setTrusteeEditor(trusteeEditor_);
    form.setHelp([this](const QString& topic) { showHelp(topic); });
    form.exec();
    // The signal is emitted after every close of the dialog, accepted or not.
    emit configurationChanged();
}

void TForm1::closeEvent(QCloseEvent* event) {
    // A refused editor question cancels the exit before anything is saved or announced.
    if (!editorPage->SaveChangesQuestion()) {
        event->ignore();
        return;
    }
    SaveOptions();
    // closing is emitted only after the options are saved and the exit is certain.
    emit closing();
    if (help_) help_->close();
    event->accept();
}

void TForm1::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    // Tab width = page control width / 6; the expanding tab bar shares it out evenly, and a
    // minimum keeps the captions whole in a narrow window.
    const int tabWidth = PageControl1->width() / 6;
    PageControl1->tabBar()->setStyleSheet(
        QString("QTabBar::tab { min-width: %1px; }").arg(qMax(40, tabWidth - 24)));
}

}  // namespace sarvel
