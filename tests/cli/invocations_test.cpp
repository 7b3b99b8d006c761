// The command line as a table of invocations through the real program: arguments, standard
// input, the exit status and fragments that standard output and standard error must (or must
// not) hold. A case is a row.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <openssl/sha.h>
#include <stdlib.h>

#include "cli_harness.h"

namespace sarvel::clitest {
namespace {

// Fields initialise in order, so a row giving outHas must also give errLacks, usually as {}; rows
// that stop after errHas check only status and standard error.
struct Invocation {
    std::vector<std::string> args;
    std::string input;
    int status;
    std::vector<std::string> errHas;
    std::vector<std::string> errLacks = {};
    std::vector<std::string> outHas = {};
    std::vector<std::string> outLacks = {};
};

// A terminal escape in an entry name: it would retitle the window and clear the screen.
const std::string kHostileName = "a\x1b]0;owned\x07\x1b[2Jb.txt";

class Invocations : public ::testing::Test {
  protected:
    void SetUp() override {
        // SetUp runs before each test, so every test starts with these files and a container made
        // from them.
        writeFile(dir / "pw", "correct horse battery\n");
        writeFile(dir / "data.bin", randomBytes(3000, 4));
        writeFile(dir / kHostileName, "text\n");
        writeFile(dir / "plain.ppk", "not a key ring at all");
        // The 7-byte magic and 1000 zeroed 676-byte records: a ring at its 1000-key limit.
        writeFile(dir / "full.ppk", "QEXKR30" + std::string(1000 * 676, '\0'));
        fs::create_directory(dir.path() / "folder");
        // box.qex holds data.bin and the entry with the hostile name, for the listing and decrypt
        // rows.
        ASSERT_EQ(
            sarvel({"encrypt", "-o", "box.qex", "--password-file", "pw", "data.bin", kHostileName},
                   dir.path())
                .status,
            0);
    }
    // Each row is a run of its own; checks are substring searches with find, and EXPECT lets the
    // remaining rows run after a failure.
    void run(const std::vector<Invocation>& table) {
        for (const Invocation& c : table) {
            SCOPED_TRACE(::testing::PrintToString(c.args));
            const RunResult r = sarvel(c.args, dir.path(), c.input);
            EXPECT_EQ(r.status, c.status) << r.err;
            for (const std::string& s : c.errHas)
                EXPECT_NE(r.err.find(s), std::string::npos) << r.err;
            for (const std::string& s : c.errLacks)
                EXPECT_EQ(r.err.find(s), std::string::npos) << r.err;
            for (const std::string& s : c.outHas)
                EXPECT_NE(r.out.find(s), std::string::npos) << r.out;
            for (const std::string& s : c.outLacks)
                EXPECT_EQ(r.out.find(s), std::string::npos) << r.out;
        }
    }
    TempFolder dir;
};

// Failures name their cause after the program's name, once; --quiet never silences them.
TEST_F(Invocations, FailuresSayWhy) {
    // find is case-sensitive, so the lowercase "error" in errLacks does not match the "Error" in
    // the expected line.
    run({
        {{"decrypt", "/x/nope.bin"},
         "",
         1,
         {"sarvel: Error opening /x/nope.bin: No such file or directory\n"},
         {"error"}},
        {{"list", "-q", "/x/nope.bin"}, "", 1, {"sarvel: Error opening /x/nope.bin: No such file"}},
        {{"keys", "list", "-q", "plain.ppk"}, "", 1, {"sarvel: Unrecognized format in"}},
        {{"test", "box.qex", "-q"}, "", 1, {"sarvel: no terminal to ask for the password"}},
    });
}

// What can be refused without a password is refused before one is asked for: without a
// terminal, a prompt would show up as "no terminal to ask for the password".
TEST_F(Invocations, RefusedBeforeAnyPrompt) {
    // Each row lacks "no terminal": a refusal that came after a password prompt would show it.
    run({
        {{"encrypt", "-o", "folder", "data.bin"},
         "",
         1,
         {"sarvel: Error creating ", "/folder: Is a directory"},
         {"no terminal", "cancelled"}},
        {{"encrypt", "-o", "folder/sub/x.qex", "data.bin"},
         "",
         1,
         {"/folder/sub/x.qex: No such file or directory"},
         {"no terminal"}},
        {{"encrypt", "--sfx", "--sign", "+0123ABCD", "-o", "x", "data.bin"},
         "",
         1,
         {"Cannot use public key encryption or digital\nsignatures with Self-Extracting files."},
         {"no terminal"}},
        {{"keys", "create", "missing.ppk", "--name", "Ann"},
         "",
         1,
         {"sarvel: Error opening missing.ppk: No such file or directory"},
         {"no terminal"}},
        {{"keys", "create", "-q", "full.ppk", "--name", "Ann"},
         "",
         1,
         {"sarvel: This key ring is full: 1000 keys maximum."},
         {"no terminal"}},
        {{"keys", "create", "plain.ppk", "--name", "Ann"},
         "",
         1,
         {"sarvel: Unrecognized format in plain.ppk"},
         {"no terminal"}},
    });
    // The rejected self-extracting run must not have created its output x.
    EXPECT_FALSE(fs::exists(dir.path() / "x"));
}

TEST_F(Invocations, ConventionsOfPeers) {
    run({
        // -a is --armor; the algorithm is -m/--algorithm.
        {{"encrypt", "-a", "-m", "cast", "-o", "-", "--password-file", "pw", "data.bin"},
         "",
         0,
         {},
         {},
         {"Save this file as MESSAGE.QEX\r\n\r\nBegin QEXX06\r\n"}},
        {{"encrypt", "--algorithm=pc1", "-o", "-", "--password-file", "pw", "data.bin"},
         "",
         0,
         {},
         {},
         {"QEXX\x05"}},
        {{"encrypt", "-a", "pc1", "-o", "y.qex", "data.bin"}, "", 1, {"pc1"}},
        {{"encrypt", "--yes", "--no", "-o", "y.qex", "data.bin"}, "", 2, {"exclude each other"}},
        {{"decrypt", "box.qex", "--stdout", "--password-file", "pw"},
         "",
         2,
         {"--stdout writes one entry"}},
        {{"decrypt", "-", "--password-fd", "0"}, "", 2, {"standard input cannot carry both"}},
        {{"encrypt", "-o", "z.qex", "--name", "../up"}, "", 2, {"--name needs a plain file name"}},
        {{"encrypt", "-o", "z.qex", "--text", "data.bin"}, "", 2, {"standard input only"}},
    });
}

// Names from a container reach the terminal with their control characters replaced.
TEST_F(Invocations, OutsideTextIsShownSafely) {
    run({
        {{"list", "box.qex"}, "", 0, {}, {}, {"a?]0;owned??[2Jb.txt"}, {"\x1b", "\x07"}},
        {{"decrypt", "box.qex", "-C", "folder", "--password-file", "pw"},
         "",
         0,
         {},
         {"\x1b", "\x07"}},
    });
}

// Key owners are outside text too; a public-key container without a ring says what is missing.
TEST_F(Invocations, KeysShownSafelyAndRingNamed) {
    ::setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
    writeFile(dir / "kpw", "alpha password 1\nalpha password 1\n");
    ASSERT_EQ(sarvel({"keys", "new", "my.ppk"}, dir.path()).status, 0);
    // The owner name carries the same escapes as kHostileName, so listing and import must print
    // them replaced.
    RunResult r = sarvel({"keys", "create", "my.ppk", "--name", "Eve\x1b]0;owned\x07\x1b[2J",
                          "--bits", "512", "--pregenerated", "--password-file", "kpw"},
                         dir.path());
    ASSERT_EQ(r.status, 0) << r.err;
    r = sarvel({"keys", "list", "my.ppk"}, dir.path());
    const std::string label = r.out.substr(0, 9);
    r = sarvel({"keys", "export", "my.ppk", label}, dir.path());
    ASSERT_EQ(r.status, 0) << r.err;
    writeFile(dir / "eve.asc", r.out);
    // other.ppk is an empty ring for importing the exported key.
    ASSERT_EQ(sarvel({"keys", "new", "other.ppk"}, dir.path()).status, 0);
    // Encrypted for Ann's label with an explicit ring; the decrypt row below gives no ring, and
    // the configuration folder names no default.
    ASSERT_EQ(
        sarvel({"encrypt", "-r", label, "--ring", "my.ppk", "-o", "pk.qex", "data.bin"}, dir.path())
            .status,
        0);
    run({
        {{"keys", "list", "my.ppk"}, "", 0, {}, {}, {"Eve?]0;owned??[2J"}, {"\x1b", "\x07"}},
        {{"keys", "import", "other.ppk", "eve.asc"}, "", 0, {}, {"\x1b", "\x07"}},
        {{"decrypt", "pk.qex", "-C", "folder"},
         "",
         1,
         {"sarvel: No key ring selected (use --ring RING or set a default key ring)"}},
    });
}

// Without a terminal a question fails with the options that answer it; --yes and --no do.
TEST_F(Invocations, QuestionsAnsweredByYesAndNo) {
    ::setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
    writeFile(dir / "kpw", "alpha password 1\nalpha password 1\n");
    ASSERT_EQ(sarvel({"keys", "new", "old.ppk"}, dir.path()).status, 0);
    // The key's expiry date lies in the past, so encrypting to it raises a question.
    ASSERT_EQ(sarvel({"keys", "create", "old.ppk", "--name", "Old", "--bits", "512",
                      "--pregenerated", "--expires", "1990-01-01", "--password-file", "kpw"},
                     dir.path())
                  .status,
              0);
    const std::string label = sarvel({"keys", "list", "old.ppk"}, dir.path()).out.substr(0, 9);
    // -o comes last so with() adds the output name and then any extra options.
    const std::vector<std::string> encrypt = {"encrypt", "-r",       label,     "--ring",
                                              "old.ppk", "data.bin", "--force", "-o"};
    auto with = [&](std::vector<std::string> extra) {
        std::vector<std::string> args = encrypt;
        args.insert(args.end(), extra.begin(), extra.end());
        return args;
    };
    run({
        {with({"a.qex"}),
         "",
         1,
         {"expired Jan-1-1990", "sarvel: no terminal to answer; use --yes to agree or --no"}},
        {with({"b.qex", "--yes", "-q"}), "", 0, {}, {"sarvel:"}},
        {with({"c.qex", "--no", "-q"}), "", 1, {"sarvel: No recipients left to encrypt for."}},
    });
    EXPECT_TRUE(fs::exists(dir.path() / "b.qex"));
    // Only the run answered with --yes may leave a container.
    EXPECT_FALSE(fs::exists(dir.path() / "a.qex") || fs::exists(dir.path() / "c.qex"));
}

// The administrator's trustee policy as the file holds it: threshold, the password switch and
// a check value, bytes 11 down to 8 of the standard SHA-1 of the six bytes before it.
void writeTrusteePolicy(const fs::path& path, uint8_t threshold, bool passwordsDisabled) {
    // Four zero bytes, the threshold and the password switch; digest bytes 11, 10, 9 and 8 follow,
    // making 10 bytes; threshold 2 with passwords allowed starts 00 00 00 00 02 00.
    std::string bytes = {0, 0, 0, 0, static_cast<char>(threshold), passwordsDisabled ? '\1' : '\0'};
    unsigned char digest[SHA_DIGEST_LENGTH];
    SHA1(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
    for (int i = 11; i >= 8; --i) bytes.push_back(static_cast<char>(digest[i]));
    writeFile(path, bytes);
}

// Trustee decryption succeeds or says why it cannot; a policy or limit that refuses a run is
// said on standard error under --quiet as well.
TEST_F(Invocations, TrusteesAndPolicyRefusals) {
    ::setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
    ::setenv("XDG_CONFIG_DIRS", (dir / "admin").c_str(), 1);
    // XDG_CONFIG_DIRS points at admin, so admin/sarvel holds the policy file and the trustee ring
    // the program looks for.
    fs::create_directories(dir.path() / "admin" / "sarvel");
    const std::string trusteeRing = "admin/sarvel/trustee.ppk";
    std::string passwords;
    for (int i = 0; i < 12; ++i) passwords += "alpha password 1\n";
    writeFile(dir / "kpw", passwords);
    const auto create = [&](const std::string& ring, const std::string& name) {
        const RunResult r = sarvel({"keys", "create", ring, "--name", name, "--bits", "512",
                                    "--pregenerated", "--password-file", "kpw"},
                                   dir.path());
        ASSERT_EQ(r.status, 0) << r.err;
    };
    ASSERT_EQ(sarvel({"keys", "new", trusteeRing}, dir.path()).status, 0);
    ASSERT_EQ(sarvel({"keys", "new", "my.ppk"}, dir.path()).status, 0);
    create(trusteeRing, "Trustee One");
    create(trusteeRing, "Trustee Two");
    create("my.ppk", "Ann");
    const std::string trustees = sarvel({"keys", "list", trusteeRing}, dir.path()).out;
    const std::string one = trustees.substr(0, 9);
    const std::string two = trustees.substr(trustees.find('\n') + 1, 9);
    const std::string ann = sarvel({"keys", "list", "my.ppk"}, dir.path()).out.substr(0, 9);

    // Threshold 2: two trustee keys are needed to decrypt a container made under this policy.
    writeTrusteePolicy(dir.path() / "admin" / "sarvel" / "sarvel3.cfg", 2, false);
    RunResult r =
        sarvel({"encrypt", "-r", ann, "--ring", "my.ppk", "-o", "tk.qex", "data.bin"}, dir.path());
    ASSERT_EQ(r.status, 0) << r.err;
    // Every label gets its own --trustee; the rows try a repeated label, the reverse order and a
    // single trustee.
    const auto withTrustees = [&](std::vector<std::string> labels) {
        std::vector<std::string> args = {"decrypt", "tk.qex", "--ring",          trusteeRing,
                                         "-C",      "folder", "--overwrite=all", "--password-file",
                                         "kpw",     "-q"};
        for (const std::string& label : labels) {
            args.push_back("--trustee");
            args.push_back(label);
        }
        return args;
    };
    std::vector<std::string> many = {"encrypt", "--ring", "my.ppk", "-o", "many.qex", "-q"};
    // 251 copies of the same recipient, one above the limit of 250.
    for (int i = 0; i < 251; ++i) {
        many.push_back("-r");
        many.push_back(ann);
    }
    many.push_back("data.bin");
    run({
        {withTrustees({one, one, two}), "", 0, {}, {"sarvel:"}},
        {withTrustees({two, one}), "", 0, {}, {"sarvel:"}},
        {withTrustees({one}),
         "",
         1,
         {"sarvel: This file needs 2 trustee keys and 1 was given (--trustee LABEL, once per "
          "trustee)"}},
        {many, "", 1, {"sarvel: Maximum limit of 250 recipients has been reached."}},
    });
    // The trustee decrypts wrote data.bin with the original content.
    EXPECT_EQ(readFile(dir.path() / "folder" / "data.bin"), readFile(dir / "data.bin"));
    EXPECT_FALSE(fs::exists(dir.path() / "many.qex"));

    // Threshold 0 with passwords disabled: password encryption is refused, encryption to a key
    // still runs.
    writeTrusteePolicy(dir.path() / "admin" / "sarvel" / "sarvel3.cfg", 0, true);
    run({
        {{"encrypt", "--password-file", "pw", "-o", "pw.qex", "-q", "data.bin"},
         "",
         1,
         {"sarvel: Password encryption has been disabled in Configure/Trustees."}},
        {{"encrypt", "-r", ann, "--ring", "my.ppk", "-o", "pk.qex", "-q", "data.bin"}, "", 0, {}},
    });
    EXPECT_FALSE(fs::exists(dir.path() / "pw.qex"));
    ::unsetenv("XDG_CONFIG_DIRS");
}

// A binary container is not written to a terminal, as peers refuse; armour is.
TEST_F(Invocations, BinaryIsNotWrittenToATerminal) {
    // A pseudo-terminal whose secondary side becomes sarvel's standard output through the shell
    // redirect.
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    const std::string terminal = ::ptsname(master);
    for (const bool armour : {false, true}) {
        std::vector<std::string> args = {"encrypt", "-o", "-", "--password-file", "pw", "data.bin"};
        if (armour) args.push_back("--armor");
        const std::string script = "exec \"$0\" \"$@\" > " + terminal;
        args.insert(args.begin(), {"-c", script, sarvelPath()});
        const RunResult r = runProgram("/bin/sh", args, dir.path());
        // Binary output to a terminal is refused with the usage status 2; armour is written.
        EXPECT_EQ(r.status, armour ? 0 : 2) << r.err;
        if (!armour) {
            EXPECT_NE(r.err.find("use -a/--armor"), std::string::npos) << r.err;
        }
        // Drain what reached the terminal so that it never fills.
        char buffer[65536];
        ::fcntl(master, F_SETFL, O_NONBLOCK);
        // The master is non-blocking, so read returns -1 once nothing is left and the loop ends.
        while (::read(master, buffer, sizeof buffer) > 0) {
        }
    }
    ::close(master);
}

// The completion script is written from the option table and completes what it lists.
TEST_F(Invocations, BashCompletionCompletesCommandsAndOptions) {
    RunResult r = sarvel({"completion", "bash"}, dir.path());
    ASSERT_EQ(r.status, 0);
    writeFile(dir / "completion.bash", r.out);
    const std::pair<std::string, std::string> cases[] = {
        {"sarvel decr", "decrypt"},
        {"sarvel encrypt --ar", "--armor"},
        {"sarvel encrypt -m c", "cast cascade"},
        {"sarvel decrypt --overwrite a", "ask all"},
        {"sarvel keys cr", "create"},
    };
    for (const auto& [line, expected] : cases) {
        SCOPED_TRACE(line);
        // Sets COMP_WORDS from the line and COMP_CWORD to the last word's index, calls _sarvel and
        // prints COMPREPLY joined by spaces; "sarvel decr" gives two words and index 1.
        const std::string script = "source completion.bash; COMP_WORDS=(" + line +
                                   "); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); _sarvel; "
                                   "echo \"${COMPREPLY[*]}\"";
        RunResult completed = runProgram("/bin/bash", {"-c", script}, dir.path());
        // The expected text is the full reply, so an extra or missing candidate fails.
        EXPECT_EQ(completed.out, expected + "\n") << completed.err;
    }
}

}  // namespace
}  // namespace sarvel::clitest
