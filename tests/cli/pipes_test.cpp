// Standard input and output carry data byte for byte: plaintext into `encrypt`, containers
// (binary or armour) out of `encrypt -o -` and into `decrypt -`, `list -` and `test -`, and
// one entry's plaintext out of `decrypt --stdout`.

#include <gtest/gtest.h>

#include "cli_harness.h"

namespace sarvel::clitest {
namespace {

class Pipes : public ::testing::Test {
  protected:
    void SetUp() override { writeFile(dir / "pw", "correct horse battery\n"); }
    std::vector<std::string> with(std::vector<std::string> args) {
        args.insert(args.end(), {"--password-file", "pw"});
        return args;
    }
    TempFolder dir;
};

TEST_F(Pipes, RandomBinaryDataSurvivesEncryptAndDecrypt) {
    // Random bytes hold plenty of CR, LF and NUL: any text handling would change them.
    const std::string data = randomBytes(100000, 11);
    RunResult r = sarvel(with({"encrypt", "-o", "s.qex"}), dir.path(), data);
    ASSERT_EQ(r.status, 0) << r.err;
    r = sarvel(with({"decrypt", "s.qex", "--stdout"}), dir.path());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.out == data) << "decrypted " << r.out.size() << " bytes";

    // The whole way through pipes: a binary container out, back in, plaintext out.
    r = sarvel(with({"encrypt", "-z", "-o", "-", "-"}), dir.path(), data);
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(r.out.substr(0, 4), "QEXX");
    r = sarvel(with({"decrypt", "-", "--stdout"}), dir.path(), r.out);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.out == data);
}

TEST_F(Pipes, ContainersFromStandardInput) {
    writeFile(dir / "a.bin", randomBytes(3000, 2));
    writeFile(dir / "b.bin", randomBytes(10, 3));
    for (const char* form : {"binary", "armour"}) {
        SCOPED_TRACE(form);
        std::vector<std::string> args = {"encrypt", "-o", "-", "a.bin", "b.bin"};
        if (std::string(form) == "armour") args.push_back("-a");
        RunResult r = sarvel(with(args), dir.path());
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string container = r.out;

        r = sarvel(with({"list", "-"}), dir.path(), container);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find("a.bin"), std::string::npos) << r.out;
        r = sarvel(with({"test", "-"}), dir.path(), container);
        EXPECT_EQ(r.status, 0) << r.err;

        // Two entries: --stdout needs one named.
        r = sarvel(with({"decrypt", "-", "--stdout"}), dir.path(), container);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find("--stdout writes one entry"), std::string::npos) << r.err;
        EXPECT_TRUE(r.out.empty());
        r = sarvel(with({"decrypt", "-", "--stdout", "b.bin"}), dir.path(), container);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(r.out == readFile(dir.path() / "b.bin"));
    }
}

TEST_F(Pipes, EntryNameAndTextRules) {
    RunResult r =
        sarvel(with({"encrypt", "--name", "photos.tar", "-o", "p.qex"}), dir.path(), "a\nb\n\n");
    ASSERT_EQ(r.status, 0) << r.err;
    r = sarvel(with({"list", "p.qex"}), dir.path());
    EXPECT_NE(r.out.find("photos.tar "), std::string::npos) << r.out;
    r = sarvel(with({"decrypt", "p.qex", "--stdout"}), dir.path());
    EXPECT_EQ(r.out, "a\nb\n\n");

    // Empty input is an empty entry, not an error: the bytes were all there was.
    r = sarvel(with({"encrypt", "-o", "e.qex"}), dir.path(), "");
    ASSERT_EQ(r.status, 0) << r.err;
    r = sarvel(with({"decrypt", "e.qex", "--stdout"}), dir.path());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
}

}  // namespace
}  // namespace sarvel::clitest
