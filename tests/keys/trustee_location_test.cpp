// Where the trustee policy and ring are looked up and written, and `sarvel trustees` end to
// end through a copy of the program in a folder of its own (its "program folder").

#include "keys/trustee_location.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "../cli/cli_harness.h"
#include "recording_interaction.h"

namespace sarvel {
namespace {

namespace fs = std::filesystem;
using clitest::readFile;
using clitest::writeFile;

// Each case is the program folder and XDG_CONFIG_DIRS, with the folders expected in return. Config
// entries get "/sarvel" appended, and relative, empty and repeated entries are dropped. A null or
// empty value falls back to /etc/xdg. Program folders /usr/bin, /usr/local/bin and /bin are
// dropped, while /binaries is kept, so whole folder names are compared rather than prefixes.
TEST(TrusteeFolders, ProgramFolderThenEachConfigFolder) {
    struct Case {
        const char* program;
        const char* xdg;
        std::vector<std::string> folders;
    };
    const Case cases[] = {
        {"/opt/sarvel", "/a:relative:/b/::/a", {"/opt/sarvel", "/a/sarvel", "/b/sarvel"}},
        {"/home/u/build/bin", nullptr, {"/home/u/build/bin", "/etc/xdg/sarvel"}},
        {"/home/u/build/bin", "", {"/home/u/build/bin", "/etc/xdg/sarvel"}},
        // An installed program is configured by the administrator's folders only.
        {"/usr/bin", nullptr, {"/etc/xdg/sarvel"}},
        {"/usr/local/bin", "/etc/site", {"/etc/site/sarvel"}},
        {"/bin", nullptr, {"/etc/xdg/sarvel"}},
        {"/binaries", nullptr, {"/binaries", "/etc/xdg/sarvel"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TrusteeSearchFolders(c.program, c.xdg), c.folders) << c.program;
    }
}

// Three candidate folders; the third's sarvel subfolder is not created, so storing there must
// create it.
class TrusteePlaces : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* folder : {"program", "etc1/sarvel", "etc2"}) {
            fs::create_directories(dir_.path() / folder);
        }
        folders_ = {dir_ / "program", dir_ / "etc1/sarvel", dir_ / "etc2/sarvel"};
    }
    clitest::TempFolder dir_;
    std::vector<std::string> folders_;
    testing::RecordingInteraction ui_;
};

TEST_F(TrusteePlaces, TheFirstFileFoundRulesAndChangesGoToTheFirstWritableFolder) {
    // With no policy file anywhere, the path found is empty.
    EXPECT_TRUE(FindTrusteePolicy(folders_).path.empty());
    TrusteePolicy admin;
    admin.threshold = 3;
    ASSERT_TRUE(SaveTrusteePolicy(folders_[1], admin, ui_));
    FoundTrusteePolicy found = FindTrusteePolicy(folders_);
    EXPECT_EQ(found.path, folders_[1] + "/sarvel3.cfg");
    EXPECT_EQ(found.policy.threshold, 3);

    // The program's folder comes first and can be written: the change lands there and is
    // what is read from then on.
    TrusteePolicy changed = found.policy;
    changed.threshold = 1;
    changed.passwordEncryptionDisabled = true;
    // Storing goes to the first folder that can be written, here the program folder. Since that
    // folder is searched first, its file now overrides the one in etc1.
    EXPECT_EQ(StoreTrusteePolicy(folders_, changed, ui_), folders_[0] + "/sarvel3.cfg");
    found = FindTrusteePolicy(folders_);
    EXPECT_EQ(found.path, folders_[0] + "/sarvel3.cfg");
    EXPECT_EQ(found.policy.threshold, 1);
    EXPECT_TRUE(found.policy.passwordEncryptionDisabled);

    // A damaged file is still the one in force: its folder is where the admin put it.
    writeFile(dir_.path() / "program/sarvel3.cfg", "damaged!!!");
    // The damaged file still wins the search; it is reported as damaged, its threshold reads as 0,
    // and no message is shown.
    found = FindTrusteePolicy(folders_);
    EXPECT_TRUE(found.damaged);
    EXPECT_EQ(found.policy.threshold, 0);
    EXPECT_TRUE(ui_.messages.empty());
}

TEST_F(TrusteePlaces, MissingSarvelFolderIsMadeAndNoWritableFolderChangesNothing) {
    const std::vector<std::string> system = {folders_[2]};
    // The missing sarvel subfolder under etc2 is created, and then the file is written.
    ASSERT_TRUE(StoreTrusteePolicy(system, TrusteePolicy{}, ui_));
    EXPECT_TRUE(fs::exists(folders_[2] + "/sarvel3.cfg"));

    writeFile(dir_.path() / "plain-file", "x");
    // A regular file used as a folder, and a path under a missing root: neither can be written.
    const std::vector<std::string> closed = {dir_ / "plain-file", "/nonexistent-sarvel/sarvel"};
    EXPECT_FALSE(StoreTrusteePolicy(closed, TrusteePolicy{}, ui_));
    ASSERT_EQ(ui_.messages.size(), 1u);
    EXPECT_EQ(ui_.messages[0].box, Box::Error);
    // The single error names only the first folder in the list.
    EXPECT_EQ(ui_.messages[0].text, "Changing the trustee policy needs administrator rights:\r" +
                                        (dir_ / "plain-file") + "/sarvel3.cfg cannot be written.");
    // The missing root is not created by the failed attempt.
    EXPECT_FALSE(fs::exists("/nonexistent-sarvel"));
}

class TrusteesCommand : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!fs::exists(clitest::sarvelPath())) GTEST_SKIP() << "sarvel is not built";
        fs::create_directories(dir_.path() / "program");
        fs::create_directories(dir_.path() / "etc/sarvel");
        // The binary is copied into its own folder, so its program folder is inside the temporary
        // folder; the XDG variables keep configuration lookups there too.
        fs::copy_file(clitest::sarvelPath(), program_);
        ::setenv("XDG_CONFIG_DIRS", (dir_ / "etc").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (dir_ / "config").c_str(), 1);
    }
    void TearDown() override { ::unsetenv("XDG_CONFIG_DIRS"); }
    clitest::RunResult Run(const std::vector<std::string>& args) {
        return clitest::runProgram(program_, args, dir_.path());
    }
    clitest::TempFolder dir_;
    std::string program_ = dir_ / "program/sarvel";
};

TEST_F(TrusteesCommand, ShowsSetsAndTheEngineFollows) {
    auto shown = Run({"trustees"});
    ASSERT_EQ(shown.status, 0) << shown.err;
    // With no policy file, the defaults are shown together with the folders that were searched.
    EXPECT_NE(shown.out.find("Trustee threshold:   0 (trustees off)"), std::string::npos);
    EXPECT_NE(shown.out.find("Password encryption: allowed"), std::string::npos);
    EXPECT_NE(shown.out.find("none found"), std::string::npos);
    EXPECT_NE(shown.out.find(dir_ / "etc/sarvel"), std::string::npos) << shown.out;

    auto set = Run({"trustees", "--threshold", "2", "--disable-password-encryption"});
    ASSERT_EQ(set.status, 0) << set.err;
    const std::string policy = dir_ / "program/sarvel3.cfg";
    // The new policy lands in the program folder as the 10-byte encoding.
    EXPECT_EQ(readFile(policy).size(), 10u);
    shown = Run({"trustees"});
    EXPECT_NE(shown.out.find("Trustee threshold:   2\n"), std::string::npos) << shown.out;
    EXPECT_NE(shown.out.find("Password encryption: disabled"), std::string::npos);
    EXPECT_NE(shown.out.find("Policy file:         " + policy + "\n"), std::string::npos);

    writeFile(dir_.path() / "plain.txt", "secret\n");
    writeFile(dir_.path() / "pw", "password 1234\npassword 1234\n");
    // With password encryption disabled, encrypting with a password file fails with a message and
    // writes no output.
    auto refused = Run({"encrypt", "plain.txt", "-o", "out.qex", "--password-file", "pw"});
    EXPECT_NE(refused.status, 0);
    EXPECT_NE(refused.err.find("Password encryption has been disabled in Configure/Trustees."),
              std::string::npos)
        << refused.err;
    EXPECT_FALSE(fs::exists(dir_.path() / "out.qex"));

    // Only the flag changes; the threshold stays.
    ASSERT_EQ(Run({"trustees", "--allow-password-encryption"}).status, 0);
    shown = Run({"trustees"});
    EXPECT_NE(shown.out.find("Trustee threshold:   2\n"), std::string::npos);
    EXPECT_NE(shown.out.find("Password encryption: allowed"), std::string::npos);
    EXPECT_EQ(Run({"encrypt", "plain.txt", "-o", "out.qex", "--password-file", "pw"}).status, 0);
}

TEST_F(TrusteesCommand, BadValuesAreUsageErrorsAndChangeNothing) {
    // A threshold of 11, a non-number, two conflicting flags and an extra argument each exit with
    // status 2.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"trustees", "--threshold", "11"},
          {"trustees", "--threshold", "two"},
          {"trustees", "--disable-password-encryption", "--allow-password-encryption"},
          {"trustees", "extra"}}) {
        EXPECT_EQ(Run(args).status, 2) << args[1];
    }
    // None of the rejected runs writes a policy file.
    EXPECT_FALSE(fs::exists(dir_.path() / "program/sarvel3.cfg"));
}

}  // namespace
}  // namespace sarvel
