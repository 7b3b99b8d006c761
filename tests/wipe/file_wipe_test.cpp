/*
 * Runs WipeFiles and WipePlaintextFiles end to end in scratch directories. The tests check the
 * data each pass leaves, the rename and delete seen through inotify, the confirmation and report
 * texts, and the refusals. They also check how cancellation, read-only files and write failures
 * end a run. Each test builds a Harness whose RecordingInteraction answers the confirmation Ok
 * unless told otherwise, with a fixed-seed random generator and no settle wait.
 */
#include "wipe/file_wipe.h"

#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <map>

#include "platform/drive_info.h"
#include "recording_interaction.h"
#include "wipe_test_support.h"

namespace sarvel {
namespace {

using testing::Exists;
using testing::ReadFile;
using testing::RecordingInteraction;
using testing::SameBytes;
using testing::ScratchDir;
using testing::WriteFile;

// The ui and random members are declared before context, so they are constructed before context is
// built from them.
struct Harness {
    RecordingInteraction ui;
    GeneralRandom random{12345};
    WipeContext context{ui, random, {}};
    Harness(int passes = 1) {
        context.settings.passes = passes;
        context.settings.settleMilliseconds = 0;
    }
    WipeResult Wipe(const std::vector<std::string>& files) {
        // Totals the list with TotalsOf before wiping it as WipeSource::WipeList.
        return WipeFiles(files, TotalsOf(files), WipeSource::WipeList, context);
    }
};

// The names that came and went in a folder, in order: "-name" moved away, "+name" moved
// in, "xname" deleted.
class FolderWatch {
  public:
    // IN_NONBLOCK makes Events return once the queue is drained instead of waiting. Only moves and
    // deletes in the folder are watched.
    explicit FolderWatch(const std::string& dir) : fd_(inotify_init1(IN_NONBLOCK)) {
        inotify_add_watch(fd_, dir.c_str(), IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE);
    }
    ~FolderWatch() { close(fd_); }
    std::vector<std::string> Events() {
        std::vector<std::string> out;
        alignas(inotify_event) char buffer[8192];
        ssize_t n;
        // The nonblocking read returns -1 once no events are left, which ends the loop.
        while ((n = read(fd_, buffer, sizeof buffer)) > 0) {
            for (char* p = buffer; p < buffer + n;) {
                auto* event = reinterpret_cast<inotify_event*>(p);
                const char kind = event->mask & IN_MOVED_FROM ? '-'
                                  : event->mask & IN_MOVED_TO ? '+'
                                                              : 'x';
                out.push_back(kind + std::string(event->name));
                // Each record is the fixed header followed by len bytes of padded name, so the
                // next record starts after both.
                p += sizeof(inotify_event) + event->len;
            }
        }
        return out;
    }

  private:
    int fd_;
};

TEST(FileWipe, EveryPassReplacesTheContentsUpToTheClusterEndThenTheFileGoes) {
    ScratchDir dir;
    const uint32_t cluster = ClusterSize(dir.path());
    // The sizes cover one byte, exactly one cluster, one byte over a cluster, and several chunks
    // plus five.
    for (const uint64_t size : {uint64_t{1}, uint64_t{cluster}, uint64_t{cluster} + 1,
                                uint64_t{3 * kFileWipeChunk + 5}}) {
        SCOPED_TRACE(size);
        const std::string file = dir / "secret.txt";
        const std::string original(size, 'A');
        WriteFile(file, original);
        // A second name for the same file shows what becomes of its data.
        const std::string alias = dir / "alias";
        ASSERT_EQ(link(file.c_str(), alias.c_str()), 0);
        // Rounds up to whole clusters: with 4096-byte clusters, 4097 bytes gives (4097 + 4095) /
        // 4096 * 4096 = 8192, so 4095 slack bytes are wiped too.
        const uint64_t expectedLength = (size + cluster - 1) / cluster * cluster;

        Harness h(3);
        std::vector<std::string> seen;
        h.context.settings.afterPass = [&](const std::string& path, int pass) {
            EXPECT_EQ(path, file);
            const std::string now = ReadFile(path);
            ASSERT_EQ(now.size(), expectedLength) << "pass " << pass;
            // Fewer than size / 64 + 8 bytes may still match the original, which leaves room for
            // random bytes that match by chance.
            EXPECT_LT(SameBytes(now, original), size / 64 + 8) << "pass " << pass;
            if (!seen.empty()) {
                // Each pass must also differ from the pass before it, not only from the original.
                EXPECT_LT(SameBytes(now, seen.back()), now.size() / 64 + 8);
            }
            seen.push_back(now);
        };
        FolderWatch watch(dir.path());
        const WipeResult result = h.Wipe({file});

        EXPECT_EQ(seen.size(), 3u);
        EXPECT_EQ(result.status, WipeStatus::Completed);
        EXPECT_EQ(result.wiped, 1u);
        EXPECT_EQ(result.bytesWiped, static_cast<int64_t>(size));
        EXPECT_EQ(result.slackWiped, static_cast<int64_t>(expectedLength - size));
        EXPECT_FALSE(Exists(file));
        // The alias still names the inode and reads empty, so the file was truncated as well as
        // unlinked.
        EXPECT_EQ(ReadFile(alias), "");
        // The file is first renamed to pwiped$$.tmp and then deleted under that name, so its own
        // name disappears before the removal.
        EXPECT_EQ(watch.Events(),
                  (std::vector<std::string>{"-secret.txt", "+pwiped$$.tmp", "xpwiped$$.tmp"}));
        // Removing the alias lets the next size's link call succeed.
        unlink(alias.c_str());
    }
}

TEST(FileWipe, ConfirmationCaptionMetersAndReport) {
    struct Case {
        int files, passes;
        const char* confirmation;
        const char* report;
    };
    for (const Case& c :
         {Case{1, 3, "Wipe 1 file in wipe list?\rPasses selected: 3", "1 file wiped."},
          Case{2, 1, "Wipe 2 files in wipe list?\rPasses selected: 1", "2 files wiped."}}) {
        ScratchDir dir;
        std::vector<std::string> files;
        for (int i = 0; i < c.files; ++i) {
            files.push_back(dir / ("f" + std::to_string(i)));
            WriteFile(files.back(), std::string(20000, 'x'));
        }
        Harness h(c.passes);
        h.Wipe(files);
        // There are only two boxes, the confirmation and the final report, and their wording
        // follows the file count in the singular or plural.
        ASSERT_EQ(h.ui.messages.size(), 2u);
        EXPECT_EQ(h.ui.messages[0].box, Box::Confirmation);
        EXPECT_EQ(h.ui.messages[0].buttons, Buttons::OkCancel);
        EXPECT_EQ(h.ui.messages[0].text, WithOverwriteLimits(c.confirmation));
        EXPECT_EQ(h.ui.messages[1].box, Box::Information);
        EXPECT_EQ(h.ui.messages[1].text, c.report);
        const Progress& last = h.ui.progressLog.back();
        EXPECT_EQ(last.caption, std::to_string(c.passes) + "-Pass File Wipe");
        // The progress line names the last file without its directory, and both meters end at 100.
        EXPECT_EQ(last.line, "f" + std::to_string(c.files - 1));
        EXPECT_EQ(last.current, 100);
        EXPECT_EQ(last.overall, 100);
        EXPECT_EQ(h.ui.progressEnds, 1);
    }
}

TEST(FileWipe, DeclinedOrDuplicateListTouchesNothing) {
    ScratchDir dir;
    const std::string file = dir / "keep";
    WriteFile(file, "data");
    {
        Harness h;
        // Cancel answers the confirmation, so the run is declined before any progress window
        // opens.
        h.ui.replies = {Reply::Cancel};
        EXPECT_EQ(h.Wipe({file}).status, WipeStatus::Declined);
        EXPECT_EQ(h.ui.progressCalls, 0);
    }
    {
        Harness h;
        // A path listed twice is refused with an error before anything is shown or written.
        EXPECT_EQ(h.Wipe({file, file}).status, WipeStatus::Refused);
        EXPECT_EQ(h.ui.texts().back(), "File list contains duplicate file names.");
        EXPECT_EQ(h.ui.messages.back().box, Box::Error);
        EXPECT_EQ(h.ui.progressCalls, 0);
    }
    EXPECT_EQ(ReadFile(file), "data");
}

TEST(FileWipe, ReadOnlyFileEndsTheRunAfterTheFilesBeforeIt) {
    ScratchDir dir;
    const std::string a = dir / "a", b = dir / "b", c = dir / "c";
    for (const auto& f : {a, b, c}) WriteFile(f, "content");
    chmod(b.c_str(), 0444);
    Harness h;
    // a is wiped, b cannot be opened for writing and ends the run, and c is never reached. The
    // messages come as confirmation, error, report.
    const WipeResult result = h.Wipe({a, b, c});
    EXPECT_EQ(result.status, WipeStatus::Stopped);
    EXPECT_EQ(result.wiped, 1u);
    EXPECT_FALSE(Exists(a));
    EXPECT_EQ(ReadFile(b), "content");
    EXPECT_EQ(ReadFile(c), "content");
    EXPECT_EQ(h.ui.messages[1].box, Box::Error);
    EXPECT_EQ(h.ui.messages[1].text,
              "Cannot open " + b + " for writing.\rIt may be a read-only or open file.");
    EXPECT_EQ(h.ui.messages[2].text, "1 file wiped.");

    // Read-only at the top: nothing goes, and the report says so in the plural.
    Harness first;
    EXPECT_EQ(first.Wipe({b, c}).wiped, 0u);
    EXPECT_EQ(first.ui.texts().back(), "0 files wiped.");
}

TEST(FileWipe, LinksDevicesAndFifosAreRefused) {
    ScratchDir dir;
    const std::string target = dir / "target";
    WriteFile(target, "must survive");
    const std::string link = dir / "link", fifo = dir / "fifo";
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::map<std::string, std::string> refusals = {
        {link, "Cannot wipe " + link + "\rIt is a symbolic link; links are never followed."},
        {fifo, "Cannot wipe " + fifo + "\rIt is not a regular file."},
        {"/dev/null", "Cannot wipe /dev/null\rIt is not a regular file."},
    };
    for (const auto& [path, message] : refusals) {
        Harness h;
        // Each refusal stops the run, puts the error as the second of three boxes between
        // confirmation and report, and leaves the path in place. The symlink's target is never
        // touched.
        EXPECT_EQ(h.Wipe({path}).status, WipeStatus::Stopped);
        ASSERT_EQ(h.ui.messages.size(), 3u);
        EXPECT_EQ(h.ui.messages[1].box, Box::Error);
        EXPECT_EQ(h.ui.messages[1].text, message);
        EXPECT_TRUE(Exists(path));
    }
    EXPECT_EQ(ReadFile(target), "must survive");
}

TEST(FileWipe, CancelLeavesTheCurrentFilePartlyOverwrittenUnderItsName) {
    ScratchDir dir;
    const std::string a = dir / "a", b = dir / "b";
    const std::string original(8 * kFileWipeChunk, 'A');
    WriteFile(a, original);
    WriteFile(b, original);
    Harness h;
    // Calls one to three succeed and the fourth cancels, so exactly two chunks of a get
    // overwritten.
    h.ui.cancelAfterProgressCalls = 3;  // window shown, file shown, one chunk
    const WipeResult result = h.Wipe({a, b});
    EXPECT_EQ(result.status, WipeStatus::Cancelled);
    EXPECT_EQ(result.wiped, 0u);
    const std::string after = ReadFile(a);
    ASSERT_EQ(after.size(), original.size());
    const size_t written = 2 * kFileWipeChunk;
    EXPECT_LT(SameBytes(after.substr(0, written), original), written / 128);  // 1 in 256 by chance
    // Beyond the overwritten part the file is unchanged, and it stays under its own name.
    EXPECT_EQ(after.substr(written), original.substr(written));
    EXPECT_EQ(ReadFile(b), original);
    EXPECT_EQ(h.ui.texts().back(),
              "Wipe operation cancelled.  a\rwas partially wiped but not erased.");
    EXPECT_EQ(h.ui.messages.back().box, Box::Information);
}

TEST(FileWipe, WriteFailureStopsTheRunAsCancelled) {
    ScratchDir dir;
    const std::string a = dir / "a", b = dir / "b";
    WriteFile(a, std::string(100, 'A'));
    WriteFile(b, std::string(100, 'B'));
    // The threadsafe style re-runs the test binary for the child, so the limits set below affect
    // only the child.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child may not write past 1 KiB, so the first chunk of a's cluster comes out short.
    const auto limitedRun = [&] {
        // With SIGXFSZ ignored, a write past the limit fails with an error instead of killing the
        // process.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{1024, RLIM_INFINITY};
        setrlimit(RLIMIT_FSIZE, &limit);
        Harness h;
        const WipeResult result = h.Wipe({a, b});
        limit.rlim_cur = RLIM_INFINITY;  // the captured messages go to a file too
        setrlimit(RLIMIT_FSIZE, &limit);
        for (const auto& m : h.ui.messages) std::fprintf(stderr, "[%s]\n", m.text.c_str());
        // The child exits with code 0 only if the run ended Cancelled with no file wiped. The
        // regex then checks the error text and the cancellation text in that order.
        std::exit(result.status == WipeStatus::Cancelled && result.wiped == 0 ? 0 : 1);
    };
    EXPECT_EXIT(limitedRun(), ::testing::ExitedWithCode(0),
                "\\[Error writing to .*/a\\]\n\\[Wipe operation cancelled\\.  a\rwas partially "
                "wiped but not erased\\.\\]");
    EXPECT_TRUE(Exists(a));
    EXPECT_EQ(ReadFile(b), std::string(100, 'B'));
}

TEST(FileWipe, PlaintextWipeAsksItsOwnQuestionAndReportsWhatToTakeOffTheList) {
    ScratchDir dir;
    const std::string a = dir / "a", b = dir / "b";
    WriteFile(a, std::string(10, 'A'));
    WriteFile(b, std::string(5000, 'B'));
    Harness h(2);
    // The plaintext wipe asks its own question, and bytesWiped sums the file lengths: 10 + 5000 =
    // 5010.
    const WipeResult result = WipePlaintextFiles(std::vector<std::string>{a, b}, h.context);
    EXPECT_EQ(h.ui.messages[0].text,
              WithOverwriteLimits("Wipe plaintext files?\rPasses selected: 2"));
    EXPECT_EQ(result.wiped, 2u);
    EXPECT_EQ(result.bytesWiped, 5010);
    EXPECT_FALSE(Exists(a));
    EXPECT_FALSE(Exists(b));

    Harness one;
    one.ui.replies = {Reply::Cancel};
    // Cancel declines this run, so only the singular wording of the question is checked.
    WipePlaintextFiles(std::vector<std::string>{a}, one.context);
    EXPECT_EQ(one.ui.messages[0].text,
              WithOverwriteLimits("Wipe plaintext file?\rPasses selected: 1"));
}

}  // namespace
}  // namespace sarvel
