// The key commands end to end through the real `sarvel` program.

#include <gtest/gtest.h>

#include <cstdlib>

#include "../cli/cli_harness.h"

namespace sarvel {
namespace {

using clitest::readFile;
using clitest::sarvel;
using clitest::writeFile;

// Every test gets a fresh scratch folder with a ring, my.ppk, that holds one key for Ann Brown;
// her 9-character key ID is kept in label_.
class KeyCommands : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!std::filesystem::exists(clitest::sarvelPath())) GTEST_SKIP() << "sarvel is not built";
        // The profile lives in the scratch folder, so that the user's own never interferes.
        ::setenv("XDG_CONFIG_HOME", (dir_ / "config").c_str(), 1);
        // The file has two lines: the password and its confirmation, which key creation reads in
        // turn.
        writeFile(dir_ / "pw", "alpha password 1\nalpha password 1\n");
        ASSERT_EQ(Run({"keys", "new", "my.ppk"}).status, 0);
        ASSERT_EQ(Run({"keys", "create", "my.ppk", "--name", "Ann Brown", "--email", "ann@x.org",
                       "--bits", "1024", "--expires", "2040-05-06", "--pregenerated",
                       "--password-file", "pw"})
                      .status,
                  0);
        // Each listed line starts with the key ID, so the first 9 characters of the output are the
        // label that later commands use to name the key.
        label_ = Run({"keys", "list", "my.ppk"}).out.substr(0, 9);
    }
    clitest::RunResult Run(const std::vector<std::string>& args, const std::string& input = "") {
        return sarvel(args, dir_.path(), input);
    }

    clitest::TempFolder dir_;
    std::string label_;
};

TEST_F(KeyCommands, CreateListExportImportDelete) {
    auto list = Run({"keys", "list", "my.ppk"});
    EXPECT_EQ(list.out, label_ + " Ann Brown <ann@x.org>\n1 key in my.ppk\n");
    // Ann's ID starts with '+'; the key created below gets an ID starting with '-', as its
    // creation message shows.
    EXPECT_EQ(label_[0], '+');

    writeFile(dir_ / "pw2", "bravo password 2\nbravo password 2\n");
    auto created = Run({"keys", "create", "my.ppk", "--name", "bob ADAMS", "--bits", "512",
                        "--password-file", "pw2"});
    ASSERT_EQ(created.status, 0) << created.err;
    EXPECT_NE(created.err.find("New key added to key ring.  Key ID = -"), std::string::npos);
    list = Run({"keys", "list", "my.ppk"});
    // The later key is listed first, ordered as the message says, adams before brown. Its name
    // starts at offset 10, after the ID and a space.
    EXPECT_EQ(list.out.substr(10, 9), "bob ADAMS") << "owner order: adams before brown";
    const std::string bob = list.out.substr(0, 9);

    auto exported = Run({"keys", "export", "my.ppk", label_, bob});
    ASSERT_EQ(exported.status, 0);
    writeFile(dir_ / "keys.txt", exported.out);
    ASSERT_EQ(Run({"keys", "new", "other.ppk"}).status, 0);
    auto imported = Run({"keys", "import", "other.ppk", "keys.txt"});
    EXPECT_EQ(imported.status, 0) << imported.err;
    EXPECT_NE(imported.err.find("2 keys added to key ring."), std::string::npos);
    // Importing both exported keys into an empty ring must give a file identical, byte for byte,
    // to the ring they came from.
    EXPECT_EQ(readFile(dir_ / "other.ppk"), readFile(dir_ / "my.ppk")) << "identical records";

    EXPECT_EQ(Run({"keys", "delete", "other.ppk", bob}).status, 0);
    EXPECT_EQ(Run({"keys", "list", "other.ppk"}).out,
              label_ + " Ann Brown <ann@x.org>\n1 key in other.ppk\n");
    // Deleting an ID that is not in the ring fails with status 1, and so does running new on a
    // ring file that already exists.
    EXPECT_EQ(Run({"keys", "delete", "other.ppk", "-DEADBEEF"}).status, 1);
    EXPECT_EQ(Run({"keys", "new", "other.ppk"}).status, 1) << "an existing ring is not replaced";
}

TEST_F(KeyCommands, CreationRefusals) {
    // Both cases use mismatched password lines. February 31 is reported as a bad date, so the date
    // is checked first; a valid date gets as far as the mismatch.
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"--expires", "2027-02-31"}, "Key expiration date is invalid."},
        {{"--expires", "2030-01-01"}, "Password mismatch, try again."},
    };
    writeFile(dir_ / "mismatch", "0123456789\n0123456780\n");
    for (const auto& [extra, message] : cases) {
        std::vector<std::string> args{"keys", "create",         "my.ppk",          "--name",
                                      "X",    "--pregenerated", "--password-file", "mismatch"};
        args.insert(args.end(), extra.begin(), extra.end());
        auto result = Run(args);
        EXPECT_EQ(result.status, 1);
        EXPECT_NE(result.err.find(message), std::string::npos) << result.err;
    }
    // Nine characters, one fewer than the 10 the message asks for.
    writeFile(dir_ / "short", "012345678\n012345678\n");
    auto result = Run({"keys", "create", "my.ppk", "--name", "X", "--password-file", "short"});
    EXPECT_NE(result.err.find("The public key password must\nbe at least 10 characters long."),
              std::string::npos)
        << result.err;
    EXPECT_EQ(Run({"keys", "list", "my.ppk"}).out.find("1 key in"), 32u);
}

TEST_F(KeyCommands, EncryptForRecipientsSignAndDecrypt) {
    writeFile(dir_ / "doc.txt", clitest::randomBytes(50000, 3));
    // One line is enough when an existing key is used, unlike the two that creation reads.
    writeFile(dir_ / "pw1", "alpha password 1\n");
    auto encrypted =
        Run({"encrypt", "-r", label_, "-r", label_, "--ring", "my.ppk", "--sign", label_, "-m",
             "cast", "-o", "doc.qex", "--password-file", "pw1", "doc.txt"});
    ASSERT_EQ(encrypted.status, 0) << encrypted.err;
    const std::string container = readFile(dir_ / "doc.qex");
    EXPECT_EQ(container[4], 10) << "public-key CAST";
    // Naming the same recipient twice yields two key blocks; their count is read as 16 bits at
    // offset 18.
    EXPECT_EQ(clitest::u16At(container, 5 + 13), 2) << "the recipient listed twice has two blocks";

    std::filesystem::create_directories(dir_ / "out");
    auto decrypted =
        Run({"decrypt", "doc.qex", "--ring", "my.ppk", "--password-file", "pw1", "-C", "out"});
    EXPECT_EQ(decrypted.status, 0) << decrypted.err;
    EXPECT_EQ(readFile(dir_.path() / "out" / "doc.txt"), readFile(dir_ / "doc.txt"));
    EXPECT_NE(decrypted.err.find("VERIFIED: Signature is authentic."), std::string::npos)
        << decrypted.err;

    // Only the case of the first letter differs, so the password check is case-sensitive.
    writeFile(dir_ / "wrong", "Alpha password 1\n");
    // out2 is emptied first, so no doc.txt left over from earlier can satisfy the final check.
    std::filesystem::remove_all(dir_ / "out2");
    std::filesystem::create_directories(dir_ / "out2");
    auto refused =
        Run({"decrypt", "doc.qex", "--ring", "my.ppk", "--password-file", "wrong", "-C", "out2"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("Password is incorrect"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(dir_.path() / "out2" / "doc.txt"));
}

TEST_F(KeyCommands, SignAndVerifyWithProfileDefaults) {
    std::filesystem::create_directories(dir_.path() / "config" / "sarvel");
    // The profile under the XDG_CONFIG_HOME set in SetUp gives the default ring and key, so sign
    // and verify below pass neither --ring nor a key ID.
    writeFile(dir_.path() / "config" / "sarvel" / "sarvel.ini",
              "[Sarvel Options]\nDefaultKeyRing=" + (dir_ / "my.ppk") + "\nDefaultKeyID=" + label_ +
                  "\n");
    writeFile(dir_ / "report.txt", "The figures of the year.\n");
    writeFile(dir_ / "pw1", "alpha password 1\n");
    auto signedFile = Run({"sign", "report.txt", "--password-file", "pw1"});
    ASSERT_EQ(signedFile.status, 0) << signedFile.err;
    EXPECT_NE(signedFile.err.find("Signature for report.txt has been saved in report.sig."),
              std::string::npos);

    auto good = Run({"verify", "report.sig", "--document", "report.txt"});
    EXPECT_EQ(good.status, 0) << good.err;
    EXPECT_NE(good.err.find("VERIFIED: Signature is authentic."), std::string::npos);
    // Changing one character of the document makes the stand-alone signature invalid.
    writeFile(dir_ / "report.txt", "The figures of the year!\n");
    auto bad = Run({"verify", "report.sig", "--document", "report.txt"});
    EXPECT_EQ(bad.status, 1);
    EXPECT_NE(bad.err.find("ERROR: Signature is invalid."), std::string::npos);
    EXPECT_EQ(Run({"verify", "report.sig"}).status, 1)
        << "a stand-alone signature needs its document";

    auto clear =
        Run({"sign", "-", "--clear", "--password-file", "pw1"}, "line one\nline two\n\n\n");
    ASSERT_EQ(clear.status, 0) << clear.err;
    writeFile(dir_ / "clear.txt", clear.out);
    EXPECT_EQ(
        clear.out.rfind(
            "-----Begin Sarvel Signed Message-----\n\nline one\nline two\n\n-----Begin QexSig30 ",
            0),
        0u);
    EXPECT_EQ(Run({"verify", "clear.txt"}).status, 0);
    std::string tampered = clear.out;
    // Capitalising the t of "two" inside the signed text must make verification fail.
    tampered[tampered.find("two")] = 'T';
    writeFile(dir_ / "clear.txt", tampered);
    EXPECT_EQ(Run({"verify", "clear.txt"}).status, 1);
}

}  // namespace
}  // namespace sarvel
