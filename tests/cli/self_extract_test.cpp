// Self-extracting programs made by `sarvel encrypt --sfx` and run as programs.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "cli_harness.h"

namespace sarvel::clitest {
namespace {

class SelfExtract : public ::testing::Test {
  protected:
    void SetUp() override {
        writeFile(dir / "pw", "correct horse battery\n");
        writeFile(dir / "a.bin", randomBytes(12345, 5));
        writeFile(dir / "b.txt", "a short text\n");
        fs::create_directory(dir.path() / "out");
    }
    TempFolder dir;
};

TEST_F(SelfExtract, EveryStubExtractsItsContainer) {
    const char* const algorithms[] = {"pc1", "cast", "blowfish", "cascade"};
    // id indexes both the algorithm name and the stub file QEXSFX<id>.DAT, so the two orders must
    // match.
    for (int id = 0; id < 4; ++id) {
        SCOPED_TRACE(algorithms[id]);
        fs::remove_all(dir.path() / "out");
        fs::create_directory(dir.path() / "out");
        fs::remove(dir.path() / "get");
        RunResult r = sarvel({"encrypt", "--sfx", "-m", algorithms[id], "-z", "-o", "get",
                              "--password-file", "pw", "a.bin", "b.txt"},
                             dir.path());
        ASSERT_EQ(r.status, 0) << r.err;

        // The stub's bytes, then the container, whose positions count from the stub's start.
        const std::string stub = readFile(binDir() + "/QEXSFX" + std::to_string(id) + ".DAT");
        const std::string program = readFile(dir.path() / "get");
        ASSERT_FALSE(stub.empty());
        ASSERT_GT(program.size(), stub.size() + 25);
        EXPECT_EQ(program.substr(0, stub.size()), stub);
        EXPECT_EQ(program.substr(stub.size(), 4), "QEXX");
        // The type byte is 5 plus id, from 5 for pc1 up to 8 for cascade; this agrees with the 6
        // for cast in the binary layout test.
        EXPECT_EQ(program[stub.size() + 4], 5 + id);
        // The first entry's next-entry field sits at stub + 25 + 2 + 20. Because positions count
        // from the stub's start, it must point past the stub.
        EXPECT_GT(u32At(program, stub.size() + 25 + 2 + 20), stub.size());
        EXPECT_NE(fs::status(dir.path() / "get").permissions() & fs::perms::owner_exec,
                  fs::perms::none);

        // The password goes in on standard input, ending with its newline.
        r = runProgram((dir.path() / "get").string(), {"-C", "out"}, dir.path(),
                       "correct horse battery\n");
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(readFile(dir.path() / "out" / "a.bin"), readFile(dir.path() / "a.bin"));
        EXPECT_EQ(readFile(dir.path() / "out" / "b.txt"), readFile(dir.path() / "b.txt"));
    }
}

TEST_F(SelfExtract, WrongPasswordAndBareStub) {
    ASSERT_EQ(
        sarvel({"encrypt", "--sfx", "-o", "get", "--password-file", "pw", "a.bin"}, dir.path())
            .status,
        0);
    RunResult r =
        runProgram((dir.path() / "get").string(), {"-C", "out"}, dir.path(), "nope nope\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Password is incorrect"), std::string::npos) << r.err;
    // A wrong password must leave out empty, with nothing extracted.
    EXPECT_TRUE(fs::is_empty(dir.path() / "out"));

    // A stub with nothing behind it, and a container of another algorithm behind a stub.
    r = runProgram(binDir() + "/QEXSFX1.DAT", {}, dir.path(), "x\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("No encrypted files follow this program."), std::string::npos) << r.err;

    // Stub 0 is joined to the container cut from after stub 2, which is what the default --sfx
    // output is taken to begin with. The PC1 stub thus meets a container of another algorithm.
    const std::string foreign =
        readFile(binDir() + "/QEXSFX0.DAT") +
        readFile(dir.path() / "get").substr(readFile(binDir() + "/QEXSFX2.DAT").size());
    writeFile(dir.path() / "foreign", foreign);
    // owner_all gives the owner read, write and execute, so runProgram can start the rebuilt file.
    fs::permissions(dir.path() / "foreign", fs::perms::owner_all);
    r = runProgram((dir.path() / "foreign").string(), {"-C", "out"}, dir.path(),
                   "correct horse battery\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(
        r.err.find("This program extracts only password containers of the 40-bit PC1 algorithm."),
        std::string::npos)
        << r.err;
}

TEST_F(SelfExtract, HostileEntryNameStaysInsideTheFolder) {
    fs::create_directory(dir.path() / "work");
    fs::create_directory(dir.path() / "work" / "out");
    writeFile(dir.path() / "work" / "up_evil", "hostile payload");
    ASSERT_EQ(sarvel({"encrypt", "--sfx", "-o", "../get", "--password-file", "../pw", "up_evil"},
                     dir.path() / "work")
                  .status,
              0);
    fs::remove(dir.path() / "work" / "up_evil");
    const size_t stub = readFile(binDir() + "/QEXSFX2.DAT").size();
    std::string program = readFile(dir.path() / "get");
    // The name sits after the stub, the 25-byte container header, the 2-byte length and the 38
    // fixed header bytes.
    const size_t nameAt = stub + 5 + 20 + 2 + 38;
    ASSERT_EQ(program.substr(nameAt, 7), "up_evil");
    // The ASSERT shows the name is readable in place. A same-length swap keeps every length and
    // offset valid, while the new name points above the target folder.
    program.replace(nameAt, 7, "../evil");
    writeFile(dir.path() / "get", program);
    fs::permissions(dir.path() / "get", fs::perms::owner_all);

    RunResult r = runProgram((dir.path() / "get").string(), {"-C", "out"}, dir.path() / "work",
                             "correct horse battery\n");
    // The stub must drop the ../ and write evil inside out, neither in work nor above it.
    EXPECT_FALSE(fs::exists(dir.path() / "work" / "evil"));
    EXPECT_FALSE(fs::exists(dir.path() / "evil"));
    EXPECT_EQ(readFile(dir.path() / "work" / "out" / "evil"), "hostile payload") << r.err;
}

}  // namespace
}  // namespace sarvel::clitest
