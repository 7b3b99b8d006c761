// Passwords typed as UTF-8 open containers whose keys were derived from the Windows-1252
// bytes of the same characters: containers written by the tests' independent writer, opened
// through `sarvel` and through a self-extracting program.

#include <gtest/gtest.h>

#include "../container/independent_writer.h"
#include "cli_harness.h"

namespace sarvel::clitest {
namespace {

using sarvel::testing::Bytes;
using sarvel::testing::Layout;
using sarvel::testing::WriteContainer;

const std::string kUtf8 =
    "Gr\xC3\xBC\xC3\x9F"
    "e caf\xC3\xA9 \xE2\x82\xAC"
    "5";
const std::string kWindows1252 =
    "Gr\xFC\xDF"
    "e caf\xE9 \x80"
    "5";

std::string asText(const Bytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

class PasswordText : public ::testing::Test {
  protected:
    void SetUp() override {
        writeFile(dir / "utf8", kUtf8 + "\n");
        fs::create_directory(dir.path() / "out");
    }
    const Bytes data{'s', 'e', 'c', 'r', 'e', 't', '\n'};
    TempFolder dir;
};

TEST_F(PasswordText, Utf8PasswordOpensWindows1252Container) {
    Layout layout;
    layout.type = 7;  // Blowfish
    writeFile(dir / "box.qex", asText(WriteContainer(layout, kWindows1252, {{"note.txt", data}})));
    RunResult r =
        sarvel({"decrypt", "box.qex", "-C", "out", "--password-file", "utf8"}, dir.path());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readFile(dir.path() / "out" / "note.txt"), asText(data));

    // Case folding leaves the bytes above 127 alone.
    layout.caseSensitive = false;
    writeFile(dir / "folded.qex", asText(WriteContainer(layout,
                                                        "GR\xFC\xDF"
                                                        "E CAF\xE9 \x80"
                                                        "5",
                                                        {{"n", data}})));
    r = sarvel({"test", "folded.qex", "--password-file", "utf8"}, dir.path());
    EXPECT_EQ(r.status, 0) << r.err;
}

TEST_F(PasswordText, StubConvertsTheTypedPasswordToo) {
    const std::string stub = readFile(binDir() + "/QEXSFX2.DAT");
    ASSERT_FALSE(stub.empty());
    Layout layout;
    layout.type = 7;
    layout.base = static_cast<uint32_t>(stub.size());
    writeFile(dir / "get", stub + asText(WriteContainer(layout, kWindows1252, {{"n.txt", data}})));
    fs::permissions(dir.path() / "get", fs::perms::owner_all);
    RunResult r =
        runProgram((dir.path() / "get").string(), {"-C", "out"}, dir.path(), kUtf8 + "\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readFile(dir.path() / "out" / "n.txt"), asText(data));
}

TEST_F(PasswordText, RoundTripAndRefusal) {
    writeFile(dir / "plain.txt", "text");
    // Encrypted with the UTF-8 password, opened with its Windows-1252 bytes (not UTF-8:
    // taken as they are).
    RunResult r =
        sarvel({"encrypt", "-o", "mine.qex", "--password-file", "utf8", "plain.txt"}, dir.path());
    ASSERT_EQ(r.status, 0) << r.err;
    writeFile(dir / "cp1252", kWindows1252 + "\n");
    r = sarvel({"test", "mine.qex", "--password-file", "cp1252"}, dir.path());
    EXPECT_EQ(r.status, 0) << r.err;

    // A character the code page lacks is refused before anything is written.
    writeFile(dir / "polish",
              "\xC5\x81\xC3\xB3"
              "d\xC5\xBA is a city\n");
    r = sarvel({"encrypt", "-o", "city.qex", "--password-file", "polish", "plain.txt"}, dir.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("sarvel: The password contains \"\xC5\x81\", a character that has no "
                         "Windows-1252 form"),
              std::string::npos)
        << r.err;
    EXPECT_FALSE(fs::exists(dir.path() / "city.qex"));
}

}  // namespace
}  // namespace sarvel::clitest
