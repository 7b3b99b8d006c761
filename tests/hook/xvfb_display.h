#pragma once
// A private X server for one test program: Xvfb on the display number the test is given
// (SARVEL_TEST_DISPLAY, else the fallback), started before the test and stopped after it.
// DISPLAY points at it while it runs.

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

extern char** environ;

namespace sarvel::testing {

class XvfbDisplay {
  public:
    explicit XvfbDisplay(int fallback) {
        const char* given = std::getenv("SARVEL_TEST_DISPLAY");
        name_ = ":" +
                std::string(given != nullptr && *given != '\0' ? given : std::to_string(fallback));
        std::string program = "Xvfb";
        std::string screen = "-screen";
        std::string zero = "0";
        std::string geometry = "1024x768x24";
        std::string noTcp = "-nolisten";
        std::string tcp = "tcp";
        std::string noReset = "-noreset";
        char* argv[] = {program.data(), name_.data(), screen.data(),  zero.data(), geometry.data(),
                        noTcp.data(),   tcp.data(),   noReset.data(), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", 1, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", 1, 0);
        if (posix_spawnp(&pid_, "Xvfb", &actions, nullptr, argv, environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        if (pid_ <= 0) return;
        // Ready once a client can connect; a display already in use makes Xvfb exit.
        for (int tries = 0; tries < 200 && !ready_; ++tries) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return;
            }
            xcb_connection_t* probe = xcb_connect(name_.c_str(), nullptr);
            ready_ = xcb_connection_has_error(probe) == 0;
            xcb_disconnect(probe);
        }
        if (ready_) setenv("DISPLAY", name_.c_str(), 1);
    }
    ~XvfbDisplay() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
    }
    XvfbDisplay(const XvfbDisplay&) = delete;
    XvfbDisplay& operator=(const XvfbDisplay&) = delete;

    bool ready() const { return ready_; }
    const std::string& name() const { return name_; }

  private:
    std::string name_;
    pid_t pid_ = -1;
    bool ready_ = false;
};

}  // namespace sarvel::testing
