// The command line's choices and refusals: password rules, wrong passwords, the overwrite
// choices, usage errors, the same file as input and output, hostile entry names.

#include <gtest/gtest.h>

#include <csignal>
#include <set>
#include <thread>

#include "cli_harness.h"
#include "sarvel_version.h"

namespace sarvel::clitest {
namespace {

// Each test gets a fresh TempFolder with the right and a wrong password file, 5000 bytes of
// data.bin from randomBytes, and an empty out folder for extractions.
class Choices : public ::testing::Test {
  protected:
    void SetUp() override {
        writeFile(dir / "pw", "correct horse battery\n");
        writeFile(dir / "wrong", "incorrect horse\n");
        writeFile(dir / "data.bin", randomBytes(5000, 3));
        fs::create_directory(dir.path() / "out");
    }
    // Encrypts data.bin with the right password and without --force, so a second call onto an
    // existing output must fail.
    RunResult encryptData(const std::string& output = "box.qex") {
        return sarvel({"encrypt", "-o", output, "--password-file", "pw", "data.bin"}, dir.path());
    }
    TempFolder dir;
};

TEST_F(Choices, NewPasswordRules) {
    struct Case {
        const char* lines;
        std::vector<std::string> flags;
        int status;
        const char* message;
    };
    // Each case gives the password file's lines, extra flags, the exit status and text stderr must
    // contain; an empty message matches any stderr because find of an empty string returns 0.
    // Lines ending in \r\n count as the same password given twice, and --no-minimum lets the
    // 5-character "short" through.
    const Case cases[] = {
        {"short\n", {}, 1, "sarvel: Password is less than 8 characters."},
        {"long enough one\nlong enough two\n", {}, 1, "sarvel: Password mismatch, try again."},
        {"mismatch\nshort\n", {}, 1, "sarvel: Password mismatch, try again."},
        {"\n", {"--no-minimum"}, 1, "sarvel: No password entered."},
        {"", {}, 1, "no further password"},
        {"short\nshort\n", {"--no-minimum"}, 0, ""},
        {"long enough one\r\nlong enough one\r\n", {}, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        writeFile(dir / "new", c.lines);
        std::vector<std::string> args = {"encrypt",         "-o",  "box.qex", "--force",
                                         "--password-file", "new", "data.bin"};
        args.insert(args.end(), c.flags.begin(), c.flags.end());
        // box.qex is removed each round, so its existence at the end reflects this case alone.
        fs::remove(dir.path() / "box.qex");
        RunResult r = sarvel(args, dir.path());
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(fs::exists(dir.path() / "box.qex"), c.status == 0);
    }
}

TEST_F(Choices, CaseInsensitivePasswordDecryptsInAnyCase) {
    writeFile(dir / "mixed", "Mixed Case Words\n");
    writeFile(dir / "lower", "mixed case words\n");
    ASSERT_EQ(sarvel({"encrypt", "-o", "box.qex", "--case-insensitive", "--password-file", "mixed",
                      "data.bin"},
                     dir.path())
                  .status,
              0);
    // Encrypted under --case-insensitive with mixed case, the container must open with the
    // lower-case file.
    RunResult r =
        sarvel({"decrypt", "box.qex", "-C", "out", "--password-file", "lower"}, dir.path());
    EXPECT_EQ(r.status, 0) << r.err;
    r = sarvel({"encrypt", "-o", "strict.qex", "--password-file", "mixed", "data.bin"}, dir.path());
    // Without that flag, the same lower-case password must be rejected with status 1.
    r = sarvel({"test", "strict.qex", "--password-file", "lower"}, dir.path());
    EXPECT_EQ(r.status, 1);
}

TEST_F(Choices, WrongPasswordFailsWithoutOutput) {
    ASSERT_EQ(encryptData().status, 0);
    ASSERT_EQ(sarvel({"encrypt", "-H", "-o", "hidden.qex", "--password-file", "pw", "data.bin"},
                     dir.path())
                  .status,
              0);
    // Each command, on the plain and on the -H container, must fail with the password message and
    // write nothing into out.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"decrypt", "box.qex", "-C", "out", "--password-file", "wrong"},
             {"test", "box.qex", "--password-file", "wrong"},
             {"list", "hidden.qex", "--password-file", "wrong"},
             {"decrypt", "hidden.qex", "-C", "out", "--password-file", "wrong"}}) {
        SCOPED_TRACE(args[0] + " " + args[1]);
        RunResult r = sarvel(args, dir.path());
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("sarvel: Password is incorrect"), std::string::npos) << r.err;
        EXPECT_TRUE(fs::is_empty(dir.path() / "out"));
    }
    // No password file and no terminal: refused, not hung.
    RunResult r = sarvel({"test", "box.qex"}, dir.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("no terminal"), std::string::npos) << r.err;
}

TEST_F(Choices, OverwriteChoices) {
    ASSERT_EQ(encryptData().status, 0);
    const std::string fresh = readFile(dir.path() / "data.bin");
    const fs::path existing = dir.path() / "out" / "data.bin";
    struct Case {
        const char* option;  // nullptr: the default, ask
        int status;
        bool replaced;
    };
    // The file is rewritten with "old content" before each case, so its content afterwards shows
    // the outcome: none keeps it and succeeds, the default asks, as stderr shows, and exits 1
    // without replacing, all writes the decrypted data.bin.
    for (const Case& c : {Case{"--overwrite=none", 0, false}, Case{nullptr, 1, false},
                          Case{"--overwrite=all", 0, true}}) {
        SCOPED_TRACE(c.option ? c.option : "ask");
        writeFile(existing, "old content");
        std::vector<std::string> args = {"decrypt", "box.qex",         "-C",
                                         "out",     "--password-file", "pw"};
        if (c.option) args.push_back(c.option);
        RunResult r = sarvel(args, dir.path());
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_EQ(readFile(existing), c.replaced ? fresh : "old content");
        if (!c.option) {
            EXPECT_NE(r.err.find("data.bin already exists.  Overwrite?"), std::string::npos)
                << r.err;
        }
    }
}

TEST_F(Choices, UsageErrorsExitTwo) {
    ASSERT_EQ(encryptData().status, 0);
    // Every argument list here must exit 2 with some text on stderr, and none may leave x.qex
    // behind.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"frobnicate"},
        {"encrypt", "data.bin"},
        {"encrypt", "-o", "x.qex", "-m", "rot13", "data.bin"},
        {"encrypt", "-o", "x.qex", "--bogus", "data.bin"},
        {"encrypt", "-o", "x.qex", "--armor", "--sfx", "data.bin"},
        {"encrypt", "-o", "x.qex", "--split", "3", "data.bin"},
        {"encrypt", "-o", "x.qex", "--armor", "--split", "100", "data.bin"},
        {"encrypt", "-o", "-", "--armor", "--split", "2", "data.bin"},
        {"encrypt", "-o", "x.qex", "--password-file"},
        {"encrypt", "-o", "x.qex", "--password-file", "pw", "--password-fd", "3", "data.bin"},
        {"encrypt", "-o", "x.qex", "--compress=yes", "data.bin"},
        {"decrypt"},
        {"decrypt", "box.qex", "--overwrite=maybe"},
        {"decrypt", "box.qex", "--stdout", "-C", "out"},
        {"list"},
        {"list", "box.qex", "box.qex"},
        {"test"},
        {"split", "box.qex"},
        {"split", "box.qex", "-n", "1"},
        {"split", "box.qex", "-n", "two"},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(::testing::PrintToString(args));
        RunResult r = sarvel(args, dir.path());
        EXPECT_EQ(r.status, 2) << r.err;
        EXPECT_FALSE(r.err.empty());
    }
    EXPECT_FALSE(fs::exists(dir.path() / "x.qex"));
}

TEST_F(Choices, HelpAndVersion) {
    for (const char* command :
         {"encrypt", "list", "decrypt", "test", "split", "wipe", "keys", "sign", "verify"}) {
        SCOPED_TRACE(command);
        for (const std::vector<std::string>& args :
             std::vector<std::vector<std::string>>{{command, "--help"}, {"help", command}}) {
            RunResult r = sarvel(args, dir.path());
            EXPECT_EQ(r.status, 0);
            // rfind from position 0 can only match at the start, so this checks that stdout begins
            // with the usage line.
            EXPECT_EQ(r.out.rfind(std::string("Usage: sarvel ") + command + " ", 0), 0u) << r.out;
            // Each help ends with examples of the command itself.
            const size_t examples = r.out.rfind("\nExamples:\n  sarvel ");
            ASSERT_NE(examples, std::string::npos) << r.out;
            // Searching from the Examples heading requires the command's name to appear after it.
            EXPECT_NE(r.out.find(std::string("sarvel ") + command, examples), std::string::npos);
        }
    }
    for (const char* flag : {"--version", "-V"}) {
        RunResult r = sarvel({flag}, dir.path());
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, std::string("sarvel ") + SARVEL_VERSION + "\n");
    }
    RunResult r = sarvel({"help"}, dir.path());
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("Exit status: 0 success; 1 "), std::string::npos) << r.out;
    r = sarvel({"help", "frobnicate"}, dir.path());
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("unknown command 'frobnicate'"), std::string::npos);
}

TEST_F(Choices, OutputIsNeverAnInputNorSilentlyReplaced) {
    const std::string before = readFile(dir.path() / "data.bin");
    // The output is spelled ./data.bin rather than as the input, yet even with --force the run
    // must fail and data.bin keep its bytes.
    RunResult r =
        sarvel({"encrypt", "-o", "./data.bin", "--force", "--password-file", "pw", "data.bin"},
               dir.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(readFile(dir.path() / "data.bin"), before);

    ASSERT_EQ(encryptData().status, 0);
    const std::string box = readFile(dir.path() / "box.qex");
    // Without --force an existing container must not be replaced.
    r = encryptData();
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("already exists"), std::string::npos);
    EXPECT_EQ(readFile(dir.path() / "box.qex"), box);

    // An entry that would be written over the container it is read from.
    fs::copy_file(dir.path() / "box.qex", dir.path() / "out" / "data.bin");
    // The copied container holds an entry data.bin, so extracting into out would write over the
    // file being read; even --overwrite=all must fail and leave it intact.
    r = sarvel({"decrypt", "out/data.bin", "-C", "out", "--overwrite=all", "--password-file", "pw"},
               dir.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(readFile(dir.path() / "out" / "data.bin"), box);
}

// Entry names come from the file: one that climbs out of the folder must stay inside it.
TEST_F(Choices, HostileEntryNamesStayInsideTheFolder) {
    struct Case {
        const char* file;    // encrypted under this name ...
        const char* stored;  // ... then renamed in the plain entry header to this one
    };
    // Each stored name has the same length as its file name, so the patch replaces bytes in place
    // and the container keeps its size.
    for (const Case& c : {Case{"up_evil", "../evil"}, Case{"ab", ".."}, Case{"xevil", "/evil"}}) {
        SCOPED_TRACE(c.stored);
        fs::create_directory(dir.path() / "work");
        fs::create_directory(dir.path() / "work" / "out");
        writeFile(dir.path() / "work" / c.file, "hostile payload");
        ASSERT_EQ(
            sarvel({"encrypt", "-o", "../bad.qex", "--force", "--password-file", "../pw", c.file},
                   dir.path() / "work")
                .status,
            0);
        std::string box = readFile(dir.path() / "bad.qex");
        // The offset is 65; the assertion that follows confirms the file name really sits there
        // before it is patched.
        const size_t nameAt = 5 + 20 + 2 + 38;
        ASSERT_EQ(box.substr(nameAt, std::string(c.file).size()), c.file);
        box.replace(nameAt, std::string(c.stored).size(), c.stored);
        writeFile(dir.path() / "bad.qex", box);
        // The source is removed, so any file in work afterwards came from the decrypt.
        fs::remove(dir.path() / "work" / c.file);

        // Its exit status is not checked: a refusal and an extraction under a harmless name both
        // pass, as long as nothing lands outside out.
        sarvel({"decrypt", "../bad.qex", "-C", "out", "--password-file", "../pw"},
               dir.path() / "work");
        std::set<std::string> left;
        for (const auto& e : fs::directory_iterator(dir.path() / "work")) {
            left.insert(e.path().filename().string());
        }
        // work must hold only out, no evil may appear beside work or at the root, and every
        // extracted file must carry the payload.
        EXPECT_EQ(left, std::set<std::string>{"out"});
        EXPECT_FALSE(fs::exists(dir.path() / "evil"));
        EXPECT_FALSE(fs::exists("/evil"));
        for (const auto& e : fs::directory_iterator(dir.path() / "work" / "out")) {
            EXPECT_EQ(readFile(e.path()), "hostile payload");
        }
        // Cleared so that the next case starts from an empty work folder.
        fs::remove_all(dir.path() / "work");
    }
}

// Ctrl-C while the container is written: the run is cancelled and leaves nothing behind.
TEST_F(Choices, InterruptCancelsAndRemovesTheOutput) {
    fs::create_directory(dir.path() / "slow");
    // 32 << 20 is 33554432 random bytes, so the run lasts long enough to be caught while it
    // writes.
    writeFile(dir.path() / "slow" / "big.bin", randomBytes(32 << 20, 9));
    const pid_t child = startProgram(
        sarvelPath(),
        {"encrypt", "-z", "-m", "cascade", "-o", "big.qex", "--password-file", "../pw", "big.bin"},
        dir.path() / "slow");
    ASSERT_GT(child, 0);
    // Wait until the output is being written: the program holds a file in the folder other
    // than its input and the harness's standard streams (a temporary file, named or unnamed).
    const fs::path folder = fs::canonical(dir.path() / "slow");
    // Reads /proc/<pid>/fd, whose links name absolute resolved paths, hence the canonical folder;
    // errors are ignored because the child may close files or exit during the scan.
    auto outputStarted = [&] {
        std::error_code ignored;
        const fs::path fds = "/proc/" + std::to_string(child) + "/fd";
        for (const auto& e : fs::directory_iterator(fds, ignored)) {
            const std::string target = fs::read_symlink(e.path(), ignored).string();
            if (target.rfind(folder.string() + "/", 0) != 0) continue;
            const std::string name = target.substr(folder.string().size() + 1);
            if (name != "big.bin" && name != ".stdin" && name != ".stdout" && name != ".stderr")
                return true;
        }
        return false;
    };
    // Polls every 5 ms for at most 2000 rounds, about 10 seconds; SIGINT is sent whether or not
    // the output was seen.
    for (int i = 0; i < 2000 && !outputStarted(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ::kill(child, SIGINT);
    RunResult r = finish(child, dir.path() / "slow");
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("Encryption cancelled"), std::string::npos) << r.err;
    std::set<std::string> left;
    for (const auto& e : fs::directory_iterator(dir.path() / "slow")) {
        left.insert(e.path().filename().string());
    }
    // Neither the container nor any temporary file may remain, only the input.
    EXPECT_EQ(left, std::set<std::string>{"big.bin"});
}

}  // namespace
}  // namespace sarvel::clitest
