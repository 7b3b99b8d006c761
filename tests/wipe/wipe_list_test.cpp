/*
 * Exercises WipeList, the sorted list of files to wipe with running totals of bytes and slack.
 * Tests add entries directly, from picker answers or from the encrypt list, remove them by index,
 * and compare the entries, the label and the totals. PageState is checked for the buttons and
 * colours each source gives. StartWipe is run on a real folder to see that wiped files leave the
 * list and take their share of the totals with them.
 */
#include "wipe/wipe_list.h"

#include <gtest/gtest.h>

#include "platform/drive_info.h"
#include "recording_interaction.h"
#include "wipe_test_support.h"

namespace sarvel {
namespace {

using testing::Exists;
using testing::RecordingInteraction;
using testing::ScratchDir;
using testing::WriteFile;

TEST(WipeList, SortsIgnoringCaseAndKeepsEqualNamesTogether) {
    WipeList list;
    // Names that are equal ignoring case sort with uppercase first here, and the exact duplicate
    // /d/a lands next to its twin.
    for (const char* path : {"/d/b", "/d/A", "/d/a", "/d/B", "/d/a", "/d/C"}) list.Add(path);
    EXPECT_EQ(list.Entries(),
              (std::vector<std::string>{"/d/A", "/d/a", "/d/a", "/d/B", "/d/b", "/d/C"}));
    EXPECT_TRUE(list.HasDuplicates());
    // Removing index 1, one of the two /d/a entries, leaves names that differ only in case, and
    // those do not count as duplicates.
    list.RemoveWipeFiles({1});
    EXPECT_FALSE(list.HasDuplicates());
}

TEST(WipeList, TotalsAndLabelFollowAddRemoveClearAndCopy) {
    ScratchDir dir;
    const uint32_t cluster = ClusterSize(dir.path());
    WriteFile(dir / "one", std::string(1, 'x'));
    WriteFile(dir / "two", std::string(cluster + 10, 'x'));
    WipeList list;
    EXPECT_EQ(list.Label(), "0 files, 0 bytes");
    RecordingInteraction ui;
    // A picker answer with no selection names one file, given by its first field, inside the
    // folder.
    list.AddWipeFiles({"one", dir.path(), {}}, ui);
    EXPECT_EQ(list.Label(), "1 file, 1 bytes");
    // With a selection, each selected name is joined to the folder, with or without a trailing
    // slash. The file one is now listed twice, so the bytes are 1 + 1 + cluster + 10.
    list.AddWipeFiles({"2 files selected", dir.path() + "/", {"two", "one"}}, ui);
    EXPECT_EQ(list.Label(), "3 files, " + std::to_string(cluster + 12) + " bytes");
    // Slack is what the last cluster leaves unused: cluster - 1 for each one-byte file, and 2 *
    // cluster - (cluster + 10) = cluster - 10 for two.
    EXPECT_EQ(list.WipeListSlack(), 2 * (cluster - 1) + (cluster - 10));
    // Indices refer to the sorted entries and may come in any order; removing 2 and 0 leaves one
    // copy of one.
    list.RemoveWipeFiles({2, 0});
    EXPECT_EQ(list.Entries(), std::vector<std::string>{dir / "one"});
    EXPECT_EQ(list.WipeListBytes(), 1);
    EXPECT_EQ(list.WipeListSlack(), cluster - 1);

    list.AddWipeFiles({"missing", dir.path(), {}}, ui);
    EXPECT_EQ(ui.texts(), std::vector<std::string>{dir / "missing" + " does not exist."});
    EXPECT_EQ(list.Count(), 1u);
    list.AddWipeFiles({"", dir.path(), {"two"}}, ui);  // picker cancelled
    EXPECT_EQ(list.Count(), 1u);

    // Replaces the entries with the encrypt list, sorted, taking 500 and 70 as the byte and slack
    // totals rather than as sizes per file.
    list.CopyEncryptList({"/x/b", "/x/a"}, {500, 70});
    EXPECT_EQ(list.Entries(), (std::vector<std::string>{"/x/a", "/x/b"}));
    EXPECT_EQ(list.Label(), "2 files, 500 bytes");
    EXPECT_EQ(list.WipeListSlack(), 70);
    list.ClearWipeList();
    EXPECT_EQ(list.Label(), "0 files, 0 bytes");
    EXPECT_EQ(list.WipeListSlack(), 0);
}

TEST(WipeList, EntriesTakeOffTheTotalsWhatTheyAddedEvenWhenTheFileChanged) {
    ScratchDir dir;
    for (const char* name : {"grows", "goes"}) WriteFile(dir / name, "12345");
    WipeList list;
    RecordingInteraction ui;
    list.AddFiles({dir / "grows", dir / "goes"}, ui);
    EXPECT_EQ(list.Label(), "2 files, 10 bytes");
    // Totals drop by what each entry added when it was listed, not by the file's current size, so
    // growing this file to 70000 bytes or deleting the other changes nothing.
    WriteFile(dir / "grows", std::string(70000, 'x'));
    ::unlink((dir / "goes").c_str());
    list.RemoveWipeFiles({1});  // "grows"
    EXPECT_EQ(list.Label(), "1 file, 5 bytes");
    list.RemoveWipeFiles({0});  // "goes"
    EXPECT_EQ(list.WipeListBytes(), 0);
    EXPECT_EQ(list.WipeListSlack(), 0);
}

TEST(WipeList, StopsAtAThousandEntriesWithOneMessage) {
    // The folder does not exist, yet the selected names still count up to the limit.
    PickerAnswer picked{"1001 files selected", "/nowhere", {}};
    for (int i = 0; i < 1001; ++i) picked.selected.push_back("f" + std::to_string(i));
    WipeList list;
    RecordingInteraction ui;
    list.AddWipeFiles(picked, ui);
    EXPECT_EQ(list.Count(), 1000u);
    // The whole batch gets one message, not one for each name past the limit.
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].box, Box::Information);
    EXPECT_EQ(ui.messages[0].text, "1000 file limit has been reached.");
    EXPECT_FALSE(list.Add("/one/more"));
}

TEST(WipeList, PageStateForEachSource) {
    WipeList empty, full;
    full.Add("/x");
    const Rgb grey{128, 128, 128}, purple{128, 0, 128}, black{0, 0, 0};
    struct Case {
        const WipeList& list;
        WipeSourceIndex source;
        bool selected, encryptEmpty;
        bool copy, add, remove, clear, wipe;
        Rgb listText, labelText;
    };
    // For list sources, copy needs a non-empty encrypt list, add is always on, remove needs a
    // selection, and clear and wipe need a non-empty list. Drive sources grey both texts and
    // enable only wipe, even with an empty list.
    const Case cases[] = {
        {empty, WipeSourceIndex::FilesInList, false, true, false, true, false, false, false, purple,
         black},
        {full, WipeSourceIndex::SlackInList, true, false, true, true, true, true, true, purple,
         black},
        {full, WipeSourceIndex::FilesInList, false, false, true, true, false, true, true, purple,
         black},
        {full, WipeSourceIndex::SlackOnDrive, true, false, false, false, false, false, true, grey,
         grey},
        {empty, WipeSourceIndex::FreeDriveSpace, false, false, false, false, false, false, true,
         grey, grey},
    };
    for (const Case& c : cases) {
        const WipePageState s = c.list.PageState(c.source, c.selected, c.encryptEmpty);
        EXPECT_EQ((std::vector<bool>{s.copy, s.add, s.remove, s.clear, s.wipe}),
                  (std::vector<bool>{c.copy, c.add, c.remove, c.clear, c.wipe}))
            << static_cast<int>(c.source);
        EXPECT_EQ(s.listText, c.listText);
        EXPECT_EQ(s.labelText, c.labelText);
    }
}

TEST(WipeList, FileWipeTakesTheWipedFilesOffTheList) {
    ScratchDir dir;
    for (const char* name : {"a", "b", "c"}) WriteFile(dir / name, "12345");
    // b is read-only, so the wipe must skip it.
    chmod((dir / "b").c_str(), 0444);
    WipeList list;
    for (const char* name : {"a", "b", "c"}) list.Add(dir / name);
    // All three files hold five bytes, so each has the same slack.
    const int64_t slackEach = list.WipeListSlack() / 3;
    RecordingInteraction ui;
    GeneralRandom random(1);
    WipeContext context{ui, random, {}};
    context.settings.settleMilliseconds = 0;
    const WipeResult result = StartWipe(list, WipeSourceIndex::FilesInList, "", context);
    // Only a counts as wiped; b and c stay listed with their bytes and slack.
    EXPECT_EQ(result.wiped, 1u);
    EXPECT_FALSE(Exists(dir / "a"));
    EXPECT_EQ(list.Entries(), (std::vector<std::string>{dir / "b", dir / "c"}));
    EXPECT_EQ(list.Label(), "2 files, 10 bytes");
    EXPECT_EQ(list.WipeListSlack(), 2 * slackEach);
}

}  // namespace
}  // namespace sarvel
