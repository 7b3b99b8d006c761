/*
 * Tests the key ring file and the text built from its records. This includes labels and count
 * lines, the owner sort key, the owner and expiry fields, and the create, ordered insert, delete
 * and read operations on ring files. Owned builds a bare record with only an owner, an id and a
 * sealed CRC, which is enough for operations that sort, list and count. RingFiles gives each test
 * its own folder, named from the gtest seed and the test name, and removes it afterwards.
 */
#include "keys/key_ring.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace sarvel {
namespace {

namespace fs = std::filesystem;

KeyRecord Owned(const std::string& owner, uint32_t id = 1) {
    KeyRecord record;
    record.setOwner(owner);
    record.setKeyId(id);
    record.sealCrc();
    return record;
}

class RingFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("sarvel-ring-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        ring_ = (dir_ / "mine.ppk").string();
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::vector<std::string> Owners() {
        std::vector<std::string> owners;
        for (const auto& r : ReadKeyRing(ring_).records) owners.push_back(r.owner());
        return owners;
    }
    // Counts the folder's entries, so that a temporary file left by an insert would show up.
    size_t FilesInDir() { return std::distance(fs::directory_iterator(dir_), {}); }

    fs::path dir_;
    std::string ring_;
};

// A label is a size letter ('-', '+' or '*' for codes 0 to 2) followed by eight upper-case hex
// digits. Parsing accepts mixed case and rejects a wrong length, an unknown letter or a non-hex
// digit.
TEST(KeyLabels, SizeLetterAndHexId) {
    EXPECT_EQ(KeyLabel(0, 0x2C3D), "-00002C3D");
    EXPECT_EQ(KeyLabel(1, 0x2C3D), "+00002C3D");
    EXPECT_EQ(KeyLabel(2, 0xDEADBEEF), "*DEADBEEF");
    auto parsed = ParseKeyLabel("*deadBEEF");
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->sizeCode, 2);
    EXPECT_EQ(parsed->keyId, 0xDEADBEEFu);
    for (const char* bad : {"", "+0000", "#00002C3D", "+00002C3G", "+00002C3D0"})
        EXPECT_FALSE(ParseKeyLabel(bad)) << bad;
    KeyRecord record = Owned("Ann Brown", 0x2C3D);
    record.setSizeCode(1);
    // A list line is the label, one space, then the owner.
    EXPECT_EQ(ListLine(record), "+00002C3D Ann Brown");
}

TEST(KeyLabels, CountLine) {
    // Only a count of 1 takes the singular "key".
    EXPECT_EQ(CountLine(0, "a.ppk"), "0 keys in a.ppk");
    EXPECT_EQ(CountLine(1, "a.ppk"), "1 key in a.ppk");
    EXPECT_EQ(CountLine(2, "a.ppk"), "2 keys in a.ppk");
}

// The sort key is lower case, puts the last word first, drops a final <mail> part, and ends each
// word with a space. For example, "bob ADAMS" becomes "adams bob ".
TEST(OwnerSort, LastWordFirstWithoutMailPart) {
    const std::pair<const char*, const char*> cases[] = {
        {"John Smith <john@example.org>", "smith john "},
        {"Smith", "smith "},
        {"bob ADAMS", "adams bob "},
        {"Ann  Brown   ", "brown ann  "},
        {"<only@mail>", "< "},                           // every step stops at the first character
        {"Mary Ann Lee <m@x> ", "<m@x> mary ann lee "},  // no final ">": the mail part is a word
        {"", " "},
    };
    for (const auto& [owner, key] : cases) EXPECT_EQ(OwnerSortKey(owner), key) << owner;
}

TEST(OwnerText, CutTo64BytesAndZeroFilled) {
    KeyRecord record;
    record.setOwner(std::string(70, 'n'));
    EXPECT_EQ(record.owner(), std::string(64, 'n'));
    record.setOwner("Bo");
    // Byte 0 holds the owner length. The text follows it, and the rest of the 64-byte field is
    // zero.
    EXPECT_EQ(record.bytes[0], 2);
    EXPECT_TRUE(std::all_of(record.bytes.begin() + 3, record.bytes.begin() + 65,
                            [](uint8_t b) { return b == 0; }));
    record.bytes[0] = 200;  // damaged length byte never reads past the field
    EXPECT_EQ(record.owner().size(), 64u);
}

// A key counts as expired only on a day after its expiry date, not on the date itself.
TEST(Expiry, ExpiredOnlyAfterTheDay) {
    KeyRecord record;
    record.setExpiry({2027, 3, 1});
    EXPECT_EQ(record.expiry(), (CivilDate{2027, 3, 1}));
    EXPECT_FALSE(IsExpired(record, {2027, 3, 1}));
    EXPECT_FALSE(IsExpired(record, {2026, 12, 31}));
    EXPECT_TRUE(IsExpired(record, {2027, 3, 2}));
    EXPECT_TRUE(IsExpired(record, {2028, 1, 1}));
    EXPECT_EQ(DateText({2027, 3, 1}), "Mar-1-2027");
    // Adding a year to 29 February gives a date that does not exist, so it rolls over to 1 March.
    EXPECT_EQ(OneYearLater({2024, 2, 29}), (CivilDate{2025, 3, 1}));
    EXPECT_FALSE(IsValidDate({2027, 2, 31}));
    EXPECT_TRUE(IsValidDate({2028, 2, 29}));
    // 2100 is not a leap year, because it is a century year that is not divisible by 400.
    EXPECT_FALSE(IsValidDate({2100, 2, 29}));
    EXPECT_FALSE(ParseIsoDate("2027-02-30"));
    EXPECT_EQ(*ParseIsoDate("2027-02-28"), (CivilDate{2027, 2, 28}));
}

TEST_F(RingFiles, NewRingIsTheMagicAlone) {
    ASSERT_TRUE(CreateKeyRing(ring_));
    // A new ring is just the 7-byte magic string with no records.
    EXPECT_EQ(fs::file_size(ring_), 7u);
    KeyRing ring = ReadKeyRing(ring_);
    EXPECT_EQ(ring.status, RingStatus::Ok);
    EXPECT_TRUE(ring.records.empty());
    // RingFileName gives only the file name, without the folder.
    EXPECT_EQ(CountLine(ring.records.size(), RingFileName(ring_)), "0 keys in mine.ppk");
}

// Every order of the three owners is tried, and each pass recreates the ring. The sort keys "adams
// bob", "brown ann" and "brown carl" fix the expected order.
TEST_F(RingFiles, InsertKeepsOwnerOrderWhateverTheInsertionOrder) {
    std::vector<std::string> owners{"Ann Brown", "bob ADAMS", "Carl Brown"};
    std::sort(owners.begin(), owners.end());
    do {
        ASSERT_TRUE(CreateKeyRing(ring_));
        for (const auto& owner : owners)
            ASSERT_EQ(InsertKeyRecord(ring_, Owned(owner)), RingStatus::Ok);
        EXPECT_EQ(Owners(), (std::vector<std::string>{"bob ADAMS", "Ann Brown", "Carl Brown"}));
    } while (std::next_permutation(owners.begin(), owners.end()));
    // The size is the 7-byte magic plus three records from the last pass only.
    EXPECT_EQ(fs::file_size(ring_), 7u + 3 * kKeyRecordSize);
    EXPECT_EQ(FilesInDir(), 1u) << "no temporary file left behind";
}

TEST_F(RingFiles, EqualOwnerGoesAfterTheFirst) {
    ASSERT_TRUE(CreateKeyRing(ring_));
    InsertKeyRecord(ring_, Owned("Ann Brown", 1));
    InsertKeyRecord(ring_, Owned("Zed Zulu", 9));
    // A second "Ann Brown" lands after the existing one and before "Zed Zulu", so records with
    // equal owners keep their insertion order.
    InsertKeyRecord(ring_, Owned("Ann Brown", 2));
    KeyRing ring = ReadKeyRing(ring_);
    ASSERT_EQ(ring.records.size(), 3u);
    EXPECT_EQ(ring.records[0].keyId(), 1u);
    EXPECT_EQ(ring.records[1].keyId(), 2u);
    EXPECT_EQ(ring.records[2].keyId(), 9u);
}

TEST_F(RingFiles, DeleteKeepsTheOrderOfTheRest) {
    ASSERT_TRUE(CreateKeyRing(ring_));
    for (const char* owner : {"A a", "B b", "C c", "D d", "E e"})
        InsertKeyRecord(ring_, Owned(owner));
    // The indexes refer to positions before the deletion, so removing 0 and 2 takes out "A a" and
    // "C c".
    ASSERT_EQ(DeleteKeyRecords(ring_, {0, 2}), RingStatus::Ok);
    EXPECT_EQ(Owners(), (std::vector<std::string>{"B b", "D d", "E e"}));
    EXPECT_EQ(fs::file_size(ring_), 7u + 3 * kKeyRecordSize);
    auto second = ReadKeyRecord(ring_, 1);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->owner(), "D d");
    // Index 3 lies past the three remaining records, so nothing is returned.
    EXPECT_FALSE(ReadKeyRecord(ring_, 3));
}

TEST_F(RingFiles, RefusesWhatIsNotARing) {
    const std::pair<std::string, RingStatus> cases[] = {
        {"QEXKR31", RingStatus::BadMagic},
        {"QEXKR", RingStatus::BadMagic},
        {"", RingStatus::BadMagic},
    };
    // A wrong, short or empty magic is refused by both read and insert, and the file keeps its
    // size.
    for (const auto& [content, status] : cases) {
        std::ofstream(ring_, std::ios::binary) << content;
        EXPECT_EQ(ReadKeyRing(ring_).status, status) << content;
        EXPECT_EQ(InsertKeyRecord(ring_, Owned("X y")), status) << content;
        EXPECT_EQ(fs::file_size(ring_), content.size()) << "a refused ring is left as it was";
    }
    // A missing file gives OpenFailed rather than BadMagic.
    EXPECT_EQ(ReadKeyRing((dir_ / "none.ppk").string()).status, RingStatus::OpenFailed);
    EXPECT_EQ(RingErrorText(RingStatus::BadMagic, ring_), "Unrecognized format in " + ring_);
    EXPECT_EQ(RingErrorText(RingStatus::OpenFailed, "x.ppk"), "Error opening x.ppk");
}

TEST_F(RingFiles, TrailingFragmentAndBadCrcStillList) {
    ASSERT_TRUE(CreateKeyRing(ring_));
    KeyRecord damaged = Owned("Ann Brown");
    // A record with a bad CRC is still listed, since the listing reads only the owner.
    damaged.bytes[key_offset::kCrc] ^= 1;
    InsertKeyRecord(ring_, damaged);
    // The 7 appended bytes are shorter than a record, so they are flagged as a trailing fragment
    // and not counted.
    std::ofstream(ring_, std::ios::binary | std::ios::app) << "partial";
    KeyRing ring = ReadKeyRing(ring_);
    ASSERT_EQ(ring.records.size(), 1u);
    EXPECT_TRUE(ring.trailingFragment);
    EXPECT_EQ(ring.records[0].owner(), "Ann Brown");
    EXPECT_EQ(*CountKeyRecords(ring_), 1u);
}

}  // namespace
}  // namespace sarvel
