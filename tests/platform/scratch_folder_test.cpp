// The private scratch folder: removed with its contents, and leftovers of killed runs (ours,
// unlocked) removed by the next run while a live run's folder stays.

#include "platform/scratch_folder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace sarvel {
namespace {

namespace fs = std::filesystem;

TEST(ScratchFolder, RemovesItselfAndLeftoversButNotALiveFolder) {
    std::string pattern = (fs::temp_directory_path() / "sarvel-scratch-test-XXXXXX").string();
    const fs::path base = ::mkdtemp(pattern.data());
    const char* old = std::getenv("TMPDIR");
    const std::string saved = old ? old : "";
    ::setenv("TMPDIR", base.c_str(), 1);

    fs::create_directory(base / "sarvel-AbC123");  // left by a killed run
    std::ofstream(base / "sarvel-AbC123" / "MESSAGE.QEX") << "armour";
    fs::create_directory(base / "sarvel-notours");
    {
        ScratchFolder live;
        ASSERT_TRUE(live.create());
        std::ofstream(live.path() + "/MESSAGE.QEX") << "armour";
        {
            ScratchFolder second;
            ASSERT_TRUE(second.create());
            EXPECT_TRUE(fs::exists(live.path())) << "a live run's folder stays";
        }
        EXPECT_FALSE(fs::exists(base / "sarvel-AbC123"));
        EXPECT_TRUE(fs::exists(base / "sarvel-notours"));
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(base), {}), 1);

    if (old) {
        ::setenv("TMPDIR", saved.c_str(), 1);
    } else {
        ::unsetenv("TMPDIR");
    }
    fs::remove_all(base);
}

}  // namespace
}  // namespace sarvel
