/*
 * Tests the armour text format end to end through ArmourWriter, which turns bytes into
 * 64-character lines of 48 bytes each between a preamble and an "End QEX" line, and ArmourReader,
 * which finds the "Begin QEXX" line and gives the bytes back. The writer can target a line list or
 * a file descriptor, and the reader can read a line list or a file; most tests run the same calls
 * on both and compare the results. The helpers build section texts, scratch folders and CR LF
 * files for these checks. The reading tests also damage or cut the text and check that the reader
 * reports each failure in exactly one error box.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "container/armour_reader.h"
#include "container/armour_writer.h"
#include "recording_interaction.h"

namespace sarvel {
namespace {

using Bytes = std::vector<uint8_t>;
using Lines = std::vector<std::string>;
using testing::RecordingInteraction;

// Deterministic for a given seed, so a test can call it again with the same arguments to rebuild
// the expected data, as the Begin-line search test does with RandomBytes(70, 1).
Bytes RandomBytes(size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    // Each byte keeps only the low 8 bits of one generator draw.
    Bytes out(n);
    for (auto& b : out) b = static_cast<uint8_t>(rng());
    return out;
}

// Always decodes a whole armour line of kArmourLineBytes bytes, and records a non-fatal failure if
// DecodeArmourLine rejects the text.
Bytes Decode(const std::string& line) {
    Bytes out(kArmourLineBytes);
    EXPECT_TRUE(DecodeArmourLine(line.data(), out.data()));
    return out;
}

// A unique scratch folder for the life of the test; the destructor deletes it together with
// everything inside it.
class TempDir {
  public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "armour-XXXXXX").string();
        // mkdtemp replaces the trailing XXXXXX in the pattern's own buffer, so the string must
        // stay writable and null-terminated, which std::string::data() provides.
        path_ = ::mkdtemp(pattern.data());
    }
    ~TempDir() { std::filesystem::remove_all(path_); }
    std::string File(const std::string& name) const { return (path_ / name).string(); }

  private:
    std::filesystem::path path_;
};

// Opens the file in binary mode so CR LF pairs come back unchanged and can be compared byte for
// byte with JoinCrLf.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void WriteAll(const std::string& path, const std::string& text) {
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // any reader opens the file.
    std::ofstream(path, std::ios::binary) << text;
}

std::string JoinCrLf(const Lines& lines) {
    std::string text;
    // Every line gets its own CR LF, the last one too, because that is the layout the file writer
    // produces.
    for (const auto& line : lines) text += line + "\r\n";
    return text;
}

// Writes the same sections to a line list and to a file, so each test can check both.
struct Sections {
    // Each part starts on a new armour line because WriteLines closes the line after every part.
    std::vector<Bytes> parts;
};

// The seed drives the generator that fills the unused tail of each last partial line, so the same
// sections, type and seed always give the same text.
Lines WriteLines(const Sections& s, uint8_t type = 0x05, uint32_t seed = 1) {
    Lines lines;
    GeneralRandom random(seed);
    ArmourWriter writer(lines, random);
    EXPECT_TRUE(writer.WritePreamble("MESSAGE.QEX", type));
    for (const auto& part : s.parts) {
        EXPECT_TRUE(writer.WriteBytes(part.data(), part.size()));
        // Pads the pending partial line with generator bytes and emits it; if nothing is pending,
        // no line is emitted.
        EXPECT_TRUE(writer.CloseLine());
    }
    EXPECT_TRUE(writer.WriteEndLine());
    return lines;
}

TEST(ArmourAlphabet, KnownGroups) {
    struct Case {
        Bytes bytes;
        const char* chars;
    };
    // Worked case: 0x00 0x10 0x83 splits into the 6-bit groups 0, 1, 2, 3, which gives "+-01".
    // All-zero groups map to '+' and all-one groups (63) map to 'z'.
    const Case cases[] = {{{0x00, 0x00, 0x00}, "++++"},
                          {{0xFF, 0xFF, 0xFF}, "zzzz"},
                          {{0x00, 0x10, 0x83}, "+-01"},
                          {{0x30, 0xC3, 0x8E}, "AACC"},   // 12, 12, 14, 14
                          {{0x96, 0x9A, 0x6F}, "Zddj"}};  // 37, 41, 41, 47
    for (const auto& c : cases) {
        // The remaining bytes of the 48-byte line are zero, so only the first four characters
        // depend on the case. Decode then checks the round trip over the whole line.
        Bytes line(kArmourLineBytes, 0);
        std::copy(c.bytes.begin(), c.bytes.end(), line.begin());
        // The encoder writes exactly kArmourLineChars characters with no terminator, so every
        // string built from this buffer is given an explicit length.
        char text[kArmourLineChars];
        EncodeArmourLine(line.data(), text);
        EXPECT_EQ(std::string(text, 4), c.chars);
        EXPECT_EQ(Decode(std::string(text, kArmourLineChars)), line);
    }
}

TEST(ArmourWriter, LayoutOfTheText) {
    // 48 bytes fill exactly one line; 49 bytes take two, the second holding one data byte
    // and 47 bytes from the general generator.
    const Bytes data = RandomBytes(49, 3);
    Sections one{{Bytes(data.begin(), data.begin() + 48)}};
    Sections two{{data}};
    // Type 0x05 and type 0x0C show that the type byte is printed as two uppercase hex digits after
    // "QEXX".
    const Lines a = WriteLines(one, 0x05);
    const Lines b = WriteLines(two, 0x0C, 77);
    // One full line gives five lines: the save hint, a blank line, Begin, one data line and End.
    ASSERT_EQ(a.size(), 5u);
    EXPECT_EQ(a[0], "Save this file as MESSAGE.QEX");
    EXPECT_EQ(a[1], "");
    EXPECT_EQ(a[2], "Begin QEXX05");
    EXPECT_EQ(Decode(a[3]), one.parts[0]);
    EXPECT_EQ(a[4], "End QEX");

    ASSERT_EQ(b.size(), 6u);
    EXPECT_EQ(b[2], "Begin QEXX0C");
    EXPECT_EQ(Decode(b[3]), one.parts[0]);
    Bytes fill(47);
    // The test expects the pad to be the writer's first draw from its generator, so a new
    // generator with the same seed, 77, predicts those 47 bytes.
    GeneralRandom expected(77);
    expected.Fill(fill.data(), fill.size());
    Bytes second = {data[48]};
    second.insert(second.end(), fill.begin(), fill.end());
    EXPECT_EQ(Decode(b[4]), second);
    EXPECT_EQ(b[5], "End QEX");
}

TEST(ArmourWriter, LineNumbersAndSections) {
    Lines lines;
    GeneralRandom random(1);
    ArmourWriter writer(lines, random);
    EXPECT_EQ(writer.LineNumber(), 1u);
    writer.WritePreamble("MESSAGE.QEX", 5);
    EXPECT_EQ(writer.BeginLineNumber(), 3u);
    EXPECT_EQ(writer.LineNumber(), 4u);
    const Bytes bytes = RandomBytes(100, 4);
    writer.WriteBytes(bytes.data(), 10);
    EXPECT_EQ(writer.LineNumber(), 4u);  // a partial line is not out yet
    writer.CloseLine();
    writer.CloseLine();  // an empty buffer emits nothing
    EXPECT_EQ(writer.LineNumber(), 5u);
    // 100 bytes emit two full lines (96 bytes) and leave 4 bytes pending, so the count moves from
    // 5 to 7.
    writer.WriteBytes(bytes.data(), 100);
    EXPECT_EQ(writer.LineNumber(), 7u);
    writer.CloseLine();
    EXPECT_EQ(writer.LineNumber(), 8u);
    // The four data lines are the closed 10-byte line, two full lines and the padded 4-byte line.
    EXPECT_EQ(writer.DataLineCount(), 4u);
    writer.WriteEndLine();
    // Eight lines in total: three preamble lines, four data lines and End.
    EXPECT_EQ(lines.size(), 8u);
    EXPECT_EQ(writer.LineNumber(), 9u);  // the end line counts in a line list
}

// The same calls against a file and a line list give the same text, also through rewrite
// and cut-back; the file's line counter leaves out the end line.
TEST(ArmourWriter, FileAndLineTargetsAgreeThroughRewriteAndTruncate) {
    TempDir dir;
    const std::string path = dir.File("out.qex");
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    Lines lines;
    // Both generators use the same seed, so the pad bytes agree and the two texts can match byte
    // for byte.
    GeneralRandom fileRandom(9), lineRandom(9);
    ArmourWriter toFile(fd, fileRandom);
    ArmourWriter toLines(lines, lineRandom);
    // The 60-byte header needs two lines (48 bytes plus 12 padded); the 5000 bytes need 105 lines,
    // because 104 full lines hold only 4992.
    const Bytes header(60, 0x11), finished(60, 0x22), data = RandomBytes(5000, 5);
    for (ArmourWriter* w : {&toFile, &toLines}) {
        ASSERT_TRUE(w->WritePreamble("out.qex", 0x05));
        // p0 is 4, the first line after the preamble.
        const uint32_t p0 = w->LineNumber();
        ASSERT_TRUE(w->WriteBytes(header.data(), header.size()));
        ASSERT_TRUE(w->CloseLine());
        // A first try that is abandoned: cut back to where the entry began.
        ASSERT_TRUE(w->WriteBytes(data.data(), 3000));
        ASSERT_TRUE(w->TruncateFromLine(p0));
        EXPECT_EQ(w->LineNumber(), p0);
        ASSERT_TRUE(w->WriteBytes(header.data(), header.size()));
        ASSERT_TRUE(w->CloseLine());
        ASSERT_TRUE(w->WriteBytes(data.data(), data.size()));
        ASSERT_TRUE(w->CloseLine());
        // end is 4 + 2 + 105 = 111.
        const uint32_t end = w->LineNumber();
        // Rewrite the header in place; the end of the text is untouched.
        ASSERT_TRUE(w->BeginRewrite(p0));
        ASSERT_TRUE(w->WriteBytes(finished.data(), finished.size()));
        ASSERT_TRUE(w->EndRewrite());
        EXPECT_EQ(w->LineNumber(), end);
        // Writing on after a rewrite continues at the end.
        ASSERT_TRUE(w->WriteBytes(header.data(), 5));
        ASSERT_TRUE(w->WriteEndLine());
        EXPECT_FALSE(w->Failed());
    }
    ::close(fd);
    EXPECT_EQ(toFile.LineNumber() + 1, toLines.LineNumber());
    // The file holds exactly the line list joined with CR LF, including the rewritten lines.
    EXPECT_EQ(ReadAll(path), JoinCrLf(lines));
    // Three preamble lines, two header lines, 105 data lines, the 5-byte line and End.
    ASSERT_EQ(lines.size(), 3u + 2 + 105 + 1 + 1);
    const Bytes first = Decode(lines[3]), second = Decode(lines[4]);
    // The rewritten header spans lines[3] and lines[4]: its first 48 bytes fill one line and its
    // last 12 bytes start the next.
    EXPECT_TRUE(std::equal(finished.begin(), finished.begin() + 48, first.begin()));
    EXPECT_TRUE(std::equal(finished.begin() + 48, finished.end(), second.begin()));
    // The data starts on a fresh line because CloseLine ran after the header.
    EXPECT_EQ(Decode(lines[5]), Bytes(data.begin(), data.begin() + 48));
}

TEST(ArmourWriter, RejectsRewritesOutsideTheWrittenLines) {
    Lines lines;
    GeneralRandom random(1);
    ArmourWriter writer(lines, random);
    writer.WritePreamble("MESSAGE.QEX", 5);
    const Bytes bytes(96, 1);
    writer.WriteBytes(bytes.data(), 48);
    EXPECT_FALSE(ArmourWriter(lines, random).BeginRewrite(4));  // before any preamble
    ASSERT_TRUE(writer.BeginRewrite(4));
    // A rewrite that grows past the lines it first took fails instead of appending.
    EXPECT_FALSE(writer.WriteBytes(bytes.data(), 48 * 2));
    // After the refused growth, the writer reports itself as failed.
    EXPECT_TRUE(writer.Failed());
}

TEST(ArmourWriter, ReportsWriteFailures) {
    // Every write to /dev/full fails with "no space left", which lets the test reach the writer's
    // error paths.
    const int fd = ::open("/dev/full", O_RDWR);
    if (fd < 0) GTEST_SKIP() << "no /dev/full";
    GeneralRandom random(1);
    ArmourWriter writer(fd, random);
    writer.WritePreamble("x.qex", 5);
    const Bytes data(100000, 7);
    // The block of pending lines goes out, and fails, long before 100000 bytes.
    EXPECT_FALSE(writer.WriteBytes(data.data(), data.size()));
    // Once a write has failed, each later call returns false as well.
    EXPECT_FALSE(writer.CloseLine());
    EXPECT_FALSE(writer.WriteEndLine());
    EXPECT_FALSE(writer.Flush());
    ::close(fd);
}

// ---- reading ----

struct ReadResult {
    std::vector<Bytes> parts;
    std::vector<std::string> messages;
};

// Reads each section size in turn and stops at the first failed read. ResetLineBuffer after each
// section drops the pad left in the current line, mirroring CloseLine on the writer side. The
// zero-length section emits no line, so reading it must not consume a line either.
ReadResult ReadSections(ArmourReader& reader, RecordingInteraction& ui,
                        const std::vector<size_t>& sizes) {
    ReadResult result;
    for (size_t n : sizes) {
        Bytes part(n);
        if (!reader.ReadBytes(part.data(), n)) break;
        reader.ResetLineBuffer();
        result.parts.push_back(part);
    }
    // Collects the texts of every box shown during the reads; a clean round trip leaves this
    // empty.
    result.messages = ui.texts();
    return result;
}

TEST(ArmourReader, RoundTripsSectionsOfManyLengthsFromBothSources) {
    TempDir dir;
    // The sizes sit on both sides of the 48-byte and 96-byte line boundaries, and the larger ones
    // span many lines.
    std::vector<size_t> sizes = {0, 1, 2, 3, 47, 48, 49, 95, 96, 97, 1000, 8192, 20001};
    Sections s;
    uint32_t seed = 20;
    for (size_t n : sizes) s.parts.push_back(RandomBytes(n, seed++));
    const Lines lines = WriteLines(s);
    const std::string path = dir.File("data.qex");
    WriteAll(path, JoinCrLf(lines));

    RecordingInteraction ui1, ui2;
    auto fromLines = ArmourReader::FromLines(lines, ui1);
    auto fromFile = ArmourReader::OpenFile(path, ui2);
    ASSERT_TRUE(fromFile);
    for (auto* reader : {fromLines.get(), fromFile.get()}) {
        // FindBegin returns the type byte parsed from the hex digits after "Begin QEXX".
        ASSERT_EQ(reader->FindBegin(), std::optional<uint8_t>(0x05));
        EXPECT_EQ(reader->BeginLineNumber(), 3u);
        EXPECT_EQ(reader->LineNumber(), 4u);
        EXPECT_FALSE(reader->IsSplit());
    }
    const ReadResult a = ReadSections(*fromLines, ui1, sizes);
    const ReadResult b = ReadSections(*fromFile, ui2, sizes);
    EXPECT_EQ(a.parts, s.parts);
    EXPECT_EQ(b.parts, s.parts);
    EXPECT_TRUE(a.messages.empty());
    EXPECT_TRUE(b.messages.empty());
}

TEST(ArmourReader, FindsTheBeginLineAfterMailHeadersWithinOneHundredLines) {
    const Lines body = WriteLines(Sections{{RandomBytes(70, 1)}}, 0x0C);
    struct Case {
        size_t headerLines;
        bool found;
    };
    // The Begin line is body line 3, so 97 header lines put it on line 100.
    for (const Case c : {Case{0, true}, Case{5, true}, Case{97, true}, Case{98, false}}) {
        Lines text;
        for (size_t i = 0; i < c.headerLines; ++i)
            text.push_back("Received: from x (line " + std::to_string(i) + ")");
        text.insert(text.end(), body.begin(), body.end());
        RecordingInteraction ui;
        auto reader = ArmourReader::FromLines(text, ui);
        const auto type = reader->FindBegin();
        SCOPED_TRACE(c.headerLines);
        if (!c.found) {
            EXPECT_FALSE(type);
            continue;
        }
        ASSERT_EQ(type, std::optional<uint8_t>(0x0C));
        // The header lines shift the Begin line number one for one.
        EXPECT_EQ(reader->BeginLineNumber(), c.headerLines + 3);
        Bytes got(70);
        ASSERT_TRUE(reader->ReadBytes(got.data(), got.size()));
        EXPECT_EQ(got, RandomBytes(70, 1));
        // Finding the line and reading from it show no boxes at all.
        EXPECT_TRUE(ui.messages.empty());
    }
    // Not hex after "Begin QEXX", an empty text, a text of other lines.
    for (const Lines& text : {Lines{"Begin QEXXzz"}, Lines{}, Lines{"hello", "Begin QEX"}}) {
        RecordingInteraction ui;
        // A text without a valid Begin line yields no type and shows no box.
        EXPECT_FALSE(ArmourReader::FromLines(text, ui)->FindBegin());
        EXPECT_TRUE(ui.messages.empty());
    }
}

TEST(ArmourReader, FileLinesEndWithLfOrCrLfAndMayCarryTrailingText) {
    TempDir dir;
    const Bytes data = RandomBytes(200, 6);
    Lines lines = WriteLines(Sections{{data}});
    std::string text;
    for (size_t i = 0; i < lines.size(); ++i) {
        // Mixed line ends, and text after the 64 characters (kept under 82) is ignored.
        text += lines[i] + (i % 2 ? " trailing" : "") + (i % 3 ? "\n" : "\r\n");
    }
    const std::string path = dir.File("mixed.qex");
    WriteAll(path, text);
    RecordingInteraction ui;
    auto reader = ArmourReader::OpenFile(path, ui);
    ASSERT_TRUE(reader->FindBegin());
    Bytes got(200);
    ASSERT_TRUE(reader->ReadBytes(got.data(), got.size()));
    EXPECT_EQ(got, data);
}

// Broken text: every failure shows one error box, stops, and later reads fail quietly.
TEST(ArmourReader, BrokenTextStopsWithOneErrorBox) {
    const Lines good = WriteLines(Sections{{RandomBytes(150, 2)}});  // 4 armour lines
    struct Case {
        const char* name;
        std::function<void(Lines&)> damage;
        size_t readable;  // bytes that still come out before the failure
        std::string message;
    };
    const std::vector<Case> cases = {
        {"text ends early", [](Lines& l) { l.resize(5); }, 96, "Unexpected end of file reached."},
        {"end line too soon", [](Lines& l) { l[5] = "End QEX"; }, 96,
         "Unexpected end of file reached."},
        {"short line", [](Lines& l) { l[4].resize(63); }, 48,
         "Line 5 of the ASCII QEX file is damaged."},
        {"character outside the alphabet", [](Lines& l) { l[6][10] = '/'; }, 144,
         "Line 7 of the ASCII QEX file is damaged."},
        {"high character", [](Lines& l) { l[3][0] = '\xC3'; }, 0,
         "Line 4 of the ASCII QEX file is damaged."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Lines text = good;
        c.damage(text);
        RecordingInteraction ui;
        auto reader = ArmourReader::FromLines(text, ui);
        ASSERT_TRUE(reader->FindBegin());
        Bytes got(150);
        EXPECT_FALSE(reader->ReadBytes(got.data(), got.size()));
        EXPECT_TRUE(reader->Failed());
        // After a failure, even a Seek back to the first data line is refused.
        ASSERT_TRUE(reader->Seek(ArmourPosition{4, 1, 0}) == false);
        Bytes again(1);
        EXPECT_FALSE(reader->ReadBytes(again.data(), 1));
        ASSERT_EQ(ui.messages.size(), 1u);
        EXPECT_EQ(ui.messages[0].box, Box::Error);
        EXPECT_EQ(ui.messages[0].text, c.message);

        // Reading just what is intact still works.
        RecordingInteraction quiet;
        // Damage is reported only when the reader reaches it, so a new reader that stops at the
        // intact bytes shows no box.
        auto partial = ArmourReader::FromLines(text, quiet);
        partial->FindBegin();
        Bytes some(c.readable);
        EXPECT_TRUE(partial->ReadBytes(some.data(), some.size()));
        EXPECT_TRUE(quiet.messages.empty());
    }
}

TEST(ArmourReader, FileEndingMidwayAndLongLines) {
    TempDir dir;
    const Lines lines = WriteLines(Sections{{RandomBytes(100, 3)}});
    std::string text = JoinCrLf(lines);
    const std::string cut = dir.File("cut.qex");
    WriteAll(cut, text.substr(0, text.find("\r\n", text.find("Begin")) + 2 + 66 + 30));
    RecordingInteraction ui;
    auto reader = ArmourReader::OpenFile(cut, ui);
    ASSERT_TRUE(reader->FindBegin());
    Bytes got(100);
    EXPECT_FALSE(reader->ReadBytes(got.data(), got.size()));
    EXPECT_EQ(ui.texts(), std::vector<std::string>{"Line 5 of the ASCII QEX file is damaged."});

    // A line longer than 82 characters is taken in parts; the tail part is a short line.
    const std::string longer = dir.File("long.qex");
    Lines widened = lines;
    widened[3] += std::string(30, 'x');
    WriteAll(longer, JoinCrLf(widened));
    RecordingInteraction ui2;
    auto reader2 = ArmourReader::OpenFile(longer, ui2);
    ASSERT_TRUE(reader2->FindBegin());
    EXPECT_FALSE(reader2->ReadBytes(got.data(), got.size()));
    EXPECT_EQ(ui2.texts(), std::vector<std::string>{"Line 5 of the ASCII QEX file is damaged."});

    RecordingInteraction ui3;
    // OpenFile returns an empty pointer when the file cannot be opened.
    EXPECT_FALSE(ArmourReader::OpenFile(dir.File("missing.qex"), ui3));
}

// Entries recorded by position, skipped by next-entry position and revisited by Seek.
TEST(ArmourReader, SkipsToEntriesAndSeeksBack) {
    TempDir dir;
    Lines lines;
    GeneralRandom random(3);
    ArmourWriter writer(lines, random);
    writer.WritePreamble("MESSAGE.QEX", 5);
    std::vector<Bytes> entries = {RandomBytes(500, 1), RandomBytes(10, 2), RandomBytes(3000, 3)};
    std::vector<uint32_t> next;
    for (const auto& e : entries) {
        writer.WriteBytes(e.data(), e.size());
        writer.CloseLine();
        // Stores the line just after the entry, counted from the Begin line. The 500-byte entry
        // takes 11 lines, so the first value is 4 + 11 - 3 = 12.
        next.push_back(writer.LineNumber() - writer.BeginLineNumber());
    }
    writer.WriteEndLine();
    const std::string path = dir.File("entries.qex");
    WriteAll(path, JoinCrLf(lines));

    RecordingInteraction ui1, ui2;
    auto fromLines = ArmourReader::FromLines(lines, ui1);
    auto fromFile = ArmourReader::OpenFile(path, ui2);
    for (auto* reader : {fromLines.get(), fromFile.get()}) {
        ASSERT_TRUE(reader->FindBegin());
        std::vector<ArmourPosition> starts;
        for (size_t i = 0; i < entries.size(); ++i) {
            // Records where the entry starts before any of its bytes are read, so Seek can return
            // to that exact spot later.
            starts.push_back(reader->Position());
            Bytes head(5);
            ASSERT_TRUE(reader->ReadBytes(head.data(), head.size()));
            EXPECT_TRUE(std::equal(head.begin(), head.end(), entries[i].begin()));
            if (i + 1 < entries.size()) {
                // Reading only 5 bytes leaves the rest of the entry unread; SkipToEntry jumps over
                // it to the next entry's line.
                ASSERT_TRUE(reader->SkipToEntry(next[i]));
            }
        }
        // Seeks in an order other than the writing order, including backward, and each entry reads
        // back whole.
        for (size_t i : {2u, 0u, 1u}) {
            ASSERT_TRUE(reader->Seek(starts[i]));
            Bytes all(entries[i].size());
            ASSERT_TRUE(reader->ReadBytes(all.data(), all.size()));
            EXPECT_EQ(all, entries[i]);
        }
        // A next-entry position behind the reader cannot be reached.
        ASSERT_TRUE(reader->Seek(starts[2]));
        EXPECT_FALSE(reader->SkipToEntry(next[0]));
    }
    // Each reader shows exactly one box over the whole run, the end-of-file text; the only false
    // result the test expects is the unreachable SkipToEntry.
    EXPECT_EQ(ui1.texts(), std::vector<std::string>{"Unexpected end of file reached."});
    EXPECT_EQ(ui2.texts(), std::vector<std::string>{"Unexpected end of file reached."});
}

}  // namespace
}  // namespace sarvel
