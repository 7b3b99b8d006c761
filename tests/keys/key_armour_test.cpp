/*
 * Tests the text armour that turns a key record into a block of lines and reads such blocks back
 * into a ring. The fixture creates three table keys of 512, 1024 and 1536 bits in a source ring.
 * Export turns one of them into lines. Import clears the recording interaction before it reads
 * lines into the target ring, so ui_ holds only what the latest import reported. The tests cover
 * the block layout, a round trip through surrounding mail text, header parsing, damaged blocks
 * that are skipped, and the 1000-key ring limit.
 */
#include "keys/key_armour.h"

#include <gtest/gtest.h>

#include <fstream>

#include "key_fixtures.h"

namespace sarvel {
namespace {

class KeyArmour : public ::testing::Test {
  protected:
    void SetUp() override {
        CreateKeyRing(source_);
        CreateKeyRing(target_);
        // MakeTableKey picks prime table row (id & 0xFF) % 50, so these ids use rows 7, 46 and 15.
        // The key sizes give the size letters '-', '+' and '*'.
        keys_[0] = testing::MakeTableKey(source_, 512, 0x0000AB07, "pw pw pw pw",
                                         "Ann Brown <ann@x.org>", {2031, 2, 3});
        keys_[1] = testing::MakeTableKey(source_, 1024, 0x00C0FF2E, "pw pw pw pw", "bob ADAMS",
                                         {4000, 12, 31});
        keys_[2] =
            testing::MakeTableKey(source_, 1536, 0x7777770F, "pw pw pw pw", "Carl", {1980, 1, 1});
    }
    std::vector<std::string> Export(const KeyRecord& key) { return ExportKeyBlock(key); }
    ImportResult Import(const std::vector<std::string>& lines) {
        ui_ = {};
        return ImportKeys(lines, target_, ui_);
    }
    std::vector<KeyRecord> Target() { return ReadKeyRing(target_).records; }

    testing::ScratchDir dir_{"armour"};
    std::string source_ = dir_.file("source.ppk");
    std::string target_ = dir_.file("target.ppk");
    KeyRecord keys_[3];
    testing::RecordingInteraction ui_;
};

TEST_F(KeyArmour, BlockLayout) {
    const auto lines = Export(keys_[1]);
    // A 1024-bit block has 8 lines: a blank line, the header, the owner, four data lines and the
    // End line.
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[0], "");
    // The header holds the size letter followed by the eight-digit hex key id, as in KeyLabel.
    EXPECT_EQ(lines[1], "Begin QexKey30 +00C0FF2E");
    EXPECT_EQ(lines[2], "bob ADAMS");
    // Full data lines are 64 characters long, and the last data line holds only the remaining 20.
    EXPECT_EQ(lines[3].size(), 64u);
    EXPECT_EQ(lines[6].size(), 20u);
    EXPECT_EQ(lines[7], "End QexKey Dec-31-4000");
    // A block has three lines before its data and one after it, so a 512-bit key gives 2 data
    // lines and a 1536-bit key gives 5.
    EXPECT_EQ(Export(keys_[0]).size(), 3u + 2 + 1);
    EXPECT_EQ(Export(keys_[2]).size(), 3u + 5 + 1);
    EXPECT_EQ(Export(keys_[2]).back(), "End QexKey Jan-1-1980");
}

TEST_F(KeyArmour, ExportThenImportGivesIdenticalRecords) {
    std::vector<std::string> text{"Some mail text before the keys."};
    for (const KeyRecord& key : keys_) {
        auto block = Export(key);
        text.insert(text.end(), block.begin(), block.end());
    }
    text.push_back("-- signature of the mail");
    // The mail text before the blocks and the signature line after them are ignored, and only the
    // three blocks are read.
    EXPECT_EQ(Import(text).added, 3u);
    EXPECT_EQ(ui_.texts(), std::vector<std::string>{"3 keys added to key ring."});
    auto imported = Target();
    ASSERT_EQ(imported.size(), 3u);
    // Sorted by owner: adams bob, brown ann, carl.
    EXPECT_EQ(imported[0].bytes, keys_[1].bytes);
    EXPECT_EQ(imported[1].bytes, keys_[0].bytes);
    EXPECT_EQ(imported[2].bytes, keys_[2].bytes);
    // The progress caption counts keys in the order their blocks appear in the text.
    EXPECT_EQ(ui_.progressLog.front().caption, "Creating generator for key: 1");
    EXPECT_EQ(ui_.progressLog.back().caption, "Creating generator for key: 3");
}

TEST_F(KeyArmour, HeaderLinesAndCounts) {
    auto lower = Export(keys_[0]);
    // The header words and hex digits are matched without regard to case.
    lower[1] = "begin qexkey30 -0000ab07";
    EXPECT_EQ(Import(lower).added, 1u);
    EXPECT_EQ(ui_.texts(),
              std::vector<std::string>{"Key for Ann Brown <ann@x.org> added to key ring."});
    EXPECT_EQ(Target()[0].bytes, keys_[0].bytes);

    auto leading = Export(keys_[0]);
    // A header line with a leading space is not taken as a header, so the whole block is passed
    // over without a message of its own.
    leading[1] = " " + leading[1];
    EXPECT_EQ(Import(leading).added, 0u);
    EXPECT_EQ(ui_.texts(), std::vector<std::string>{"0 keys added to key ring."});

    auto unknownSize = Export(keys_[0]);
    // Index 15 is the size letter, just after "Begin QexKey30 ". An unknown letter makes the block
    // be skipped.
    unknownSize[1][15] = '#';
    EXPECT_EQ(Import(unknownSize).added, 0u);
    EXPECT_EQ(Import({"nothing", "here"}).added, 0u);

    auto twice = Export(keys_[2]);
    auto copy = twice;
    twice.insert(twice.end(), copy.begin(), copy.end());
    // Import does not drop a key that is already present, so the same block given twice adds two
    // records.
    EXPECT_EQ(Import(twice).added, 2u);

    auto badId = Export(keys_[0]);
    badId[1] = "Begin QexKey30 -0000XB07";
    // A header with a bad hex digit in the key id stops the whole import and reports the offending
    // line.
    auto result = Import(badId);
    EXPECT_TRUE(result.stopped);
    EXPECT_EQ(ui_.messages.front().text, "Invalid key ID in line: Begin QexKey30 -0000XB07");
}

TEST_F(KeyArmour, BadBlocksAreSkippedWithTheirMessage) {
    auto tampered = Export(keys_[1]);
    // Changing one data character keeps the block readable but breaks its CRC.
    tampered[4][10] = tampered[4][10] == 'A' ? 'B' : 'A';
    auto noEnd = Export(keys_[0]);
    noEnd.pop_back();
    // The expected messages show that a block whose End line is missing is dropped without a
    // message of its own.
    noEnd.push_back("not the end line");

    // 30 February: the year and month live in the first two data bytes.
    KeyRecord badDate = keys_[0];
    badDate.setExpiry({2031, 2, 30});
    auto invalidDate = Export(badDate);

    std::vector<std::string> text;
    for (const auto* block : {&tampered, &noEnd, &invalidDate})
        text.insert(text.end(), block->begin(), block->end());
    auto good0 = Export(keys_[0]);
    auto good2 = Export(keys_[2]);
    text.insert(text.end(), good0.begin(), good0.end());
    text.insert(text.end(), good2.begin(), good2.end());
    EXPECT_EQ(Import(text).added, 2u);
    EXPECT_EQ(ui_.texts(), (std::vector<std::string>{"CRC failure for key: +00C0FF2E",
                                                     "Key: -0000AB07 has invalid expiration date.",
                                                     "2 keys added to key ring."}));
    // The CRC failure is shown in an error box.
    EXPECT_EQ(ui_.messages[0].box, Box::Error);
}

TEST_F(KeyArmour, ForgedPublicValueIsRefusedEvenWithAMatchingCrc) {
    // y = p with a CRC computed over it: the CRC passes, the range check does not.
    KeyRecord forged = keys_[0];
    // A 512-bit number fills 64 bytes, so this copies p over y. sealCrc then recomputes the CRC to
    // match.
    std::copy_n(forged.field(key_offset::kP), 64, forged.field(key_offset::kY));
    forged.sealCrc();
    EXPECT_EQ(Import(Export(forged)).added, 0u);
    ASSERT_FALSE(ui_.messages.empty());
    // rfind with position 0 checks only for this prefix, whatever detail follows it.
    EXPECT_EQ(ui_.messages[0].text.rfind("Key -0000AB07 is damaged", 0), 0u)
        << ui_.messages[0].text;
}

TEST_F(KeyArmour, FillsTheRingUpTo1000) {
    {
        // 999 placeholder records (listing does not look at them).
        std::ofstream ring(target_, std::ios::binary | std::ios::trunc);
        // The ring magic followed by 999 zero-filled records leaves room for exactly one more key.
        ring << "QEXKR30";
        std::vector<char> zeros(kKeyRecordSize * 999, 0);
        ring.write(zeros.data(), static_cast<std::streamsize>(zeros.size()));
    }
    std::vector<std::string> text;
    for (int i = 0; i < 2; ++i) {
        auto block = Export(keys_[0]);
        text.insert(text.end(), block.begin(), block.end());
    }
    // The first copy fills the ring to 1000 records, and the second is refused with the ring-full
    // message. No count line follows that message.
    EXPECT_EQ(Import(text).added, 1u);
    EXPECT_EQ(ui_.texts(),
              (std::vector<std::string>{"Key for Ann Brown <ann@x.org> added to key ring.",
                                        "This key ring is full: 1000 keys maximum."}));
    EXPECT_EQ(*CountKeyRecords(target_), 1000u);
}

}  // namespace
}  // namespace sarvel
