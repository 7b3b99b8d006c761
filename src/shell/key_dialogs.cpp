/*
 * Implements the real key windows over the shared file dialogs and the shell's remembered
 * directories. Each call builds its modal form, wires help or ring choosing back to this object's
 * members, and returns the form's answer.
 */
#include "shell/key_dialogs.h"

#include <QFileInfo>

#include "keys/gui/create_key_form.h"
#include "shell/file_dialogs.h"
#include "shell/options.h"

namespace sarvel {

std::string ChooseKeyRing(QWidget* parent, FileDialogs& files, ShellDirectories& dirs) {
    const QString chosen =
        files.openFileName(parent, "Select a key ring file to open",
                           QString::fromStdString(dirs.keyDir), "Key ring files (*.ppk)");
    // Cancelling leaves the key directory as it was; a choice moves it to the chosen file's
    // folder.
    if (chosen.isEmpty()) return {};
    const QFileInfo info(chosen);
    dirs.keyDir = info.absolutePath().toStdString();
    return info.absoluteFilePath().toStdString();
}

SystemKeyDialogs::SystemKeyDialogs(Interaction& ui, FileDialogs& files, ShellDirectories& dirs,
                                   std::function<void(const QString&)> help)
    : ui_(ui), files_(files), dirs_(dirs), help_(std::move(help)) {}

std::optional<KeyRequest> SystemKeyDialogs::createKey(QWidget* parent, const QString& ringName) {
    TCreateKey form(ui_, parent);
    // The help callback is optional; without one a help request from the form does nothing, and
    // with one it opens the createkey topic.
    form.setHelp([this] {
        if (help_) help_("createkey");
    });
    return form.ask(ringName, Today());
}

std::optional<SelectedKey> SystemKeyDialogs::selectKey(QWidget* parent, const QString& caption,
                                                       const std::string& ring,
                                                       const std::string& label) {
    TPubKeySelect form(ui_, parent);
    // Rings chosen from inside the selection form go through ChooseKeyRing, so they move the same
    // key directory the Keys page uses.
    form.setRingChooser([this](QWidget* owner) { return ChooseKeyRing(owner, files_, dirs_); });
    return form.ask(caption, ring, label);
}

void SystemKeyDialogs::editTrustees(QWidget* parent, TrusteeSettings& settings,
                                    const QString& location, TTrusteeForm::Save save) {
    TTrusteeForm form(settings, std::move(save), parent);
    form.setLocation(location);
    form.exec();
}

}  // namespace sarvel
