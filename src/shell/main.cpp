// sarvel3, the workbench. One instance per user: a second start hands its arguments to the
// running one, which comes to the front, and ends.

#include <QApplication>
#include <QDir>
#include <QIcon>

#include "container/gui/qt_interaction.h"
#include "crypto/gui/rng_dialog.h"
#include "crypto/random.h"
#include "keys/trustee_location.h"
#include "platform/process_setup.h"
#include "shell/command_line.h"
#include "shell/crypto_pages.h"
#include "shell/file_dialogs.h"
#include "shell/foreign_window.h"
#include "shell/hot_key.h"
#include "shell/hot_key_service.h"
#include "shell/instance_channel.h"
#include "shell/key_dialogs.h"
#include "shell/keys_controller.h"
#include "shell/main_window.h"
#include "shell/options_store.h"
#include "shell/page_dialogs.h"
#include "shell/workbench.h"

int main(int argc, char** argv) {
    using namespace sarvel;
    PrepareProcess();
    QApplication app(argc, argv);
    QApplication::setApplicationName("Sarvel 3.1");
    QApplication::setDesktopFileName("org.sarvel.Sarvel3");
    QApplication::setWindowIcon(QIcon(":/icons/sarvel3.svg"));
    // Style and palette come from the desktop's platform theme, dark mode included.

    const QStringList given = QApplication::arguments().mid(1);
    // ParseStartArguments takes standard strings, so each argument after the program name is
    // converted one by one.
    std::vector<std::string> arguments;
    for (const QString& argument : given) arguments.push_back(argument.toStdString());
    const StartArguments start = ParseStartArguments(arguments);

    // A running workbench takes over our arguments and comes to the front. It started in
    // another folder, so relative paths are made absolute here, against ours.
    const QString channel = DefaultInstanceName();
    QStringList handed;
    // The flag travels as "--minimized"; secondStart on the receiving side drops both spellings,
    // so it is never taken for a path.
    if (start.minimized) handed << "--minimized";
    for (const std::string& path : AbsolutePaths(start.paths, QDir::currentPath().toStdString()))
        handed << QString::fromStdString(path);
    const InstanceRequest activate{"activate", handed};
    // A true result means a running workbench took the request, so this start ends here without
    // building a window.
    if (SendInstanceRequest(channel, activate, 2000)) return 0;
    InstanceServer server;
    // If listening fails, another start may have claimed the name in between, so the request is
    // sent once more; when that also fails, this process carries on as the workbench.
    if (!server.listen(channel) && SendInstanceRequest(channel, activate, 2000)) return 0;

    // The profile path and trustee folders must be set before TForm1 is built, because its
    // constructor calls LoadOptions, which reads both.
    Workbench workbench;
    workbench.profilePath = ProfilePath();
    workbench.trusteeFolders = TrusteeSearchFolders();
    GeneralRandom general = GeneralRandom::FromClock();

    QtInteraction ui;
    SystemFileDialogs dialogs;
    TForm1 form(workbench, ui, dialogs, start);
    ui.setMainWindow(&form);
    SystemPageDialogs pageDialogs;
    CryptoPages cryptoPages(form, workbench, ui, dialogs, pageDialogs);
    SystemKeyDialogs keyDialogs(ui, dialogs, workbench.dirs,
                                [&form](const QString& topic) { form.showHelp(topic); });
    auto* keys = new KeysController(form, workbench, ui, dialogs, keyDialogs);
    // Before a signature is made, an open Decrypt session is closed through its own Close button
    // handler.
    keys->setBeforeSignature([&cryptoPages] {
        if (cryptoPages.decrypt->isOpen()) cryptoPages.decrypt->DecryptCloseBtnClick();
    });
    TRNG entropy(&form);
    PoolRandom pool(general, entropy);
    // The workbench keeps only pointers to these two locals, which live until exec returns; they
    // are set after the form is built, so its constructor never sees them.
    workbench.general = &general;
    workbench.pool = &pool;
    QexHookLibrary hookLibrary;
    X11ForeignWindows foreignWindows;
    HotKeyService hotKey(form, workbench, ui, cryptoPages, hookLibrary, foreignWindows, keys);

    QObject::connect(&server, &InstanceServer::activateRequested, &form, &TForm1::secondStart);
    QObject::connect(&server, &InstanceServer::minimizeRequested, &form, &QWidget::showMinimized);
    // Close requests go through requestClose, which ignores them while a job or a modal dialog
    // runs.
    QObject::connect(&server, &InstanceServer::closeRequested, &form, &TForm1::requestClose);
    // Showing the form triggers showEvent, which queues the first activated call and with it the
    // command-line hand-over.
    form.show();
    return QApplication::exec();
}
