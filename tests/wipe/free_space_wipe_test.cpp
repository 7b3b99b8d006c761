/*
 * Runs WipeFreeSpace on a scratch tmpfs. The run fills the free space with numbered PWIPED$$.N
 * filler files no longer than fillerCap, overwrites each one for every pass, and removes them at
 * the end along with a leftover numbered filler. The Harness records each filler's length after
 * each pass through afterPass, and ReportedBytes reads the byte count back out of the final
 * report. Cancelling, a blocked filler name and a declined run are checked too, and each test
 * skips itself where mounting is not allowed.
 */
#include "wipe/free_space_wipe.h"

#include <gtest/gtest.h>

#include <map>

#include "platform/drive_info.h"
#include "recording_interaction.h"
#include "wipe_test_support.h"

namespace sarvel {
namespace {

using testing::Exists;
using testing::ReadFile;
using testing::RecordingInteraction;
using testing::ScratchMount;
using testing::WriteFile;

// 3 << 20 is 3,145,728 bytes, or 3 MiB.
constexpr uint64_t kCap = 3 << 20;

struct Harness {
    RecordingInteraction ui;
    GeneralRandom random{4242};
    WipeContext context{ui, random, {}};
    // filler name -> the file's length after each pass
    std::map<std::string, std::vector<uint64_t>> passes;
    explicit Harness(int passCount) {
        context.settings.passes = passCount;
        context.settings.settleMilliseconds = 0;
        context.settings.fillerCap = kCap;
        context.settings.afterPass = [this](const std::string& path, int pass) {
            auto& lengths = passes[path];
            // The passes of one filler arrive numbered from 1 and in order, so pass N finds N - 1
            // lengths already stored.
            EXPECT_EQ(lengths.size() + 1, static_cast<size_t>(pass));
            lengths.push_back(ReadFile(path).size());
        };
    }
};

std::vector<std::string> Fillers(const std::string& root) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(root)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with("PWIPED$$.")) names.push_back(name);
    }
    return names;
}

// The byte count of "1,234 bytes of unused/erased space were wiped on drive ROOT."; 0 when
// the report reads otherwise.
uint64_t ReportedBytes(const std::string& report, const std::string& root) {
    // For "1,234 bytes ... on drive /mnt." the text before the tail is "1,234", and dropping the
    // commas gives 1234.
    const std::string tail = " bytes of unused/erased space were wiped on drive " + root + ".";
    // Using <= makes a report that is only the tail, with no count in front, give 0.
    if (report.size() <= tail.size() || !report.ends_with(tail)) return 0;
    std::string digits = report.substr(0, report.size() - tail.size());
    std::erase(digits, ',');
    // A count with stray characters, or with no digits at all, gives 0 instead of a partial
    // number.
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos) return 0;
    return std::stoull(digits);
}

TEST(FreeSpaceWipe, FillsTheDriveThroughCappedFillersAndRemovesThemAll) {
    ScratchMount drive;
    if (!drive.ok()) GTEST_SKIP() << "cannot mount a tmpfs here (needs root)";
    WriteFile(drive / "user.txt", std::string(100000, 'u'));
    // A filler of a run that was killed, and a file that only looks like one.
    WriteFile(drive / "PWIPED$$.7", "left over");
    WriteFile(drive / "PWIPED$$.notes", "keep me");
    const uint64_t free = static_cast<uint64_t>(DriveFreeBytes(drive.path())) + 12288;

    Harness h(2);
    const WipeResult result = WipeFreeSpace(drive.path() + "/", h.context);

    EXPECT_EQ(result.status, WipeStatus::Completed);
    // The leftover PWIPED$$.7 is removed with the run's own fillers, while PWIPED$$.notes, which
    // is not numbered, stays.
    EXPECT_EQ(Fillers(drive.path()), std::vector<std::string>{"PWIPED$$.notes"});
    EXPECT_EQ(ReadFile(drive / "user.txt"), std::string(100000, 'u'));
    // 8 MiB in 3 MiB fillers: two full ones and the rest in a third; each file is written
    // twice over from its start.
    ASSERT_EQ(h.passes.size(), 3u);
    const auto& first = h.passes[drive / "PWIPED$$.1"];
    const auto& last = h.passes[drive / "PWIPED$$.3"];
    EXPECT_EQ(first, (std::vector<uint64_t>{kCap, kCap}));
    ASSERT_EQ(last.size(), 2u);
    EXPECT_LT(last[0], kCap);
    // The shorter last filler keeps its length on the second pass, so each pass rewrites it rather
    // than growing it.
    EXPECT_EQ(last[1], last[0]);
    EXPECT_EQ(result.bytesFilled, 2 * kCap + last[0]);
    EXPECT_LE(result.bytesFilled, free);
    EXPECT_GE(result.bytesFilled, free - 65536);

    ASSERT_EQ(h.ui.messages.size(), 2u);
    EXPECT_EQ(
        h.ui.messages[0].text,
        WithOverwriteLimits("Wipe the free space on drive " + drive.path() +
                            ": ?\rPasses selected: 2\r\r** Close all other programs first **"));
    EXPECT_EQ(h.ui.messages[1].box, Box::Information);
    EXPECT_EQ(ReportedBytes(h.ui.messages[1].text, drive.path()), result.bytesFilled);
    EXPECT_EQ(h.ui.progressLog.back().caption, "2-Pass Free Space Wipe");
    EXPECT_EQ(h.ui.progressLog.back().line, drive / "PWIPED$$.3");
    EXPECT_EQ(h.ui.progressLog.back().overall, 100);
}

TEST(FreeSpaceWipe, CancelAndCreationErrorsStillRemoveEveryFiller) {
    ScratchMount drive;
    if (!drive.ok()) GTEST_SKIP() << "cannot mount a tmpfs here (needs root)";
    {
        Harness h(1);
        // Cancelling still removes every filler, including the one being written.
        h.ui.cancelAfterProgressCalls = 500;  // well into the second filler
        EXPECT_EQ(WipeFreeSpace(drive.path(), h.context).status, WipeStatus::Cancelled);
        EXPECT_EQ(h.passes.size(), 1u);  // the cancelled pass is not reported
        EXPECT_TRUE(Fillers(drive.path()).empty());
        EXPECT_EQ(h.ui.texts().back(), "Wipe process cancelled");
    }
    {
        // Something else holds the second filler's name: the run stops there, cleans up,
        // and still says how much it wrote.
        mkdir((drive / "PWIPED$$.2").c_str(), 0755);
        Harness h(1);
        const WipeResult result = WipeFreeSpace(drive.path(), h.context);
        EXPECT_EQ(result.status, WipeStatus::Failed);
        // The directory holding the name is left in place, and the report counts only the first
        // filler's 3 MiB.
        EXPECT_EQ(Fillers(drive.path()), std::vector<std::string>{"PWIPED$$.2"});
        ASSERT_EQ(h.ui.messages.size(), 3u);
        EXPECT_EQ(h.ui.messages[1].text, "Error creating " + (drive / "PWIPED$$.2") + ".");
        EXPECT_EQ(h.ui.messages[1].box, Box::Error);
        EXPECT_EQ(ReportedBytes(h.ui.messages[2].text, drive.path()), kCap);
    }
}

TEST(FreeSpaceWipe, DeclinedRunTouchesNothing) {
    ScratchMount drive;
    if (!drive.ok()) GTEST_SKIP() << "cannot mount a tmpfs here (needs root)";
    // A declined run leaves even a leftover filler in place and opens no progress window.
    WriteFile(drive / "PWIPED$$.1", "left over");
    Harness h(1);
    h.ui.replies = {Reply::Cancel};
    EXPECT_EQ(WipeFreeSpace(drive.path(), h.context).status, WipeStatus::Declined);
    EXPECT_TRUE(Exists(drive / "PWIPED$$.1"));
    EXPECT_EQ(h.ui.progressCalls, 0);
}

}  // namespace
}  // namespace sarvel
