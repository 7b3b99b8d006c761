// qexmail: runs the user's e-mail program while the workbench waits minimised beside it, so
// that the workbench's hot key is at hand while mail is written. When the e-mail program
// has run for more than three seconds, the workbench is closed again.

#include <unistd.h>

#include <QApplication>
#include <QMessageBox>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "launcher/child_process.h"
#include "launcher/command_words.h"
#include "launcher/mail_setting.h"
#include "launcher/workbench_link.h"
#include "platform/file_paths.h"
#include "shell/instance_channel.h"

namespace {

using namespace sarvel;

// An e-mail program that ends sooner than this was only a quick look: the workbench stays.
constexpr long long kSessionMilliseconds = 3000;
// The run time counted when the e-mail program could not be started at all.
constexpr long long kFailedRunMilliseconds = 9999;

// Every message goes to a box, and to standard error for whoever started us from a shell.
void showError(const std::string& text) {
    std::fprintf(stderr, "qexmail: %s\n", text.c_str());
    QMessageBox box(QMessageBox::Critical, "Qexmail error", QString::fromStdString(text),
                    QMessageBox::Ok);
    box.exec();
}

std::string homeFolder() {
    const char* home = std::getenv("HOME");
    return home != nullptr ? home : "";
}

// Runs the e-mail program in its own folder and waits for it to end; the milliseconds it
// ran, or nothing when it could not be started.
std::optional<long long> runMailProgram(const std::string& commandLine) {
    const auto words = SplitCommandWords(commandLine, homeFolder());
    if (!words || words->empty()) return std::nullopt;
    const std::string& program = words->front();
    if (program.find('/') != std::string::npos && ::chdir(DirectoryOf(program).c_str()) != 0) {
        // Staying in our own folder does not keep the program from running.
    }
    const auto begin = std::chrono::steady_clock::now();
    const SpawnResult mail = SpawnProgram(*words, SpawnOptions{});
    if (mail.pid < 0) return std::nullopt;
    WaitForChild(mail.pid);
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 begin)
        .count();
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("qexmail");
    QApplication::setDesktopFileName("org.sarvel.Qexmail");

    const std::string mailProgram = ConfiguredMailProgram();
    if (mailProgram.empty()) {
        showError(
            "You must specify an e-mail program before\nrunning this program.  This option is "
            "set\nby clicking the Configure button in Sarvel.");
        return 1;
    }

    // The workbench is the sarvel3 beside us; a running one takes over from the new copy.
    const std::string workbench = JoinPath(ProgramDirectory(), "sarvel3");
    WorkbenchLink link(DefaultInstanceName());
    const bool wasRunning = link.answers();
    const SpawnResult started = SpawnProgram({workbench}, SpawnOptions{.newSession = true});
    if (started.pid < 0) {
        showError("Error running " + workbench);
        return 1;
    }
    link.minimize(started.pid, wasRunning);

    // The workbench goes on running if the user only glanced at their mail.
    long long elapsed = kFailedRunMilliseconds;
    if (const auto ran = runMailProgram(mailProgram)) {
        elapsed = *ran;
    } else {
        showError(mailProgram +
                  "\n\nCould not run the program listed above.  Check the\nConfigure options in "
                  "Sarvel and make sure the full\npath of your e-mail program is specified "
                  "correctly.");
    }
    if (elapsed > kSessionMilliseconds) link.close();
    return 0;
}
