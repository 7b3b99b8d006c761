// The one profile reader/writer: where the file lives, and updates from several programs at
// once losing nothing.

#include "platform/profile_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace sarvel {
namespace {

namespace fs = std::filesystem;

// Sets or unsets one environment variable for a scope and restores the earlier state in the
// destructor. name_ is stored as a pointer, so the name must outlive the object; string literals
// do.
class Environment {
  public:
    Environment(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        // Whether the variable existed is kept apart from its value, so an empty old value is
        // restored as set rather than removed.
        had_ = std::getenv(name) != nullptr;
        if (value) {
            ::setenv(name, value, 1);
        } else {
            ::unsetenv(name);
        }
    }
    ~Environment() {
        if (had_) {
            ::setenv(name_, old_.c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }

  private:
    const char* name_;
    std::string old_;
    bool had_ = false;
};

// XDG_CONFIG_HOME counts only when it is absolute; a relative, empty or unset value falls back to
// HOME/.config.
TEST(ProfilePath, OnlyAnAbsoluteConfigHomeCounts) {
    Environment home("HOME", "/home/u");
    struct Case {
        const char* config;
        const char* expected;
    } cases[] = {
        {"/cfg", "/cfg/sarvel/sarvel.ini"},
        {"relative/cfg", "/home/u/.config/sarvel/sarvel.ini"},
        {"", "/home/u/.config/sarvel/sarvel.ini"},
        {nullptr, "/home/u/.config/sarvel/sarvel.ini"},
    };
    for (const Case& c : cases) {
        // Created inside the loop, so each case starts from the outer environment and is restored
        // at the end of its iteration.
        Environment config("XDG_CONFIG_HOME", c.config);
        EXPECT_EQ(ProfilePath(), c.expected) << (c.config ? c.config : "(unset)");
    }
}

TEST(UpdateProfile, ConcurrentUpdatesKeepEveryKeyAndFollowALink) {
    std::string pattern = (fs::temp_directory_path() / "sarvel-profile-XXXXXX").string();
    const fs::path dir = ::mkdtemp(pattern.data());
    fs::create_directory(dir / "real");
    const fs::path path = dir / "sarvel" / "sarvel.ini";
    fs::create_directory(dir / "sarvel");
    // The link points at a file that does not exist yet, so the first save must create it through
    // the link.
    fs::create_symlink(dir / "real" / "sarvel.ini", path);

    std::vector<std::thread> writers;
    for (int i = 0; i < 8; ++i) {
        // Eight threads write eight different keys at once. All eight surviving shows that each
        // read-modify-write sees the previous one's result.
        writers.emplace_back([&path, i] {
            const std::string key = "Key" + std::to_string(i);
            EXPECT_EQ(UpdateProfile(path,
                                    [&](ProfileFile& p) {
                                        p.setValue(kOptionsSection, key, std::to_string(i));
                                    }),
                      ProfileUpdate::Saved);
        });
    }
    for (std::thread& t : writers) t.join();
    // Saving must write through the link rather than replace it.
    EXPECT_TRUE(fs::is_symlink(path));
    const ProfileFile saved = ProfileFile::Load(path);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(saved.value(kOptionsSection, "Key" + std::to_string(i)), std::to_string(i));
    }
    fs::remove_all(dir);
}

TEST(UpdateProfile, SaysWhenTheFileHadOtherHardLinks) {
    std::string pattern = (fs::temp_directory_path() / "sarvel-profile-XXXXXX").string();
    const fs::path dir = ::mkdtemp(pattern.data());
    const fs::path path = dir / "sarvel.ini";
    const auto set = [&](const char* value) {
        // Starts as true, so a false result proves UpdateProfile actually wrote the flag.
        bool separated = true;
        EXPECT_EQ(UpdateProfile(
                      path, [&](ProfileFile& p) { p.setValue(kOptionsSection, "Key", value); },
                      &separated),
                  ProfileUpdate::Saved);
        return separated;
    };
    EXPECT_FALSE(set("1"));
    fs::create_hard_link(path, dir / "twin.ini");
    // Only the save made while the twin link exists reports a split. That save gives the path a
    // new file, so the twin keeps "1" and the next save reports false.
    EXPECT_TRUE(set("2"));
    EXPECT_EQ(ProfileFile::Load(dir / "twin.ini").value(kOptionsSection, "Key"), "1");
    EXPECT_FALSE(set("3"));
    fs::remove_all(dir);
}

TEST(ProfileFileLoad, AFifoInItsPlaceReadsAsEmptyWithoutBlocking) {
    std::string pattern = (fs::temp_directory_path() / "sarvel-profile-XXXXXX").string();
    const fs::path dir = ::mkdtemp(pattern.data());
    ASSERT_EQ(::mkfifo((dir / "sarvel.ini").c_str(), 0600), 0);
    // Loading a FIFO must return at once, with no value, instead of blocking while waiting for a
    // writer.
    EXPECT_FALSE(ProfileFile::Load(dir / "sarvel.ini").value(kOptionsSection, "Any"));
    fs::remove_all(dir);
}

}  // namespace
}  // namespace sarvel
