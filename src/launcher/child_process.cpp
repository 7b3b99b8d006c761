/*
 * Starts programs with posix_spawnp and collects their ends with waitpid. SpawnProgram builds a
 * null-ended argv that points into the caller's strings. The child gets only descriptors 0-2, no
 * blocked signals, default handling for every signal and, on request, a session of its own.
 * WaitForChild and ChildRunning then reap it by pid.
 */
#include "launcher/child_process.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

extern char** environ;

namespace sarvel {
namespace {

int statusOf(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    // A child killed by signal 9 reports 137, as shells report it.
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return status;
}

}  // namespace

SpawnResult SpawnProgram(const std::vector<std::string>& arguments, const SpawnOptions& options) {
    SpawnResult result;
    // With no program name nothing is started and ENOENT is reported.
    if (arguments.empty() || arguments.front().empty()) {
        result.error = ENOENT;
        return result;
    }
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    // Only the standard streams are handed on: our display connection, sockets and files
    // stay ours.
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    // An empty mask, plus every signal set back to default, undoes whatever this process blocks or
    // ignores, which the child would otherwise inherit.
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    if (options.newSession) flags |= POSIX_SPAWN_SETSID;
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes, flags);

    pid_t pid = -1;
    const int error =
        ::posix_spawnp(&pid, argv.front(), &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    // On failure pid stays -1, which is what callers test.
    if (error != 0) {
        result.error = error;
    } else {
        result.pid = pid;
    }
    return result;
}

std::optional<int> WaitForChild(pid_t pid) {
    int status = 0;
    for (;;) {
        const pid_t done = ::waitpid(pid, &status, 0);
        if (done == pid) return statusOf(status);
        // EINTR retries the wait; any other error, such as a pid that is not our child, returns
        // nothing.
        if (done < 0 && errno != EINTR) return std::nullopt;
    }
}

bool ChildRunning(pid_t pid) {
    int status = 0;
    pid_t done;
    do {
        done = ::waitpid(pid, &status, WNOHANG);
    } while (done < 0 && errno == EINTR);
    // 0 means still running. The pid means the child ended and is now reaped. -1, which also comes
    // back for a child already reaped, reads as not running.
    return done == 0;
}

}  // namespace sarvel
