// `sarvel wipe` end to end through the real program.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>

#include "wipe_test_support.h"

namespace sarvel {
namespace {

using testing::Exists;
using testing::ReadFile;
using testing::ScratchDir;
using testing::ScratchMount;
using testing::WriteFile;

// Holds the exit status, or -1 when the command could not be started or did not exit normally,
// plus stdout and stderr together.
struct Outcome {
    int status = -1;
    std::string output;
};

// Runs sarvel with the arguments (shell words) without a controlling terminal.
Outcome RunSarvel(const std::string& arguments) {
    const std::string program = std::string(SARVEL_BIN_DIR) + "/sarvel";
    // setsid runs the program in a new session with no controlling terminal, and stdin is
    // /dev/null, so it cannot ask the user; 2>&1 merges errors into the output.
    const std::string command = "setsid " + program + " wipe " + arguments + " </dev/null 2>&1";
    Outcome outcome;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return outcome;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) outcome.output.append(buffer, n);
    const int status = pclose(pipe);
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return outcome;
}

// Wraps a path in single quotes so the shell keeps a name with spaces, such as "b b", as one word.
std::string Quoted(const std::string& path) {
    return "'" + path + "'";
}

class WipeCommand : public ::testing::Test {
  protected:
    void SetUp() override {
        // Skips rather than fails when the program was not built into SARVEL_BIN_DIR.
        if (!Exists(std::string(SARVEL_BIN_DIR) + "/sarvel")) GTEST_SKIP() << "sarvel is not built";
    }
};

TEST_F(WipeCommand, WipesFilesWithYesAndRefusesToAskWithoutATerminal) {
    ScratchDir dir;
    WriteFile(dir / "a", std::string(5000, 'a'));
    WriteFile(dir / "b b", "b");
    Outcome asked = RunSarvel(Quoted(dir / "a"));
    // Without --yes the program prints its question, exits 1 and leaves the file alone.
    EXPECT_EQ(asked.status, 1);
    EXPECT_NE(asked.output.find("Wipe 1 file in wipe list?\nPasses selected: 1"),
              std::string::npos);
    EXPECT_EQ(ReadFile(dir / "a"), std::string(5000, 'a'));

    Outcome wiped = RunSarvel("--yes -n 3 " + Quoted(dir / "a") + " " + Quoted(dir / "b b"));
    EXPECT_EQ(wiped.status, 0) << wiped.output;
    EXPECT_EQ(wiped.output, "2 files wiped.\n");
    EXPECT_FALSE(Exists(dir / "a"));
    EXPECT_FALSE(Exists(dir / "b b"));
}

TEST_F(WipeCommand, FailuresAndUsageErrorsHaveTheirExitStatus) {
    ScratchDir dir;
    WriteFile(dir / "f", "data");
    mkfifo((dir / "fifo").c_str(), 0600);
    // Status 2 is for usage errors: pass counts 0 and 11, --slack with --free-space, --free-space
    // with no drive, no files, and an unknown option. Status 1 is for a wipe that cannot be done,
    // and 0 for a slack wipe of a regular file.
    const std::pair<std::string, int> cases[] = {
        {"-n 0 " + Quoted(dir / "f"), 2},
        {"-n 11 " + Quoted(dir / "f"), 2},
        {"--slack --free-space " + Quoted(dir.path()), 2},
        {"--free-space", 2},
        {"--yes", 2},
        {"--bogus " + Quoted(dir / "f"), 2},
        {"--yes " + Quoted(dir / "missing"), 1},
        {"--yes " + Quoted(dir / "fifo"), 1},
        {"--yes --slack " + Quoted(dir / "fifo"), 1},
        {"--yes --slack " + Quoted(dir / "f"), 0},
    };
    for (const auto& [arguments, status] : cases) {
        EXPECT_EQ(RunSarvel(arguments).status, status) << arguments;
    }
    // None of the runs, including the slack wipe, changed the file's content.
    EXPECT_EQ(ReadFile(dir / "f"), "data");
    EXPECT_EQ(RunSarvel("--help").status, 0);
}

TEST_F(WipeCommand, FreeSpaceOfAMountPoint) {
    ScratchMount drive("size=2m");
    if (!drive.ok()) GTEST_SKIP() << "cannot mount a tmpfs here (needs root)";
    Outcome outcome = RunSarvel("--yes --free-space " + Quoted(drive.path()));
    EXPECT_EQ(outcome.status, 0) << outcome.output;
    EXPECT_NE(outcome.output.find(" bytes of unused/erased space were wiped on drive " +
                                  drive.path() + "."),
              std::string::npos)
        << outcome.output;
    // The drive is empty after the free-space wipe, so whatever was written to use up the space
    // was removed.
    EXPECT_TRUE(std::filesystem::is_empty(drive.path()));
}

}  // namespace
}  // namespace sarvel
