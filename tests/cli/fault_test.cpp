// Writing under faults, races and hostile files, through the real `sarvel` program: killed
// runs, file-size limits, a full disk, links at entry names, FIFOs and devices as inputs,
// concurrent writers, tampered entry counts and files that cannot be removed. After each case:
// no file under a temporary or final name holds partial plaintext, nothing is lost and the
// exit status tells the truth.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <thread>

#include "cli_harness.h"

namespace sarvel::clitest {
namespace {

using namespace std::chrono_literals;

// Waits for a started program at most `limit`; a program still running then is killed and
// reported as status -1, so that a hang fails the test instead of blocking it.
RunResult finishWithin(pid_t child, const fs::path& cwd, std::chrono::milliseconds limit) {
    // Polls with WNOHANG every 10 ms instead of blocking, so a 10 s limit means at most about 1000
    // polls before the kill.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (::waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(child, SIGKILL);
            // finish reaps the killed child and deletes the stream files; what it collected is
            // dropped because the run is reported only as hung.
            finish(child, cwd);
            RunResult hung;
            hung.status = -1;
            return hung;
        }
        std::this_thread::sleep_for(10ms);
    }
    RunResult result;
    // Same status rule as finish: an exit code, or 128 + signal.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.out = readFile(cwd / ".stdout");
    result.err = readFile(cwd / ".stderr");
    for (const char* name : {".stdin", ".stdout", ".stderr"}) fs::remove(cwd / name);
    return result;
}

// Every name in a folder (hidden ones included), with its content.
std::map<std::string, std::string> folderContents(const fs::path& folder) {
    // Not recursive, keyed by file name only; size() therefore counts the entries directly in the
    // folder.
    std::map<std::string, std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names[entry.path().filename().string()] = readFile(entry.path());
    }
    return names;
}

// Builds arguments for /bin/sh: `sh -c "<line>; exec \"$0\" \"$@\"" <sarvel> <args...>`; the
// caller appends sarvel's arguments, the limit set by the shell survives exec, and sarvel keeps
// its own path as argv[0].
std::vector<std::string> withSarvel(const std::string& shellLine) {
    // $0 is the program, "$@" its arguments; the shell sets a limit first.
    return {"-c", shellLine + "; exec \"$0\" \"$@\"", sarvelPath()};
}

class Faults : public ::testing::Test {
  protected:
    void SetUp() override {
        ::setenv("XDG_CONFIG_HOME", (dir.path() / "config").c_str(), 1);
        writeFile(dir / "pw", "fault line password\n");
        // out is the decrypt target that the checks expect to hold nothing or only finished
        // entries.
        fs::create_directory(dir.path() / "out");
    }

    RunResult run(const std::vector<std::string>& args, const std::string& input = "") {
        return sarvel(args, dir.path(), input);
    }
    // An uncompressed container holding the given files.
    void encrypt(const std::string& output, const std::vector<std::string>& files,
                 std::vector<std::string> flags = {}) {
        // Fixed options come first, then the flags, then the files; the ASSERT in this void helper
        // ends only the helper, not the calling test.
        std::vector<std::string> args = {"encrypt", "--password-file", "pw", "-o", output};
        args.insert(args.end(), flags.begin(), flags.end());
        args.insert(args.end(), files.begin(), files.end());
        const RunResult r = run(args);
        ASSERT_EQ(r.status, 0) << r.err;
    }
    std::vector<std::string> decryptArgs(const std::string& container,
                                         const std::string& folder = "out") {
        return {"decrypt", container, "-C", folder, "--password-file", "pw"};
    }
    // Makes a ring with one 512-bit key and a file with `copies` armoured copies of it.
    void makeRingAndKeyBlocks(const std::string& ring, const std::string& blocks, int copies) {
        writeFile(dir / "kpw", "key password one\nkey password one\n");
        ASSERT_EQ(run({"keys", "new", "source.ppk"}).status, 0);
        const RunResult created = run({"keys", "create", "source.ppk", "--name", "Ann", "--bits",
                                       "512", "--pregenerated", "--password-file", "kpw"});
        ASSERT_EQ(created.status, 0) << created.err;
        // The label is taken as the first 9 characters of the listing, the first key's line.
        const std::string label = run({"keys", "list", "source.ppk"}).out.substr(0, 9);
        const RunResult exported = run({"keys", "export", "source.ppk", label});
        ASSERT_EQ(exported.status, 0) << exported.err;
        std::string text;
        // `copies` identical armoured blocks of one key, so an import repeats the same work; with
        // 30 copies the import runs long enough to be killed midway.
        for (int i = 0; i < copies; ++i) text += exported.out;
        writeFile(dir / blocks, text);
        // The target ring starts empty, so every key in it came from an import.
        ASSERT_EQ(run({"keys", "new", ring}).status, 0);
    }
    size_t keysIn(const std::string& ring) {
        const std::string bytes = readFile(dir / ring);
        // 7 bytes of magic and 676-byte records: an empty ring of 7 bytes gives 0 keys, 7 + 2 *
        // 676 = 1359 bytes gives 2.
        EXPECT_EQ((bytes.size() - 7) % 676, 0u) << "a ring is the magic and whole records";
        return (bytes.size() - 7) / 676;
    }

    TempFolder dir;
};

TEST_F(Faults, LongestNamesRoundTripThroughEncryptDecryptSplitAndSelfExtract) {
    // 255 is the longest file name common Linux file systems allow; splitting swaps ".qex" for
    // ".P01", so the piece names keep the full length too.
    for (size_t length : {248u, 255u}) {
        SCOPED_TRACE(length);
        // length - 4 letters plus ".bin" make a name of exactly `length` characters.
        const std::string name = std::string(length - 4, 'e') + ".bin";
        const std::string plain = randomBytes(30000, static_cast<unsigned>(length));
        writeFile(dir / name, plain);
        writeFile(dir / "second.txt", "the entry after the long one\n");
        const std::string box = std::string(length - 4, 'c') + ".qex";
        // Armour and a split into two pieces, so decryption must join pieces whose names are as
        // long as the container's.
        encrypt(box, {name, "second.txt"}, {"--armor", "--split", "2"});
        // Emptied between lengths so the checks see only this round's entries.
        fs::remove_all(dir.path() / "out");
        fs::create_directory(dir.path() / "out");
        const std::string firstPiece = box.substr(0, box.size() - 4) + ".P01";
        RunResult r = run(decryptArgs(firstPiece));
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(readFile(dir.path() / "out" / name), plain);
        EXPECT_EQ(readFile(dir.path() / "out" / "second.txt"), "the entry after the long one\n");

        // The self-extracting program is named by `length` characters with no extension and reads
        // the password from the standard input given below.
        const std::string program = std::string(length, 'x');
        encrypt(program, {name}, {"--sfx"});
        fs::create_directory(dir.path() / "sfx");
        r = runProgram((dir.path() / program).string(), {"-C", "sfx"}, dir.path(),
                       "fault line password\n");
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(readFile(dir.path() / "sfx" / name), plain);
        fs::remove_all(dir.path() / "sfx");
    }
}

TEST_F(Faults, KilledDecryptLeavesNoPlaintextBehind) {
    // 24 << 20 is 24 MiB, so decrypting it takes long enough that the kills at 20 to 600 ms can
    // land while the entry is still being written.
    const std::string plain = randomBytes(24 << 20, 7);
    writeFile(dir / "big.bin", plain);
    encrypt("big.qex", {"big.bin"});
    for (int delay : {20, 80, 250, 600}) {
        SCOPED_TRACE(delay);
        const pid_t child = startProgram(sarvelPath(), decryptArgs("big.qex"), dir.path());
        std::this_thread::sleep_for(std::chrono::milliseconds(delay));
        ::kill(child, SIGKILL);
        finish(child, dir.path());
        // Any name left must be big.bin with the whole plaintext; a temporary name or a shortened
        // big.bin fails here.
        for (const auto& [name, content] : folderContents(dir.path() / "out")) {
            EXPECT_EQ(name, "big.bin") << "only the finished entry may be there";
            EXPECT_TRUE(content == plain) << name << " holds partial plaintext";
        }
        // Cleared so each delay starts with an empty out; fs::remove on a missing file just
        // returns false.
        fs::remove(dir.path() / "out" / "big.bin");
    }
    // A run after the kills still works, and leaves exactly its output.
    const RunResult r = run(decryptArgs("big.qex"));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(folderContents(dir.path() / "out").size(), 1u);
}

TEST_F(Faults, KilledRingUpdateLeavesTheOldOrTheNewRing) {
    makeRingAndKeyBlocks("ring.ppk", "blocks.txt", 30);
    for (int delay : {30, 150, 500}) {
        SCOPED_TRACE(delay);
        // Read before each kill, so the ring can only keep its count or grow, even when an earlier
        // import finished before its kill.
        const size_t before = keysIn("ring.ppk");
        const pid_t child =
            startProgram(sarvelPath(), {"keys", "import", "ring.ppk", "blocks.txt"}, dir.path());
        std::this_thread::sleep_for(std::chrono::milliseconds(delay));
        ::kill(child, SIGKILL);
        finish(child, dir.path());
        // At least the old count means the old ring or a newer one, never a truncated one.
        EXPECT_GE(keysIn("ring.ppk"), before);
        // Nothing but the files the test made: no temporary copy of the ring.
        for (const auto& entry : fs::directory_iterator(dir.path())) {
            const std::string name = entry.path().filename().string();
            // These are exactly the names SetUp and makeRingAndKeyBlocks create; finish already
            // removed the stream files.
            EXPECT_TRUE(name == "pw" || name == "kpw" || name == "source.ppk" ||
                        name == "ring.ppk" || name == "blocks.txt" || name == "out" ||
                        name == "config")
                << name;
        }
    }
    EXPECT_EQ(run({"keys", "list", "ring.ppk"}).status, 0);
}

TEST_F(Faults, FileSizeLimitAndFullDiskFailTheRunAndLeaveNothing) {
    // 4 MiB: larger than the 2048-block limit below in either common block size, so each limited
    // write fails partway.
    writeFile(dir / "big.bin", randomBytes(4 << 20, 3));
    encrypt("big.qex", {"big.bin"});
    encrypt("big.asc", {"big.bin"}, {"-a"});
    makeRingAndKeyBlocks("ring.ppk", "blocks.txt", 3);
    // Imported once without a limit so ring.ppk holds keys that a failed update must not lose.
    ASSERT_EQ(run({"keys", "import", "ring.ppk", "blocks.txt", "-q"}).status, 0);
    // The absolute path, because wipe names the file that way in its message.
    const std::string big = fs::canonical(dir / "big.bin").string();

    // Each run stops at the limit, with the engine's message and the file and the system's
    // reason; nothing of the unfinished output is left. The wipe comes last: it spoils big.bin.
    struct Case {
        std::string limit;
        std::vector<std::string> args;
        std::string says;
    } cases[] = {
        {"ulimit -f 2048", decryptArgs("big.qex"), "cannot write out/big.bin: File too large"},
        {"ulimit -f 2048",
         {"encrypt", "--password-file", "pw", "-o", "out/again.qex", "big.bin"},
         "again.qex: File too large"},
        {"ulimit -f 2048", {"split", "big.asc", "-n", "2"}, "cannot write big.P01: File too large"},
        {"ulimit -f 1",
         {"keys", "import", "ring.ppk", "blocks.txt"},
         "Error updating key ring ring.ppk: File too large"},
        {"ulimit -f 2048",
         {"wipe", "--yes", "big.bin"},
         "cannot write " + big + ": File too large"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        // Saved before each case so a failed ring update can be checked byte for byte.
        const std::string ring = readFile(dir / "ring.ppk");
        std::vector<std::string> args = withSarvel(c.limit);
        args.insert(args.end(), c.args.begin(), c.args.end());
        // Through /bin/sh so that ulimit applies to sarvel after exec.
        const RunResult r = runProgram("/bin/sh", args, dir.path());
        // SIGXFSZ's default action ends a process that exceeds the limit and would give 128 +
        // signal; status 1 means the write failed with EFBIG and the program reported it.
        EXPECT_EQ(r.status, 1) << "not ended by SIGXFSZ: " << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_TRUE(folderContents(dir.path() / "out").empty());
        EXPECT_FALSE(fs::exists(dir / "big.P01"));
        EXPECT_TRUE(readFile(dir / "ring.ppk") == ring);
    }
    RunResult r;

    // A 2 MB file system of its own, where mounting is allowed.
    const std::string mount = "mount -t tmpfs -o size=2m tmpfs out";
    // A first call only tries the mount: it needs a user namespace in which tmpfs can be mounted,
    // and where that is refused the test is skipped rather than failed.
    if (runProgram("/usr/bin/unshare", {"--user", "--map-root-user", "--mount", "sh", "-c", mount},
                   dir.path())
            .status != 0) {
        GTEST_SKIP() << "mounting a tmpfs is not allowed here";
    }
    // Mounts a 2 MB tmpfs on out, decrypts the 4 MiB entry into it, keeps sarvel's status in s,
    // lists out while still mounted and exits with s; ls output is the only standard output.
    r = runProgram("/usr/bin/unshare",
                   {"--user", "--map-root-user", "--mount", "sh", "-c",
                    mount + " && \"$0\" decrypt big.qex -C out --password-file pw; s=$?; " +
                        "ls -A out; exit $s",
                    sarvelPath()},
                   dir.path());
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("Write error, disk may be full."), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("cannot write out/big.bin: No space left on device"), std::string::npos)
        << r.err;
    // An empty listing means the failed decrypt left no file in the full file system.
    EXPECT_EQ(r.out, "") << "left in the full file system";
}

TEST_F(Faults, LinkAtAnEntryNameIsReplacedNeverWrittenThroughOrItsModeTaken) {
    writeFile(dir / "entry.bin", "entry data");
    encrypt("box.qex", {"entry.bin"});
    writeFile(dir / "setuid-program", "the program");
    ::chmod((dir / "setuid-program").c_str(), 04755);
    // out/entry.bin is a symbolic link to the setuid file, standing where the entry will be
    // written.
    fs::create_symlink(dir.path() / "setuid-program", dir.path() / "out" / "entry.bin");

    std::vector<std::string> args = decryptArgs("box.qex");
    args.push_back("--overwrite=all");
    const RunResult r = run(args);
    ASSERT_EQ(r.status, 0) << r.err;
    struct stat st {};
    // lstat inspects the name itself, so a link left in place fails S_ISREG.
    ASSERT_EQ(::lstat((dir.path() / "out" / "entry.bin").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 07000, 0u);
    EXPECT_EQ(readFile(dir.path() / "out" / "entry.bin"), "entry data");
    // The link's target keeps its content: nothing was written through the link.
    EXPECT_EQ(readFile(dir / "setuid-program"), "the program");
}

TEST_F(Faults, FilesWithOtherHardLinksAreReplacedWithANotice) {
    // Each file below is replaced whole; a second name linked to it keeps the old content, and
    // the user is told so without the run counting as failed.
    makeRingAndKeyBlocks("ring.ppk", "blocks.txt", 1);
    const std::string label = run({"keys", "list", "source.ppk"}).out.substr(0, 9);
    writeFile(dir / "doc.txt", randomBytes(6000, 5));
    writeFile(dir / "doc.sig", "an older signature\r\n");
    encrypt("box.qex", {"doc.txt"});
    encrypt("box.asc", {"doc.txt"}, {"-a"});
    // Older files exist under each target name, so every case replaces a file rather than creating
    // one.
    writeFile(dir / "box.P01", "an older piece\r\n");
    writeFile(dir.path() / "out" / "doc.txt", "an older plaintext");
    struct Case {
        std::string target;
        std::vector<std::string> args;
    } cases[] = {
        {"ring.ppk", {"keys", "import", "ring.ppk", "blocks.txt"}},
        {"ring.ppk", {"keys", "delete", "ring.ppk", label}},
        {"doc.sig",
         {"sign", "doc.txt", "--ring", "source.ppk", "--key", label, "--password-file", "kpw",
          "--force", "-q"}},
        {"box.P01", {"split", "box.asc", "-n", "2", "-q"}},
        {"out/doc.txt",
         {"decrypt", "box.qex", "-C", "out", "--password-file", "pw", "--overwrite=all", "-q"}},
        {"source.ppk", {"keys", "new", "source.ppk", "--force", "-q"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const std::string before = readFile(dir / c.target);
        // twin is a second name for the same file; whole replacement leaves twin with the old
        // bytes.
        fs::create_hard_link(dir / c.target, dir / "twin");
        const RunResult r = run(c.args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.err.find(c.target + " had other hard links; they still hold the old content."),
                  std::string::npos)
            << r.err;
        EXPECT_EQ(readFile(dir / "twin"), before);
        EXPECT_NE(readFile(dir / c.target), before);
        // Removed because create_hard_link throws when twin already exists.
        fs::remove(dir / "twin");
    }
    // Without a second name nothing is said.
    const RunResult r = run({"keys", "import", "ring.ppk", "blocks.txt"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("hard links"), std::string::npos) << r.err;
}

TEST_F(Faults, KeysDeleteChoosesTheKeysInTheRingItLocked) {
    // A ring of two keys; while another program holds the ring's lock, it puts them in the
    // other order. The delete that waited must remove the key it was asked for, not the one
    // that now stands at the index the label had before.
    writeFile(dir / "kpw",
              "key password one\nkey password one\nkey password one\n"
              "key password one\n");
    ASSERT_EQ(run({"keys", "new", "ring.ppk"}).status, 0);
    for (const char* name : {"Ann", "Bob"}) {
        const RunResult created = run({"keys", "create", "ring.ppk", "--name", name, "--bits",
                                       "512", "--pregenerated", "--password-file", "kpw"});
        ASSERT_EQ(created.status, 0) << created.err;
    }
    const std::string listed = run({"keys", "list", "ring.ppk"}).out;
    // Bob's label is taken from the second line of the listing, the key created second.
    const std::string bob = listed.substr(listed.find('\n') + 1, 9);
    const std::string ring = readFile(dir / "ring.ppk");
    // The magic plus exactly two records, which is what the swap below needs.
    ASSERT_EQ(ring.size(), 7u + 2 * 676);
    // Magic, then the second record, then the first: the same keys in the other order.
    const std::string swapped = ring.substr(0, 7) + ring.substr(7 + 676) + ring.substr(7, 676);

    // This process holds an exclusive flock on the ring, so the delete started next has to wait
    // for it.
    const int fd = ::open((dir / "ring.ppk").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    const pid_t deleter =
        startProgram(sarvelPath(), {"keys", "delete", "ring.ppk", bob}, dir.path());
    // Gives the deleter time to start and wait on the lock before the ring is changed.
    std::this_thread::sleep_for(500ms);
    // Written at offset 0 with the same size, so the file length is unchanged and only the order
    // of the records differs.
    ASSERT_EQ(::pwrite(fd, swapped.data(), swapped.size(), 0),
              static_cast<ssize_t>(swapped.size()));
    ::close(fd);  // releases the lock
    const RunResult r = finish(deleter, dir.path());
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string left = run({"keys", "list", "ring.ppk"}).out;
    // Bob is gone and Ann stays; deleting by the index Bob had before the swap would have removed
    // Ann.
    EXPECT_EQ(left.find(bob), std::string::npos) << left;
    EXPECT_NE(left.find("Ann"), std::string::npos) << left;
}

TEST_F(Faults, FifosAndDevicesAsInputsAreRefusedAtOnce) {
    // Nothing ever writes to this FIFO, so opening or reading it would wait forever; finishWithin
    // turns such a wait into status -1.
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    ASSERT_EQ(run({"keys", "new", "ring.ppk"}).status, 0);
    // Each row feeds the FIFO, or /dev/zero which never ends, as a container, ring or key file.
    const std::vector<std::vector<std::string>> cases = {
        {"list", "fifo", "--password-file", "pw"},
        {"test", "fifo", "--password-file", "pw"},
        {"decrypt", "fifo", "-C", "out", "--password-file", "pw"},
        {"keys", "list", "fifo"},
        {"keys", "import", "fifo", "pw"},
        {"keys", "import", "ring.ppk", "fifo"},
        {"keys", "import", "ring.ppk", "/dev/zero"},
        {"verify", "fifo"},
        {"split", "fifo", "-n", "2"},
    };
    for (const auto& args : cases) {
        const RunResult r =
            finishWithin(startProgram(sarvelPath(), args, dir.path()), dir.path(), 10s);
        EXPECT_NE(r.status, -1) << ::testing::PrintToString(args) << " blocked";
        EXPECT_NE(r.status, 0) << ::testing::PrintToString(args);
        // 128 and above means the program was ended by a signal.
        EXPECT_LT(r.status, 128) << ::testing::PrintToString(args) << " crashed";
    }
    // ring.ppk was created empty, and the refused imports must add nothing to it.
    EXPECT_EQ(keysIn("ring.ppk"), 0u);
}

TEST_F(Faults, ConcurrentRingWritersLoseNoKeys) {
    // three.txt holds three copies of one exported key; each run reports 3 added, so the ring must
    // end with 6 records and a lost update would leave 3.
    makeRingAndKeyBlocks("ring.ppk", "three.txt", 3);
    // Each run gets a folder of its own for its standard streams.
    std::vector<pid_t> runs;
    for (const char* folder : {"w1", "w2"}) {
        fs::create_directory(dir.path() / folder);
        // Each run's cwd is its own subfolder so their .stdin, .stdout and .stderr files do not
        // clash, hence the ../ paths.
        runs.push_back(startProgram(sarvelPath(), {"keys", "import", "../ring.ppk", "../three.txt"},
                                    dir.path() / folder));
    }
    for (size_t i = 0; i < runs.size(); ++i) {
        const RunResult r = finish(runs[i], dir.path() / (i == 0 ? "w1" : "w2"));
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.err.find("3 keys added"), std::string::npos) << r.err;
    }
    EXPECT_EQ(keysIn("ring.ppk"), 6u);
}

TEST_F(Faults, DecryptsThatMayNotReplaceNeverReplaceEachOther) {
    // Two containers with an entry of one name and different content, decrypted at once
    // into one folder with --overwrite=none: exactly one of them writes it, whole.
    fs::create_directory(dir.path() / "a");
    fs::create_directory(dir.path() / "b");
    // 8 << 20 is 8 MiB per entry, so the two decrypts are likely to overlap in time.
    const std::string contentA = randomBytes(8 << 20, 11), contentB = randomBytes(8 << 20, 12);
    writeFile(dir.path() / "a" / "same.bin", contentA);
    writeFile(dir.path() / "b" / "same.bin", contentB);
    encrypt("a.qex", {"a/same.bin"});
    encrypt("b.qex", {"b/same.bin"});
    std::vector<std::string> argsA = decryptArgs("../a.qex", "../out");
    std::vector<std::string> argsB = decryptArgs("../b.qex", "../out");
    argsA.push_back("--overwrite=none");
    argsB.push_back("--overwrite=none");
    // The password file is at the top of the temporary folder, one level above each run's cwd.
    for (auto* args : {&argsA, &argsB}) {
        for (std::string& a : *args) {
            if (a == "pw") a = "../pw";
        }
    }
    const pid_t runA = startProgram(sarvelPath(), argsA, dir.path() / "a");
    const pid_t runB = startProgram(sarvelPath(), argsB, dir.path() / "b");
    const RunResult a = finish(runA, dir.path() / "a");
    const RunResult b = finish(runB, dir.path() / "b");
    const bool aWrote = a.err.find("1 file decrypted.") != std::string::npos;
    const bool bWrote = b.err.find("1 file decrypted.") != std::string::npos;
    // Exactly one run may report writing the file.
    EXPECT_NE(aWrote, bWrote) << a.err << b.err;
    const std::string result = readFile(dir.path() / "out" / "same.bin");
    // The file holds, in full, the content of the run that reported writing it.
    EXPECT_TRUE(result == (aWrote ? contentA : contentB));
    EXPECT_EQ(folderContents(dir.path() / "out").size(), 1u);
}

TEST_F(Faults, TamperedEntryCountsAreRefused) {
    writeFile(dir / "one.txt", "first entry\n");
    writeFile(dir / "two.txt", "second entry\n");
    encrypt("box.qex", {"one.txt", "two.txt"});
    const std::string box = readFile(dir / "box.qex");
    // The entry count is the 16-bit little-endian value at offset 5; with 2 entries byte 6 is 0,
    // so changing byte 5 alone sets the whole count.
    ASSERT_EQ(u16At(box, 5), 2);
    struct Case {
        uint8_t count;
        const char* message;
    } cases[] = {
        {0, "declares no files; it is not a valid QEX file."},
        {1, "is damaged: it holds more than the 1 file it declares."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        std::string tampered = box;
        // With count 1 the file declares one entry while two follow; with 0 it declares none.
        tampered[5] = static_cast<char>(c.count);
        writeFile(dir / "tampered.qex", tampered);
        RunResult r = run({"test", "tampered.qex", "--password-file", "pw"});
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        r = run(decryptArgs("tampered.qex"));
        EXPECT_EQ(r.status, 1);
        // A refused container leaves nothing in out.
        EXPECT_TRUE(folderContents(dir.path() / "out").empty());
    }
}

TEST_F(Faults, WipeSaysSoWhenANameCannotBeRemoved) {
    fs::create_directory(dir.path() / "locked");
    writeFile(dir.path() / "locked" / "secret.txt", "secret");
    const std::string folder = (dir.path() / "locked").string();
    // Root may remove anything from a folder without write permission, not from an immutable one.
    const bool immutable = ::geteuid() == 0;
    if (immutable) {
        if (runProgram("/usr/bin/chattr", {"+i", folder}, dir.path()).status != 0)
            GTEST_SKIP() << "chattr +i is not possible here";
    } else {
        ::chmod(folder.c_str(), 0555);
    }
    // Permissions are restored right after the run so the temporary folder can be removed,
    // whatever the checks find.
    const RunResult r = run({"wipe", "--yes", "locked/secret.txt"});
    if (immutable) {
        runProgram("/usr/bin/chattr", {"-i", folder}, dir.path());
    } else {
        ::chmod(folder.c_str(), 0755);
    }
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Cannot remove " + folder + "/secret.txt"), std::string::npos) << r.err;
    // A file that could not be removed is not counted as wiped.
    EXPECT_EQ(r.err.find("1 file wiped."), std::string::npos) << r.err;
}

TEST_F(Faults, SlackWipeNeverCutsOffWhatAnotherProgramAppends) {
    // The appender opens, appends one line and closes, over and over, while slack wipes run.
    constexpr int kLines = 4000;
    writeFile(dir / "log.txt", "");
    const std::string log = dir / "log.txt";
    // The forked child only appends and leaves with _exit, so no test framework or atexit cleanup
    // runs in it.
    const pid_t appender = ::fork();
    if (appender == 0) {
        for (int i = 0; i < kLines; ++i) {
            const int fd = ::open(log.c_str(), O_WRONLY | O_APPEND);
            const std::string line = "line " + std::to_string(i) + "\n";
            // 10 + errno % 100 puts the open error into the exit status shown by the check below.
            if (fd < 0) ::_exit(10 + errno % 100);
            if (::write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
                ::_exit(1);
            ::close(fd);
            ::usleep(200);
        }
        ::_exit(0);
    }
    int wipes = 0;
    int status = 0;
    // Wipes run back to back until the appender has ended.
    while (::waitpid(appender, &status, WNOHANG) == 0) {
        const RunResult r = run({"wipe", "--slack", "--yes", "-n", "3", "log.txt"});
        EXPECT_LE(r.status, 1) << r.err;  // 1 when the file was in use and skipped
        ++wipes;
    }
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    std::string expected;
    // Every line, in order and undamaged, must be in the file after all the wipes.
    for (int i = 0; i < kLines; ++i) expected += "line " + std::to_string(i) + "\n";
    EXPECT_TRUE(readFile(log) == expected) << "lines lost or damaged over " << wipes << " wipes";

    // A file held open by another program is skipped and counted.
    const int holder = ::open(log.c_str(), O_RDONLY);
    const RunResult r = run({"wipe", "--slack", "--yes", "log.txt"});
    ::close(holder);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Read-only/open files skipped: 1"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace sarvel::clitest
