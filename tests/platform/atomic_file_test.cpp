// The atomic writer: modes, links, "do not overwrite", long names, leftovers and the lock
// used for read-modify-write.

#include "platform/atomic_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/file_lock.h"
#include "platform/temporary_names.h"

namespace sarvel {
namespace {

namespace fs = std::filesystem;

// Reads the whole file as bytes. A file that does not exist reads as an empty string.
std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void Write(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Uses lstat, so a symlink reports its own mode rather than its target's. If the call fails, the
// zeroed struct gives mode 0.
mode_t ModeOf(const fs::path& path) {
    struct stat st {};
    ::lstat(path.c_str(), &st);
    return st.st_mode;
}

// Each test gets its own mkdtemp folder, and the umask of 027 makes new files come out as 0666 &
// ~027 = 0640.
class AtomicFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "sarvel-atomic-XXXXXX").string();
        dir_ = ::mkdtemp(pattern.data());
        // The umask is process-wide, so the old value is saved here and restored in TearDown.
        oldMask_ = ::umask(027);
    }
    void TearDown() override {
        ::umask(oldMask_);
        fs::remove_all(dir_);
    }
    // Names in the folder other than the ones the test made.
    size_t entries() const {
        // Counts every entry, so tests compare the result with the number of files they created
        // themselves; a stray temporary file would raise the count.
        return static_cast<size_t>(std::distance(fs::directory_iterator(dir_), {}));
    }
    bool writeThrough(const fs::path& target, const std::string& text, LinkPolicy links) {
        AtomicFile out;
        // Short-circuits, so commit runs only after open and write both succeed. An uncommitted
        // writer is destroyed on return.
        return out.open(target, links) && out.write(text) && out.commit();
    }

    fs::path dir_;
    mode_t oldMask_ = 0;
};

TEST_F(AtomicFileTest, NewFileGetsUmaskModeAndReplacedFileLosesSpecialBits) {
    const fs::path fresh = dir_ / "fresh";
    ASSERT_TRUE(writeThrough(fresh, "one", LinkPolicy::Replace));
    EXPECT_EQ(ModeOf(fresh) & 07777, 0640u);

    const fs::path special = dir_ / "special";
    Write(special, "old");
    ::chmod(special.c_str(), 06755);
    ASSERT_TRUE(writeThrough(special, "new", LinkPolicy::Replace));
    EXPECT_EQ(Read(special), "new");
    // The permission bits 0755 survive the replacement, but the setuid and setgid bits of 06755
    // are dropped.
    EXPECT_EQ(ModeOf(special) & 07777, 0755u);
    EXPECT_EQ(entries(), 2u);  // no temporary file left
}

TEST_F(AtomicFileTest, LinkAtEntryNameIsReplacedButUserNamedLinkIsFollowed) {
    const fs::path victim = dir_ / "victim";
    Write(victim, "untouched");
    ::chmod(victim.c_str(), 04755);
    const fs::path entry = dir_ / "entry";
    fs::create_symlink(victim, entry);
    // With Replace, the link at the entry name is swapped for a regular file, and the link's
    // target keeps its content and setuid mode.
    ASSERT_TRUE(writeThrough(entry, "entry data", LinkPolicy::Replace));
    EXPECT_TRUE(S_ISREG(ModeOf(entry)));
    EXPECT_EQ(ModeOf(entry) & 07777, 0640u);  // never the link target's setuid mode
    EXPECT_EQ(Read(victim), "untouched");

    const fs::path ring = dir_ / "ring";
    // A relative link is resolved against the link's own folder, so Follow must write to
    // dir_/victim regardless of the working directory.
    fs::create_symlink("victim", ring);  // relative, as users make them
    ASSERT_TRUE(writeThrough(ring, "ring data", LinkPolicy::Follow));
    EXPECT_TRUE(S_ISLNK(ModeOf(ring)));
    EXPECT_EQ(Read(victim), "ring data");
    // Following a link still drops the target's setuid bit, taking 04755 down to 0755.
    EXPECT_EQ(ModeOf(victim) & 07777, 0755u);
}

TEST_F(AtomicFileTest, CommitNewNeverReplacesAFileThatAppearedMeanwhile) {
    const fs::path target = dir_ / "out";
    AtomicFile out;
    ASSERT_TRUE(out.open(target));
    ASSERT_TRUE(out.write("plaintext"));
    Write(target, "someone else's");
    // The target was created after open, so commitNew refuses with Exists, keeps the other content
    // and leaves no temporary file (one entry).
    EXPECT_EQ(out.commitNew(), CommitResult::Exists);
    EXPECT_EQ(Read(target), "someone else's");
    EXPECT_EQ(entries(), 1u);

    // A dangling link counts as existing too: nothing is written through it.
    const fs::path dangling = dir_ / "dangling";
    fs::create_symlink(dir_ / "nowhere", dangling);
    // The same AtomicFile is reused after a refused commit by opening it again.
    ASSERT_TRUE(out.open(dangling));
    EXPECT_EQ(out.commitNew(), CommitResult::Exists);
    // Nothing is created at the dangling link's target.
    EXPECT_FALSE(fs::exists(dir_ / "nowhere"));

    ASSERT_TRUE(out.open(dir_ / "new"));
    ASSERT_TRUE(out.write("x"));
    EXPECT_EQ(out.commitNew(), CommitResult::Done);
    EXPECT_EQ(Read(dir_ / "new"), "x");
}

TEST_F(AtomicFileTest, LongestNamesAndDiscardLeaveNothingBehind) {
    // A 255-byte name, the usual per-name limit on Linux file systems, must still work, so the
    // temporary name cannot be derived by lengthening the target's name.
    const std::string longest(255, 'n');
    ASSERT_TRUE(writeThrough(dir_ / longest, "data", LinkPolicy::Replace));
    EXPECT_EQ(Read(dir_ / longest), "data");
    {
        AtomicFile out;
        ASSERT_TRUE(out.open(dir_ / longest));
        ASSERT_TRUE(out.write("half"));
    }  // destroyed uncommitted
    // Destroying the writer without a commit leaves the old content and removes the temporary
    // file.
    EXPECT_EQ(Read(dir_ / longest), "data");
    EXPECT_EQ(entries(), 1u);
}

TEST_F(AtomicFileTest, ReplacingAHardLinkedFileSaysSo) {
    Write(dir_ / "a", "old");
    fs::create_hard_link(dir_ / "a", dir_ / "b");
    AtomicFile out;
    ASSERT_TRUE(out.open(dir_ / "a"));
    ASSERT_TRUE(out.write("new"));
    ASSERT_TRUE(out.commit());
    // The commit gave name a a new file, so b still holds the old one; separatedLinks reports that
    // split.
    EXPECT_TRUE(out.separatedLinks());
    EXPECT_EQ(Read(dir_ / "b"), "old");
}

TEST_F(AtomicFileTest, OnlyUnlockedLeftoversOfOurPatternAreRemoved) {
    const std::string leftover = NewTemporaryName();
    Write(dir_ / leftover, "plaintext of a killed run");
    Write(dir_ / ".sarvel-tmp-notours!", "keep");
    Write(dir_ / "document.txt", "keep");
    std::string liveName;
    const int dirFd = ::open(dir_.c_str(), O_RDONLY | O_DIRECTORY);
    // The descriptor stays open until the end of the test, and that open file is what keeps this
    // temporary from being removed.
    const int live = CreateTemporaryFile(dirFd, liveName);  // a run still writing
    ASSERT_GE(live, 0);
    ASSERT_TRUE(IsTemporaryName(liveName) && IsTemporaryName(leftover));

    // Removes only names that match the temporary pattern and are not in use: the killed run's
    // file goes, while the live file, the near-miss name and the document stay.
    RemoveLeftoverTemporaries(dirFd);
    EXPECT_FALSE(fs::exists(dir_ / leftover));
    EXPECT_TRUE(fs::exists(dir_ / liveName));
    EXPECT_TRUE(fs::exists(dir_ / ".sarvel-tmp-notours!"));
    EXPECT_TRUE(fs::exists(dir_ / "document.txt"));
    ::close(live);
    ::close(dirFd);
}

TEST_F(AtomicFileTest, LockWaitsBoundedAndFollowsAReplacedFile) {
    const fs::path ring = dir_ / "ring";
    Write(ring, "v1");
    FileLock first;
    ASSERT_EQ(first.lock(ring, false), LockResult::Locked);
    FileLock second;
    // The 100 ms wait ends in Busy while the first lock is held.
    EXPECT_EQ(second.lock(ring, false, std::chrono::milliseconds(100)), LockResult::Busy);

    // The holder replaces the file and lets go: the next writer locks the new one.
    ASSERT_TRUE(writeThrough(ring, "v2", LinkPolicy::Follow));
    first.unlock();
    // After the replacement and unlock, the second lock lands on the new file at that path.
    ASSERT_EQ(second.lock(ring, false), LockResult::Locked);
    const int probe = ::open(ring.c_str(), O_RDONLY);
    // A fresh descriptor on the new file cannot take an exclusive flock, which shows the second
    // lock is held on that file.
    EXPECT_NE(::flock(probe, LOCK_EX | LOCK_NB), 0);
    ::close(probe);

    FileLock missing;
    // Locking a path that does not exist fails.
    EXPECT_EQ(missing.lock(dir_ / "missing", false), LockResult::Failed);
}

}  // namespace
}  // namespace sarvel
