// The decryption engine against containers written here by a small independent writer
// (OpenSSL ciphers, the documented layout), old formats and hostile inputs included.

#include "container/decrypt_engine.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cerrno>
#include <cstring>
#include <functional>

#include "container/dos_time.h"
#include "container_test_util.h"
#include "crypto/stream_cipher.h"
#include "independent_writer.h"
#include "platform/file_paths.h"

namespace sarvel::testing {
namespace {

// Password that every container in this file is written with. The case-insensitive runs type it in
// lower case instead.
constexpr const char* kPassword = "Open Sesame";

// Bundles a recording interaction with an engine bound to it. ui is declared first, so it is built
// before engine takes it by reference and destroyed after engine.
struct Opened {
    RecordingInteraction ui;
    DecryptEngine engine{ui};
};

// Opens the container at path with an otherwise default request and returns the engine's own
// success flag. Any message or password prompt lands in o.ui.
bool OpenFile(Opened& o, const std::string& path) {
    OpenRequest request;
    request.path = path;
    return o.engine.Open(request);
}

// Selects every listed entry, from index 0 up to entries().size() - 1, and writes into directory.
// With no entries listed, the selection stays empty.
DecryptRequest AllTo(const DecryptEngine& engine, const std::string& directory) {
    DecryptRequest r;
    for (size_t i = 0; i < engine.entries().size(); ++i) r.selected.push_back(i);
    r.directory = directory;
    return r;
}

// Writes types 3 through 8, each with and without case sensitivity, twelve containers in all. Only
// type 4 also encrypts its headers, so only that run is asked for the password while opening.
TEST(DecryptFormats, OldAndCurrentPasswordTypesReadWithTheirCaseRule) {
    const Bytes data = PatternBytes(20000, 5);
    for (uint8_t type : {3, 4, 5, 6, 7, 8}) {
        for (bool caseSensitive : {true, false}) {
            SCOPED_TRACE(::testing::Message() << "type " << int(type) << " case " << caseSensitive);
            TempDir dir;
            Layout layout;
            layout.type = type;
            layout.caseSensitive = caseSensitive;
            layout.headersEncrypted = type == 4;
            WriteBytes(dir / "c.qex",
                       WriteContainer(layout, kPassword, {{"file.bin", data}, {"two", {'x'}}}));
            Opened o;
            // With case sensitivity off, the lower-case spelling still unlocks the container. The
            // engine therefore folds case instead of comparing the password as typed.
            o.ui.queuePassword(caseSensitive ? kPassword : "open sesame");
            ASSERT_TRUE(OpenFile(o, dir / "c.qex")) << ::testing::PrintToString(o.ui.texts());
            EXPECT_EQ("Not signed", o.engine.info().signatureLabel);
            std::filesystem::create_directory(dir / "out");
            DecryptResult result = o.engine.Decrypt(AllTo(o.engine, dir / "out"));
            EXPECT_TRUE(result.status.done()) << ::testing::PrintToString(o.ui.texts());
            EXPECT_EQ(data, ReadBytes(dir / "out/file.bin"));
            EXPECT_EQ(Bytes{'x'}, ReadBytes(dir / "out/two"));
            // The password was asked exactly once, captioned with the container's file name, even
            // though two entries were decrypted.
            EXPECT_EQ(std::vector<std::string>{"c.qex"}, o.ui.passwordCaptions);
        }
    }
}

// Plain headers let Open list entries without a password. Each list line right-aligns the size so
// that name and size fill 28 columns. The ratio, the DOS stamp as mm-dd-yy with a 12-hour clock,
// and the CRC in eight upper-case hex digits follow.
TEST(DecryptInfo, ListLinesAndLabels) {
    TempDir dir;
    TestEntry stored{"readme.txt", PatternBytes(1234, 1)};
    // DOS years count from 1980, so year field 19 is 1999, with month 7 and day 4. Hour 0, minute
    // 5 is shown below as 12:05a.
    stored.dosDateTime =
        ((19u << 9 | 7u << 5 | 4u) << 16) | (0u << 11 | 5u << 5 | 0u);  // 1999-07-04 00:05
    // This entry has an empty long name and the short name SHORT.TXT. The list falls back to the
    // short name, shown in lower case.
    TestEntry empty{"", {}, "SHORT.TXT"};
    // Year field 45 is 2025 and hour field 13 is 1 pm, so 13:59 is listed as 01:59p.
    empty.dosDateTime =
        ((45u << 9 | 12u << 5 | 31u) << 16) | (13u << 11 | 59u << 5 | 0u);  // 2025-12-31 13:59
    Layout layout;
    layout.type = 8;
    WriteBytes(dir / "c.qex", WriteContainer(layout, kPassword, {stored, empty}));
    Opened o;
    ASSERT_TRUE(OpenFile(o, dir / "c.qex"));
    EXPECT_TRUE(o.ui.messages.empty()) << "plain headers list without a password";
    ContainerInfo info = o.engine.info();
    EXPECT_EQ("2 files in c.qex", info.fileCountLabel);
    EXPECT_EQ("288-bit Cascade", info.algorithmLabel);
    EXPECT_EQ("Binary format", info.formatLabel);
    EXPECT_EQ("Private Key", info.keyLabel);
    ASSERT_EQ(2u, o.engine.entries().size());
    // Nine bytes hold the eight hex digits plus the terminating NUL that snprintf writes.
    char crc[9];
    std::snprintf(crc, sizeof crc, "%08X",
                  static_cast<unsigned>(crc32(0, stored.data.data(), 1234)));
    // readme.txt takes 10 columns, and 14 spaces right-align 1234 so it ends at column 28. Stored
    // without compression, it shows 0%.
    EXPECT_EQ(std::string("readme.txt              1234  0% 07-04-99 12:05a ") + crc,
              o.engine.entries()[0].listLine);
    // The empty entry lists size 0, 0% and CRC 00000000.
    EXPECT_EQ("short.txt                  0  0% 12-31-25 01:59p 00000000",
              o.engine.entries()[1].listLine);

    // Checks FormatListLine on a hand-built header. 250 stored bytes out of 1000 plain bytes is
    // 75% saved, and 12:00 exactly is listed as 12:00p.
    EntryHeader compressed;
    compressed.longName = "x";
    compressed.plainSize = 1000;
    compressed.storedSize = 250;
    compressed.crc = 0xABCDEF01;
    compressed.dosDateTime = ((20u << 9 | 1u << 5 | 2u) << 16) | (12u << 11);  // 2000-01-02 12:00
    EXPECT_EQ("x                       1000 75% 01-02-00 12:00p ABCDEF01",
              FormatListLine(compressed));
}

// With plain headers, Open needs no password, so a wrong one shows only at Decrypt. The run then
// stops with a single message and writes nothing.
TEST(DecryptPassword, WrongPasswordDecryptsNothingAndEncryptedHeadersAskAtOpen) {
    TempDir dir;
    Layout layout;
    WriteBytes(dir / "c.qex", WriteContainer(layout, kPassword, {{"a", {'1'}}}));
    Opened o;
    ASSERT_TRUE(OpenFile(o, dir / "c.qex"));
    o.ui.queuePassword("wrong");
    std::filesystem::create_directory(dir / "out");
    DecryptResult result = o.engine.Decrypt(AllTo(o.engine, dir / "out"));
    EXPECT_FALSE(result.status.done());
    EXPECT_EQ(std::vector<std::string>{"Password is incorrect"}, o.ui.texts());
    EXPECT_TRUE(std::filesystem::is_empty(dir / "out"));

    layout.headersEncrypted = true;
    WriteBytes(dir / "h.qex", WriteContainer(layout, kPassword, {{"a", {'1'}}}));
    // Cancel at the encrypted-headers notice makes Open fail before any password is asked. Ok asks
    // once and verifies the key during Open itself.
    for (bool agree : {false, true}) {
        Opened h;
        h.ui.replies.push_back(agree ? Reply::Ok : Reply::Cancel);
        h.ui.queuePassword(kPassword);
        EXPECT_EQ(agree, OpenFile(h, dir / "h.qex"));
        ASSERT_FALSE(h.ui.messages.empty());
        EXPECT_EQ("h.qex headers are encrypted, select OK to decrypt.", h.ui.messages[0].text);
        EXPECT_EQ(Buttons::OkCancel, h.ui.messages[0].buttons);
        EXPECT_EQ(agree ? 1u : 0u, h.ui.passwordCaptions.size());
        EXPECT_EQ(agree, h.engine.keyVerified());
    }
}

// Reply No skips a and keeps its old content. All overwrites b and then c without a third
// question, and the result counts only the two files written.
TEST(DecryptOverwrite, NoSkipsOneAllStopsAskingCancelStops) {
    TempDir dir;
    WriteBytes(dir / "c.qex",
               WriteContainer(Layout{}, kPassword, {{"a", {'A'}}, {"b", {'B'}}, {"c", {'C'}}}));
    std::filesystem::create_directory(dir / "out");
    for (const char* name : {"a", "b", "c"})
        WriteText(dir / "out" + std::string("/") + name, "old");
    {
        Opened o;
        ASSERT_TRUE(OpenFile(o, dir / "c.qex"));
        o.ui.queuePassword(kPassword);
        o.ui.replies = {Reply::No, Reply::All};
        DecryptResult result = o.engine.Decrypt(AllTo(o.engine, dir / "out"));
        EXPECT_TRUE(result.status.done());
        EXPECT_EQ((std::vector<std::string>{"a already exists.  Overwrite?",
                                            "b already exists.  Overwrite?", "2 files decrypted."}),
                  o.ui.texts());
        EXPECT_EQ(Buttons::YesNoCancelAll, o.ui.messages[0].buttons);
        EXPECT_EQ((Bytes{'o', 'l', 'd'}), ReadBytes(dir / "out/a"));
        EXPECT_EQ(Bytes{'B'}, ReadBytes(dir / "out/b"));
        EXPECT_EQ(Bytes{'C'}, ReadBytes(dir / "out/c"));
    }
    {
        // A second engine on the same container. a was rewritten to old, and Cancel at the first
        // overwrite question ends the run not done and leaves a untouched.
        Opened o;
        ASSERT_TRUE(OpenFile(o, dir / "c.qex"));
        o.ui.queuePassword(kPassword);
        o.ui.replies = {Reply::Cancel};
        WriteText(dir / "out/a", "old");
        DecryptResult result = o.engine.Decrypt(AllTo(o.engine, dir / "out"));
        EXPECT_FALSE(result.status.done());
        EXPECT_EQ((Bytes{'o', 'l', 'd'}), ReadBytes(dir / "out/a"));
    }
}

// Small entries and a big one (written behind the deciphering, which keeps its CRC on the
// writing thread) are checked alike.
TEST(DecryptChecks, CrcFailureWarnsAndKeepsTheOutput) {
    // A wrong CRC warns but still counts as decrypted. The run ends done with three files
    // decrypted and two CRC failures, and each failing file keeps the bytes as stored.
    TempDir dir;
    TestEntry bad{"bad.txt", {'d', 'a', 't', 'a'}};
    bad.crc = 0x12345678;
    // 3 * 65536 + 5 = 196613 bytes, just past three 64 KiB spans.
    TestEntry bigBad{"big.bin", PatternBytes(3 * 65536 + 5, 3)};
    bigBad.crc = 0x12345678;
    TestEntry stamped{"good.txt", {'o', 'k'}};
    // 30 years from 1980 is 2010. The seconds field holds 15 two-second units, which is 30
    // seconds.
    stamped.dosDateTime =
        ((30u << 9 | 6u << 5 | 15u) << 16) | (10u << 11 | 20u << 5 | 15u);  // 2010-06-15 10:20:30
    WriteBytes(dir / "c.qex", WriteContainer(Layout{}, kPassword, {bad, bigBad, stamped}));
    Opened o;
    ASSERT_TRUE(OpenFile(o, dir / "c.qex"));
    o.ui.queuePassword(kPassword);
    std::filesystem::create_directory(dir / "out");
    DecryptResult result = o.engine.Decrypt(AllTo(o.engine, dir / "out"));
    EXPECT_TRUE(result.status.done());
    EXPECT_EQ(2u, result.crcFailures);
    ASSERT_EQ(3u, o.ui.messages.size());
    EXPECT_EQ(Box::Warning, o.ui.messages[0].box);
    EXPECT_EQ("CRC-32 failure for bad.txt", o.ui.messages[0].text);
    EXPECT_EQ("CRC-32 failure for big.bin", o.ui.messages[1].text);
    EXPECT_EQ("3 files decrypted.", o.ui.messages[2].text);
    EXPECT_EQ((Bytes{'d', 'a', 't', 'a'}), ReadBytes(dir / "out/bad.txt"));
    EXPECT_EQ(bigBad.data, ReadBytes(dir / "out/big.bin"));
    std::optional<FileFacts> facts = StatFile(dir / "out/good.txt");
    ASSERT_TRUE(facts);
    // The written file's modification time is set from the entry's DOS stamp.
    EXPECT_EQ(FromDosDateTime(stamped.dosDateTime), facts->modified);
}

// Each stored name keeps only what can land inside the out folder. Parent steps, absolute roots
// and drive prefixes are dropped, and a line break becomes an underscore. Names that leave nothing
// usable are refused with a message that numbers entries from 1.
TEST(DecryptChecks, HostileEntryNamesStayInsideTheChosenFolder) {
    struct Case {
        std::string stored;
        std::optional<std::string> lands;  // nothing: refused
    };
    const Case cases[] = {
        {"../escape", "escape"},
        {"/etc/cron.d/job", "job"},
        {"C:\\Windows\\evil.dll", "evil.dll"},
        {"D:drive.txt", "drive.txt"},
        {"line\nbreak", "line_break"},
        {"..", std::nullopt},
        {"dir/.", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        TempDir dir;
        WriteBytes(dir / "c.qex", WriteContainer(Layout{}, kPassword, {{c.stored, {'z'}}}));
        std::filesystem::create_directory(dir / "out");
        Opened o;
        ASSERT_TRUE(OpenFile(o, dir / "c.qex"));
        o.ui.queuePassword(kPassword);
        DecryptResult result = o.engine.Decrypt(AllTo(o.engine, dir / "out"));
        // Listing the temporary folder itself checks that nothing escaped to sit beside the
        // container.
        EXPECT_EQ((std::vector<std::string>{"c.qex", "out"}), dir.listing())
            << "nothing lands beside the folder";
        if (c.lands) {
            EXPECT_EQ(std::vector<std::string>{*c.lands}, TempDir::Listing(dir / "out"));
            EXPECT_EQ(1u, result.decryptedCount);
        } else {
            EXPECT_TRUE(std::filesystem::is_empty(dir / "out"));
            EXPECT_EQ("Entry 1 has no usable file name; it was not decrypted.",
                      o.ui.messages.at(0).text);
            EXPECT_EQ(0u, result.decryptedCount);
        }
    }
}

// Patches a written container and expects the one refusal before anything is written.
TEST(DecryptChecks, DamagedOrOversizedContainersAreRefusedWithNothingWritten) {
    // Each case damages its own copy of the same good container. opens says whether Open still
    // succeeds; when it does, entry picks the one entry to decrypt.
    struct Case {
        const char* name;
        std::function<void(Bytes&)> damage;
        std::string message;
        bool opens;  // the damage shows only when decrypting
        size_t entry = 0;
    };
    // Offsets below follow the layout. The container header is 25 bytes, the first entry's L sits
    // at 25 and 26, and its plain header starts at 27 with the QEX magic.
    Bytes good = WriteContainer(Layout{}, kPassword,
                                {{"a", PatternBytes(100, 1)}, {"b", PatternBytes(50, 2)}});
    // In an entry header, offset 3 holds the compression method, offsets 8 to 11 the stored size,
    // and offset 37 the name length.
    const std::vector<Case> cases = {
        {"not qex", [](Bytes& b) { b[0] = 'X'; }, "c.qex is not a valid QEX file.", false},
        {"type 13", [](Bytes& b) { b[4] = 13; }, "Unrecognized format in c.qex", false},
        {"type 2", [](Bytes& b) { b[4] = 2; }, "Unrecognized format in c.qex", false},
        {"1001 entries",
         [](Bytes& b) {
             // Count bytes 5 and 6 read little-endian as 0x03E9, which is 1001, one over the
             // limit.
             b[5] = 0xE9;
             b[6] = 0x03;
         },
         "c.qex declares 1001 files; a QEX file holds at most 1000.", false},
        {"bad magic in entry", [](Bytes& b) { b[27] = 'Z'; }, "File has a corrupted local header",
         false},
        {"L too large",
         [](Bytes& b) {
             // L becomes 0xFFFF, far more than the data that follows.
             b[25] = 0xFF;
             b[26] = 0xFF;
         },
         "File has a corrupted local header", false},
        {"name past L", [](Bytes& b) { b[27 + 37] = 200; }, "File has a corrupted local header",
         false},
        {"truncated header", [](Bytes& b) { b.erase(b.begin() + 40, b.end()); },
         "Unexpected end of file reached.", false},
        {"truncated data", [](Bytes& b) { b.erase(b.end() - 9, b.end()); },
         "Unexpected end of file reached.", true, 1},
        {"stored size past the end", [](Bytes& b) { b[27 + 8 + 3] = 0x7F; },
         "Unexpected end of file reached.", true},
        {"compression 2", [](Bytes& b) { b[27 + 3] = 2; }, "Unknown compression method for a",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        Bytes bytes = good;
        c.damage(bytes);
        WriteBytes(dir / "c.qex", bytes);
        std::filesystem::create_directory(dir / "out");
        Opened o;
        bool opened = OpenFile(o, dir / "c.qex");
        // Damage to the container header or the first entry header is caught by Open. Truncated
        // data and a stored size past the end show up only when the affected entry is decrypted.
        EXPECT_EQ(c.opens, opened);
        if (opened) {
            o.ui.queuePassword(kPassword);
            DecryptRequest request = AllTo(o.engine, dir / "out");
            // Only the case's entry is selected. Entry 1 is b, the entry whose data the truncation
            // cut.
            request.selected = {c.entry};
            o.engine.Decrypt(request);
        }
        // Whether the refusal comes at Open or at Decrypt, the first message is an error and the
        // out folder stays empty.
        ASSERT_FALSE(o.ui.messages.empty());
        EXPECT_EQ(c.message, o.ui.messages[0].text);
        EXPECT_EQ(Box::Error, o.ui.messages[0].box);
        EXPECT_TRUE(std::filesystem::is_empty(dir / "out"));
    }
}

// In a public-key container, Open checks the declared recipient and trustee counts against 250 and
// 10, and checks that the key blocks fit in the file, refusing before any key is used.
TEST(DecryptChecks, PublicKeyTablesAreCheckedBeforeUse) {
    struct Case {
        uint16_t recipients;
        uint8_t trustees;
        std::string message;
    };
    const Case cases[] = {
        {251, 0, "k.qex declares 251 recipients; a QEX file holds at most 250."},
        {1, 11, "k.qex declares 11 trustees; a QEX file holds at most 10."},
        {2, 0, "Unexpected end of file reached."},  // blocks run past the end
    };
    for (const Case& c : cases) {
        TempDir dir;
        // A hand-built header. Put16 appends the recipient count, then the trustee count and two
        // zero bytes follow.
        Bytes b = {'Q', 'E', 'X', 'X', 11, 1, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 0, 0};
        Put16(b, c.recipients);
        b.push_back(c.trustees);
        b.push_back(0);
        b.push_back(0);
        // A single zeroed block of 1 + 4 + 20 + 64 = 89 bytes. Two declared recipients need more
        // blocks than the file holds.
        Bytes block(1 + 4 + 20 + 64, 0);
        b.insert(b.end(), block.begin(), block.end());
        WriteBytes(dir / "k.qex", b);
        Opened o;
        EXPECT_FALSE(OpenFile(o, dir / "k.qex"));
        EXPECT_EQ(std::vector<std::string>{c.message}, o.ui.texts());
    }
}

// The editor and clipboard targets take one entry at a time. Selecting two is refused before any
// password prompt, as the empty passwordCaptions shows.
TEST(DecryptText, EditorTargetKeepsEveryCharacterAndOneEntryAtATime) {
    TempDir dir;
    std::string text = "first\nsecond\r\nno break at the end";
    WriteBytes(dir / "c.qex",
               WriteContainer(Layout{}, kPassword,
                              {{"m.txt", Bytes(text.begin(), text.end())}, {"n", {'n'}}}));
    Opened o;
    ASSERT_TRUE(OpenFile(o, dir / "c.qex"));
    o.ui.queuePassword(kPassword);
    DecryptRequest both;
    both.selected = {0, 1};
    both.target = DecryptTarget::Clipboard;
    EXPECT_FALSE(o.engine.Decrypt(both).status.done());
    EXPECT_EQ(
        std::vector<std::string>{
            "Only 1 file at a time can be decrypted\rinto the editor or clipboard."},
        o.ui.texts());
    EXPECT_TRUE(o.ui.passwordCaptions.empty());

    DecryptRequest one;
    one.selected = {0};
    one.target = DecryptTarget::Clipboard;
    std::vector<std::string> delivered;
    // deliverText receives the decrypted lines; returning true reports that delivery worked.
    one.deliverText = [&](const std::vector<std::string>& lines, const std::string&) {
        delivered = lines;
        return true;
    };
    DecryptResult result = o.engine.Decrypt(one);
    EXPECT_TRUE(result.status.done());
    // Both \n and \r\n end a line and are dropped. The unterminated last line is kept, with no
    // empty line added after it.
    EXPECT_EQ((std::vector<std::string>{"first", "second", "no break at the end"}), delivered);
    EXPECT_EQ("m.txt decrypted onto clipboard.", o.ui.texts().back());

    // When delivery fails, the run is not done and the only message is the clipboard error.
    one.deliverText = [](const std::vector<std::string>&, const std::string&) { return false; };
    o.ui.messages.clear();
    EXPECT_FALSE(o.engine.Decrypt(one).status.done());
    EXPECT_EQ(
        std::vector<std::string>{"Error placing text onto clipboard.\rFile may be too large."},
        o.ui.texts());
}

// Yes agrees to overwrite big, yet cancelling part way through must leave only the existing big,
// still holding its old content.
TEST(DecryptCancel, CancelMidEntryLeavesNoPartialFileAndKeepsTheOldOne) {
    TempDir dir;
    WriteBytes(dir / "c.qex",
               WriteContainer(Layout{}, kPassword, {{"big", PatternBytes(50000, 3)}}));
    std::filesystem::create_directory(dir / "out");
    WriteText(dir / "out/big", "old");
    Opened o;
    ASSERT_TRUE(OpenFile(o, dir / "c.qex"));
    o.ui.queuePassword(kPassword);
    o.ui.replies = {Reply::Yes};
    o.ui.cancelAfterProgressCalls = 4;
    DecryptResult result = o.engine.Decrypt(AllTo(o.engine, dir / "out"));
    EXPECT_EQ(RunEnd::Cancelled, result.status.end);
    EXPECT_EQ(std::vector<std::string>{"big"}, TempDir::Listing(dir / "out"));
    EXPECT_EQ((Bytes{'o', 'l', 'd'}), ReadBytes(dir / "out/big"));
}

// An entry named c.qex, decrypted into the container's own folder, would land on the container
// itself. The run is refused with one message and the container's bytes stay the same.
TEST(DecryptChecks, OutputThatIsTheContainerItselfIsRefused) {
    TempDir dir;
    WriteBytes(dir / "c.qex", WriteContainer(Layout{}, kPassword, {{"c.qex", {'x'}}}));
    Bytes before = ReadBytes(dir / "c.qex");
    Opened o;
    ASSERT_TRUE(OpenFile(o, dir / "c.qex"));
    o.ui.queuePassword(kPassword);
    EXPECT_FALSE(o.engine.Decrypt(AllTo(o.engine, dir.path())).status.done());
    EXPECT_EQ(std::vector<std::string>{"Cannot write " + (dir / "c.qex") +
                                       ":\rit is the QEX file being read."},
              o.ui.texts());
    EXPECT_EQ(before, ReadBytes(dir / "c.qex"));
}

// How a run ended is one value, with the file and the system's reason on a failure; the
// questions and the result carry their topic, so a front end answers them without reading.
TEST(DecryptRunEnd, EachEndingIsReportedWithItsFileAndReason) {
    TempDir dir;
    // bad.txt carries a wrong CRC. It is counted among the failures but still decrypted, and the
    // last message carries Topic::Result.
    TestEntry bad{"bad.txt", {'d', 'a', 't', 'a'}};
    bad.crc = 0x12345678;
    WriteBytes(dir / "c.qex", WriteContainer(Layout{}, kPassword, {bad, {"b", {'B'}}}));
    std::filesystem::create_directory(dir / "out");
    {
        Opened o;
        ASSERT_TRUE(OpenFile(o, dir / "c.qex"));
        o.ui.queuePassword(kPassword);
        DecryptResult result = o.engine.Decrypt(AllTo(o.engine, dir / "out"));
        EXPECT_TRUE(result.status.done());
        EXPECT_EQ(2u, result.decryptedCount);
        EXPECT_EQ(1u, result.crcFailures);
        EXPECT_EQ(Topic::Result, o.ui.messages.back().topic);
    }
    {
        // Both files exist from the first block. Answers are queued by topic: No for bad.txt, then
        // Cancel for b. The run ends Cancelled with 0 decrypted, and b keeps old.
        Opened o;
        ASSERT_TRUE(OpenFile(o, dir / "c.qex"));
        o.ui.queuePassword(kPassword);
        o.ui.answer(Topic::Overwrite, Reply::No);
        o.ui.answer(Topic::Overwrite, Reply::Cancel);
        WriteText(dir / "out/b", "old");
        DecryptResult result = o.engine.Decrypt(AllTo(o.engine, dir / "out"));
        EXPECT_EQ(RunEnd::Cancelled, result.status.end);
        EXPECT_EQ((std::vector<std::string>{"bad.txt already exists.  Overwrite?",
                                            "b already exists.  Overwrite?", "0 files decrypted."}),
                  o.ui.texts());
        EXPECT_EQ(2u, o.ui.messagesAbout(Topic::Overwrite).size());
        EXPECT_EQ((Bytes{'o', 'l', 'd'}), ReadBytes(dir / "out/b"));
    }
    {
        Opened o;
        ASSERT_TRUE(OpenFile(o, dir / "c.qex"));
        o.ui.queuePassword(kPassword);
        // An empty directory with a sink sends output only through the sink. The sink fails its
        // first write and leaves errno at ENOSPC.
        DecryptRequest request = AllTo(o.engine, "");
        request.sink = [](const uint8_t*, size_t) {
            errno = ENOSPC;
            return false;
        };
        DecryptResult result = o.engine.Decrypt(request);
        EXPECT_EQ(RunEnd::WriteError, result.status.end);
        // The reason is the system text for the errno that the sink left, and describe() prefixes
        // it with what could not be written.
        EXPECT_EQ(std::strerror(ENOSPC), result.status.reason);
        EXPECT_EQ("cannot write the output: " + std::string(std::strerror(ENOSPC)),
                  result.status.describe());
        EXPECT_EQ(
            (std::vector<std::string>{"Write error, disk may be full.", "0 files decrypted."}),
            o.ui.texts());
        EXPECT_EQ(Topic::WriteError, o.ui.messages[0].topic);
    }
}

}  // namespace
}  // namespace sarvel::testing
