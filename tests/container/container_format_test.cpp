// Format tables and the small Qt-free models: type codes, entry header lengths and limits,
// the password rules of the encryption dialog, DOS times and the Encrypt page's file list.

#include "container/container_format.h"

#include <gtest/gtest.h>

#include "container/dos_time.h"
#include "container/encrypt_file_list.h"
#include "container/password_rules.h"

namespace sarvel {
namespace {

TEST(ContainerFormat, TypeCodes) {
    // Codes 2 and 13 lie outside the described types and give no description.
    EXPECT_FALSE(DescribeType(2));
    EXPECT_FALSE(DescribeType(13));
    auto t3 = DescribeType(3);
    ASSERT_TRUE(t3);
    EXPECT_EQ(Algorithm::Pc1, t3->algorithm);
    EXPECT_EQ(19u, t3->headerSize);
    EXPECT_TRUE(t3->oldFormat);
    EXPECT_FALSE(t3->legacyBlowfish);
    auto t4 = DescribeType(4);
    EXPECT_TRUE(t4->legacyBlowfish);
    EXPECT_EQ(Algorithm::Blowfish, t4->algorithm);
    // Types 5 to 8 (password) and 9 to 12 (public key) each map to the Algorithm whose value is
    // the type minus 5 or minus 9; only the header size differs between the two groups.
    for (int id = 0; id < 4; ++id) {
        auto password = DescribeType(static_cast<uint8_t>(5 + id));
        auto publicKey = DescribeType(static_cast<uint8_t>(9 + id));
        EXPECT_EQ(static_cast<Algorithm>(id), password->algorithm);
        EXPECT_EQ(20u, password->headerSize);
        EXPECT_EQ(KeySource::PublicKey, publicKey->keySource);
        EXPECT_EQ(18u, publicKey->headerSize);
        EXPECT_EQ(static_cast<Algorithm>(id), publicKey->algorithm);
    }
    EXPECT_EQ(5u + 5 + 64, KeyBlockLength(Algorithm::Pc1, 0));
    EXPECT_EQ(5u + 16 + 128, KeyBlockLength(Algorithm::Cast, 1));
    EXPECT_EQ(5u + 20 + 192, KeyBlockLength(Algorithm::Cascade, 2));
    // For Cascade, the second argument 3 gives a length of 0, unlike 0, 1 and 2 for the other
    // algorithms.
    EXPECT_EQ(0u, KeyBlockLength(Algorithm::Cascade, 3));
    // The first argument picks the leading character, and the 32-bit value is printed as eight
    // zero-padded uppercase hex digits.
    EXPECT_EQ("-0000ABCD", KeyLabel(0, 0xABCD));
    EXPECT_EQ("*FFFFFFFF", KeyLabel(2, 0xFFFFFFFF));
}

TEST(ContainerFormat, EntryHeaderLengthsAndDecodingLimits) {
    // Name lengths 0 to 2 give 40, lengths 3 and 10 both give 48, and 255 gives 296.
    const std::pair<size_t, uint16_t> lengths[] = {{0, 40}, {2, 40}, {3, 48}, {10, 48}, {255, 296}};
    for (auto [name, l] : lengths) EXPECT_EQ(l, EntryHeaderLength(name)) << name;

    EntryHeader h;
    h.compression = 1;
    h.plainSize = 0x01020304;
    h.storedSize = 5;
    h.dosDateTime = 0xAABBCCDD;
    h.crc = 0xCBF43926;
    h.nextEntry = 99;
    h.shortName = "NO-ALIAS";
    h.longName = std::string(255, 'x');
    std::vector<uint8_t> bytes = EncodeEntryHeader(h);
    ASSERT_EQ(296u, bytes.size());
    EntryHeader back;
    ASSERT_EQ(EntryHeaderError::None, DecodeEntryHeader(bytes.data(), bytes.size(), back));
    EXPECT_EQ(h.longName, back.longName);
    EXPECT_EQ(h.crc, back.crc);
    EXPECT_EQ(h.plainSize, back.plainSize);

    // 37 bytes is below the 40-byte minimum, so the length check fails before the names are
    // examined.
    EXPECT_EQ(EntryHeaderError::BadLength, DecodeEntryHeader(bytes.data(), 37, back));
    // 288 bytes is shorter than the 296 that the 255-byte long name needs.
    EXPECT_EQ(EntryHeaderError::BadNames, DecodeEntryHeader(bytes.data(), 288, back))
        << "long name runs past L";
    // Changing this single byte is enough for the decoder to report BadNames.
    bytes[24] = 13;
    EXPECT_EQ(EntryHeaderError::BadNames, DecodeEntryHeader(bytes.data(), bytes.size(), back));
    // With byte 24 still changed, the first-byte check wins and NotQex is reported instead of
    // BadNames.
    bytes[0] = 'q';
    EXPECT_EQ(EntryHeaderError::NotQex, DecodeEntryHeader(bytes.data(), bytes.size(), back));
}

TEST(PasswordRules, MessagesInTheirOrderAndTheAcceptedForm) {
    struct Case {
        std::string password, confirmation;
        bool caseSensitive, eightMinimum;
        std::string error, accepted;
    };
    // The messages come in a fixed order: a mismatch is reported before the length check ("short"
    // and "shirt" are also too short). With the 8-character minimum on, an empty password gets the
    // length message rather than "No password entered."
    const Case cases[] = {
        {"short", "shirt", true, true, "Password mismatch, try again.", ""},
        {"", "", true, true, "Password is less than 8 characters.", ""},
        {"seven77", "seven77", true, true, "Password is less than 8 characters.", ""},
        {"", "", true, false, "No password entered.", ""},
        {"abc", "abc", true, false, "", "abc"},
        // The case rule travels as a flag; the key derivation applies it, once.
        {"Mixed Case \xE4x", "Mixed Case \xE4x", false, true, "", "Mixed Case \xE4x"},
    };
    for (const Case& c : cases) {
        NewPasswordCheck check =
            CheckNewPassword({c.password, c.confirmation, c.caseSensitive, c.eightMinimum});
        EXPECT_EQ(c.error, check.error) << c.password;
        EXPECT_EQ(c.accepted, std::string(check.accepted.password.view())) << c.password;
        // caseSensitive is compared only for accepted passwords; a rejected check leaves accepted
        // empty.
        if (c.error.empty()) {
            EXPECT_EQ(c.caseSensitive, check.accepted.caseSensitive);
        }
    }
}

TEST(PasswordRules, TypedTextBecomesWindows1252Bytes) {
    struct Case {
        std::string typed;
        bool refuseLong;
        std::optional<std::string> bytes;  // nothing: refused
    };
    // UTF-8 input becomes Windows-1252 bytes. Input that is not UTF-8 passes through unchanged.
    // Characters with no code-page form, and C1 controls, are refused with an error text. 60
    // characters are cut to 50 unless refuseLong is set, in which case the password is refused.
    const Case cases[] = {
        {"plain ascii", false, "plain ascii"},
        {"Gr\xC3\xBC\xC3\x9F"
         "e caf\xC3\xA9",
         false,
         "Gr\xFC\xDF"
         "e caf\xE9"},
        // The code page's 0x80..0x9F letters: euro sign, curly quotes, S caron.
        {"\xE2\x82\xAC \xE2\x80\x9Cq\xE2\x80\x9D \xC5\xA0", false, "\x80 \x93q\x94 \x8A"},
        {"\xC5\x82\xC3\xB3"
         "d\xC5\xBA",
         false, std::nullopt},  // l-stroke has no form there
        {"\xF0\x9F\x94\x91 key", false, std::nullopt},
        {"\xC2\x81", false, std::nullopt},  // a C1 control
        // Not UTF-8 (a Windows-1252 file, a stray byte): taken as it is.
        {"Gr\xFC\xDF"
         "e",
         false,
         "Gr\xFC\xDF"
         "e"},
        {"\xC3\x28", false, "\xC3\x28"},
        {std::string(60, 'p'), false, std::string(50, 'p')},
        {std::string(60, 'p'), true, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        std::string error;
        std::optional<SecureString> bytes = PasswordFromTyped(c.typed, error, c.refuseLong);
        if (!c.bytes) {
            EXPECT_FALSE(bytes.has_value());
            EXPECT_FALSE(error.empty());
            continue;
        }
        ASSERT_TRUE(bytes.has_value()) << error;
        EXPECT_EQ(*c.bytes, std::string(bytes->view()));
    }
    // Fifty two-byte characters are fifty characters: not cut.
    std::string error;
    std::string umlauts;
    // 100 bytes but 50 characters, so neither the cut nor the refusal applies.
    for (int i = 0; i < 50; ++i) umlauts += "\xC3\xBC";
    std::optional<SecureString> bytes = PasswordFromTyped(umlauts, error, true);
    ASSERT_TRUE(bytes.has_value()) << error;
    EXPECT_EQ(std::string(50, '\xFC'), std::string(bytes->view()));
}

TEST(DosTime, PacksLocalTimeClampsTheRangeAndFormatsTheListColumn) {
    std::tm local{};
    local.tm_year = 2004 - 1900;
    local.tm_mon = 1;
    local.tm_mday = 29;
    local.tm_hour = 23;
    local.tm_min = 59;
    local.tm_sec = 59;
    local.tm_isdst = -1;
    // 2004-02-29 23:59:59 in local time; tm_isdst -1 lets mktime decide daylight saving.
    uint32_t packed = ToDosDateTime(std::mktime(&local));
    // Worked packing: the date half is year 2004 - 1980 = 24 at bit 9, month 2 at bit 5 and day
    // 29. The time half is hour 23 at bit 11, minute 59 at bit 5 and 59 / 2 = 29 in the low bits.
    EXPECT_EQ(((24u << 9 | 2u << 5 | 29u) << 16) | (23u << 11 | 59u << 5 | 29u), packed);
    // Printed as MM-DD-YY on a 12-hour clock with a one-letter a or p suffix.
    EXPECT_EQ("02-29-04 11:59p", FormatListDateTime(packed));
    // Seconds are stored in 2-second units, so the odd second is lost and unpacking gives one
    // second earlier.
    EXPECT_EQ(std::mktime(&local) - 1, FromDosDateTime(packed));
    // Time 0 falls before the first DOS day and is raised to 1980-01-01 00:00, which packs as year
    // 0, month 1, day 1 with an all-zero time half.
    EXPECT_EQ((1u << 5 | 1u) << 16, ToDosDateTime(0)) << "1970 packs as the first DOS day";
    // Midnight is printed as 12:00a.
    EXPECT_EQ("01-01-80 12:00a", FormatListDateTime((1u << 5 | 1u) << 16));
}

TEST(EncryptFileListModel, SortedExactListWithTotalsLabelLimitAndButtons) {
    EncryptFileList list;
    EXPECT_EQ("0 files, 0 bytes", list.label());
    // With an empty list and a first argument of 0, Encrypt is disabled.
    EXPECT_FALSE(list.buttons(0, false).encrypt);
    EXPECT_TRUE(list.buttons(1, false).encrypt) << "text sources need no list";
    EXPECT_FALSE(list.buttons(1, false).add);
    list.add("/b/x", 10);
    list.add("/a/X", 5);
    list.add("/a/x", 1);
    // Paths are kept in byte order, so "/a/X" sorts before "/a/x".
    EXPECT_EQ((std::vector<std::string>{"/a/X", "/a/x", "/b/x"}), list.paths());
    EXPECT_EQ("3 files, 16 bytes", list.label());
    EXPECT_FALSE(list.hasDuplicates());
    // Adding the same path again is accepted; hasDuplicates then reports it.
    list.add("/a/x", 1);
    EXPECT_TRUE(list.hasDuplicates());
    // Indices refer to the sorted list, which now holds /a/X, /a/x, /a/x, /b/x; removing 1 and 2
    // drops both /a/x entries, leaving 5 + 10 = 15 bytes.
    list.remove({1, 2});
    EXPECT_EQ("2 files, 15 bytes", list.label());
    list.remove({0});
    // A single file is labelled "file", not "files".
    EXPECT_EQ("1 file, 10 bytes", list.label());
    auto buttons = list.buttons(0, false);
    EXPECT_TRUE(buttons.add && buttons.clear && buttons.encrypt && !buttons.remove);
    // The second argument enables Remove.
    EXPECT_TRUE(list.buttons(0, true).remove);

    list.clear();
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(FileListAdd::Added, list.add("/f" + std::to_string(i), 1));
    // The list holds at most 1000 paths; the next add returns ListFull and leaves the count and
    // the total unchanged.
    EXPECT_EQ(FileListAdd::ListFull, list.add("/one-more", 1));
    EXPECT_EQ(1000u, list.count());
    EXPECT_EQ(1000u, list.totalSize());
}

}  // namespace
}  // namespace sarvel
