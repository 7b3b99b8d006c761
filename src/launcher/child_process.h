#pragma once
// Starting the workbench and the e-mail program: a new process from an argument vector,
// with no descriptor of ours beyond standard input, output and error.

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace sarvel {

struct SpawnOptions {
    // A session of its own, so that the process outlives us and our terminal.
    bool newSession = false;
};

struct SpawnResult {
    pid_t pid = -1;
    int error = 0;  // errno when the program could not be started
};

// Starts arguments[0] (searched in PATH when it holds no '/') with the arguments.
SpawnResult SpawnProgram(const std::vector<std::string>& arguments, const SpawnOptions& options);

// Waits without limit until the child ends; its exit status (128 + signal when a signal
// ended it), or nothing when it is not our child.
std::optional<int> WaitForChild(pid_t pid);

// True while the child runs; a child that has ended is reaped.
bool ChildRunning(pid_t pid);

}  // namespace sarvel
