/*
 * Drives the slack wipes through a recording interaction and checks the results against real files
 * in scratch folders. Each test builds a Harness, passes its context to WipeSlackInList or
 * WipeSlackOnDrive, and then reads back the prompts and summaries the interaction recorded.
 * StampedFile gives each file known content, times and mode before the run, so the test can check
 * afterwards that the slack wipe left them as they were. The afterPass hook is called with a path
 * after each pass, which lets a test inspect the file on disk between passes.
 */
#include "wipe/slack_wipe.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <set>

#include "platform/drive_info.h"
#include "recording_interaction.h"
#include "wipe/file_wipe.h"
#include "wipe_test_support.h"

namespace sarvel {
namespace {

using testing::ReadFile;
using testing::RecordingInteraction;
using testing::SameBytes;
using testing::ScratchDir;
using testing::ScratchMount;
using testing::WriteFile;

// Bundles what a wipe needs: the recorded interaction, a generator with a fixed seed so runs
// repeat, and the context that holds both with default settings.
struct Harness {
    RecordingInteraction ui;
    GeneralRandom random{777};
    WipeContext context{ui, random, {}};
    // Sets the pass count and drops the settle wait to zero so the tests do not pause between
    // steps.
    explicit Harness(int passes = 1) {
        context.settings.passes = passes;
        context.settings.settleMilliseconds = 0;
    }
};

// A file with a known old stamp and mode, to see that a slack wipe gives them back.
struct StampedFile {
    std::string path;
    std::string content;
    StampedFile(const std::string& p, size_t size, mode_t mode) : path(p), content(size, 'Q') {
        WriteFile(path, content);
        // The access and modification times differ only in nanoseconds. A restore that kept just
        // whole seconds, or used the access time for both, therefore fails the check in
        // ExpectUnchanged.
        const timespec times[2] = {{978307200, 123456789}, {978307200, 987654321}};
        utimensat(AT_FDCWD, path.c_str(), times, 0);
        chmod(path.c_str(), mode);
    }
    // Checks content and modification time only; the mode is read separately through Mode.
    void ExpectUnchanged() const {
        struct stat st {};
        ASSERT_EQ(lstat(path.c_str(), &st), 0);
        EXPECT_EQ(ReadFile(path), content);
        EXPECT_EQ(st.st_mtim.tv_sec, 978307200);
        EXPECT_EQ(st.st_mtim.tv_nsec, 987654321);
    }
    mode_t Mode() const {
        struct stat st {};
        lstat(path.c_str(), &st);
        // Masks with 07777 so the set-id and sticky bits stay in the result; mode 02640 in the
        // first test carries the setgid bit.
        return st.st_mode & 07777;
    }
};

TEST(SlackWipe, OverwritesExactlyTheTailOfTheLastClusterAndRestoresTheFile) {
    ScratchDir dir;
    const uint64_t cluster = ClusterSize(dir.path());
    // Covers a file shorter than a cluster, one spanning two clusters, one filling a cluster
    // exactly and an empty file; the last two have no slack.
    const std::vector<size_t> sizes = {1, 5000, static_cast<size_t>(cluster), 0};
    std::vector<StampedFile> files;
    std::vector<std::string> paths;
    for (size_t i = 0; i < sizes.size(); ++i) {
        files.emplace_back(dir / ("f" + std::to_string(i)), sizes[i], 02640);
        paths.push_back(files.back().path);
    }
    std::map<std::string, std::vector<std::string>> tails;
    Harness h(2);
    h.context.settings.afterPass = [&](const std::string& path, int) {
        const auto it =
            std::find_if(files.begin(), files.end(), [&](auto& f) { return f.path == path; });
        // A failed assertion here returns from this hook only, not from the whole test.
        ASSERT_NE(it, files.end());
        const std::string now = ReadFile(path);
        const size_t size = it->content.size();
        // Between passes the file reads back as long as its clusters, with the original bytes
        // first. With a 4096-byte cluster, 1 byte reads back as 4096 and 5000 as 8192.
        ASSERT_EQ(now.size(), (size + cluster - 1) / cluster * cluster) << path;
        EXPECT_EQ(now.substr(0, size), it->content);
        const std::string tail = now.substr(size);
        // Random bytes match a constant about once in 256, so a tail may share at most a 64th of
        // its length plus 8 with zeros. For a 4095-byte tail that limit is 71, where about 16
        // matches are expected.
        EXPECT_LT(SameBytes(tail, std::string(tail.size(), '\0')), tail.size() / 64 + 8);
        if (!tails[path].empty()) {
            // Each pass must also differ from the previous pass on the same file, rather than
            // write the same pattern again.
            EXPECT_LT(SameBytes(tail, tails[path].back()), tail.size() / 64 + 8);
        }
        tails[path].push_back(tail);
    };
    const WipeResult result = WipeSlackInList(paths, h.context);

    EXPECT_EQ(result.status, WipeStatus::Completed);
    EXPECT_EQ(tails.size(), 2u);  // whole clusters have no slack
    for (const auto& [path, passes] : tails) EXPECT_EQ(passes.size(), 2u) << path;
    for (const auto& f : files) {
        f.ExpectUnchanged();
        EXPECT_EQ(f.Mode(), 02640u) << f.path;
    }
    // The summary counts all four files, including the two with no slack.
    EXPECT_EQ(h.ui.texts(),
              (std::vector<std::string>{
                  WithOverwriteLimits("Wipe slack on the 4 files in the list?\rPasses selected: 2"),
                  "Files with slack wiped: 4\rRead-only/open files skipped: 0"}));
    EXPECT_EQ(h.ui.progressLog.back().window, ProgressWindow::Slack);
    EXPECT_EQ(h.ui.progressLog.back().caption, "2-Pass Slack Wipe");
    // The progress line ends on the empty file, so files with no slack are still shown as they are
    // visited.
    EXPECT_EQ(h.ui.progressLog.back().line, paths.back());
}

TEST(SlackWipe, ReadOnlyFilesAreSkippedAndLinksAndFifosRefused) {
    ScratchDir dir;
    StampedFile readOnly(dir / "a-readonly", 10, 0444);
    StampedFile writable(dir / "b-writable", 10, 0644);
    const std::string fifo = dir / "c-fifo", link = dir / "d-link";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(symlink(writable.path.c_str(), link.c_str()), 0);
    Harness h;
    const WipeResult result = WipeSlackInList(
        std::vector<std::string>{readOnly.path, writable.path, fifo, link}, h.context);
    // Read-only files are skipped without a message, while the fifo and the link each get one, in
    // list order; all three count as skipped.
    EXPECT_EQ(result.wiped, 1u);
    EXPECT_EQ(result.skipped, 3u);
    EXPECT_EQ(h.ui.texts(),
              (std::vector<std::string>{
                  WithOverwriteLimits("Wipe slack on the 4 files in the list?\rPasses selected: 1"),
                  "Cannot wipe " + fifo + "\rIt is not a regular file.",
                  "Cannot wipe " + link + "\rIt is a symbolic link; links are never followed.",
                  "Files with slack wiped: 1\rRead-only/open files skipped: 3"}));
    readOnly.ExpectUnchanged();
    writable.ExpectUnchanged();

    // A list that names the same file twice is refused as a whole.
    Harness duplicates;
    EXPECT_EQ(
        WipeSlackInList(std::vector<std::string>{writable.path, writable.path}, duplicates.context)
            .status,
        WipeStatus::Refused);
    EXPECT_EQ(duplicates.ui.texts().back(), "File list contains duplicate file names.");
}

TEST(SlackWipe, WriteFailureStopsTheRunAndCutsTheFileBack) {
    ScratchDir dir;
    StampedFile a(dir / "a", 100, 0600);
    StampedFile b(dir / "b", 100, 0600);
    // Threadsafe death tests re-run the test binary for the child, so limitedRun runs in a
    // separate process and its limits never reach the parent.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto limitedRun = [&] {
        // Ignoring the signal makes a write past the size limit fail with an error instead of
        // killing the child.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{100, RLIM_INFINITY};  // nothing may be written past the files' ends
        setrlimit(RLIMIT_FSIZE, &limit);
        Harness h;
        const WipeResult result =
            WipeSlackInList(std::vector<std::string>{a.path, b.path}, h.context);
        limit.rlim_cur = RLIM_INFINITY;  // the captured messages go to a file too
        setrlimit(RLIMIT_FSIZE, &limit);
        // Prints each recorded message in brackets on stderr, where EXPECT_EXIT matches the output
        // against the regular expression.
        for (const auto& m : h.ui.messages) std::fprintf(stderr, "[%s]\n", m.text.c_str());
        // Exits 0 only when the run ends as Cancelled, so the write error must stop the run.
        std::exit(result.status == WipeStatus::Cancelled ? 0 : 1);
    };
    EXPECT_EXIT(limitedRun(), ::testing::ExitedWithCode(0),
                "\\[Error writing over slack on .*/a\\]\n\\[Files with slack wiped: 1\r"
                "Read-only/open files skipped: 0\\]");
    // Back in the parent, both files must hold their 100 bytes and old times, so the file that hit
    // the limit was cut back to its length.
    a.ExpectUnchanged();
    b.ExpectUnchanged();
}

TEST(SlackWipe, DriveWalkSkipsHiddenEntriesLinksOtherFileSystemsAndDeepFolders) {
    ScratchMount drive;
    if (!drive.ok()) GTEST_SKIP() << "cannot mount a tmpfs here (needs root)";
    ScratchDir outside;
    StampedFile outsideFile(outside / "target", 10, 0644);
    const std::string root = drive.path();
    std::set<std::string> expected;
    // Writes a ten-byte file and records it as expected when the walk should reach it.
    const auto file = [&](const std::string& relative, bool wiped) {
        WriteFile(root + "/" + relative, "0123456789");
        if (wiped) expected.insert(root + "/" + relative);
    };
    mkdir((root + "/.hdir").c_str(), 0755);
    mkdir((root + "/dir").c_str(), 0755);
    mkdir((root + "/dir/sub").c_str(), 0755);
    file("visible", true);
    file(".hidden", false);
    file(".hdir/inner", false);
    file("dir/sub/file", true);
    // These links point to a file and a folder outside the drive; outsideFile must stay unchanged,
    // so neither link is followed.
    symlink(outsideFile.path.c_str(), (root + "/link").c_str());
    symlink(outside.path().c_str(), (root + "/dirlink").c_str());
    // Levels 1 to 19 below the root are walked, level 20 is not.
    std::string deep = "deep";
    mkdir((root + "/" + deep).c_str(), 0755);
    file(deep + "/f", true);
    // Builds deep/d/.../f down to level 20; only the file at level 20 must be left alone.
    for (int level = 2; level <= 20; ++level) {
        deep += "/d";
        mkdir((root + "/" + deep).c_str(), 0755);
        file(deep + "/f", level <= 19);
    }
    mkdir((root + "/other").c_str(), 0755);
    ScratchMount nested;  // stands in for another file system mounted inside the drive
    ASSERT_TRUE(nested.ok());
    // A bind mount of a second tmpfs makes other/ a different file system, and the file inside it
    // must not be wiped.
    ASSERT_EQ(mount(nested.path().c_str(), (root + "/other").c_str(), nullptr, MS_BIND, nullptr),
              0);
    file("other/elsewhere", false);

    Harness h;
    std::set<std::string> wiped;
    h.context.settings.afterPass = [&](const std::string& path, int) { wiped.insert(path); };
    // The walk starts from a subfolder, yet the expected set holds files at the drive root and the
    // prompt names the drive, so the whole drive containing the path is walked.
    const WipeResult result = WipeSlackOnDrive(root + "/dir", h.context);
    // Detaches the bind mount right after the run so it does not outlast the test.
    umount2((root + "/other").c_str(), MNT_DETACH);

    EXPECT_EQ(result.status, WipeStatus::Completed);
    EXPECT_EQ(wiped, expected);
    EXPECT_EQ(h.ui.texts(), (std::vector<std::string>{
                                WithOverwriteLimits("Wipe the slack on all drive " + root +
                                                    ": files?\rPasses selected: 1"),
                                "Files with slack wiped: " + std::to_string(expected.size()) +
                                    "\rRead-only/open files skipped: 0"}));
    outsideFile.ExpectUnchanged();
}

}  // namespace
}  // namespace sarvel
