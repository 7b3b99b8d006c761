/*
 * Tests cover the splitting of ASCII armour containers into numbered piece files, and reading
 * containers back through those pieces. Each fixture test gets a fresh temporary directory.
 * WriteContainer builds a container there with ArmourWriter and records its data-line count, which
 * later checks compare against. The tests cover the piece-count and size arithmetic, the naming
 * scheme, the framing of each piece, and entry reading and seeking across pieces. They also cover
 * a missing piece, a cancel partway through, and failures to open or create files.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "container/armour_reader.h"
#include "container/armour_writer.h"
#include "container/split_file.h"
#include "recording_interaction.h"

namespace sarvel {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;
using Lines = std::vector<std::string>;
using testing::RecordingInteraction;

// Keeps the low byte of each 32-bit Mersenne twister output, so one seed always gives the same
// bytes.
Bytes RandomBytes(size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    Bytes out(n);
    for (auto& b : out) b = static_cast<uint8_t>(rng());
    return out;
}

class SplitTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "split-XXXXXX").string();
        // mkdtemp replaces the X characters in place, which is why the pattern is passed as a
        // writable buffer.
        dir_ = ::mkdtemp(pattern.data());
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string File(const std::string& name) const { return (dir_ / name).string(); }

    // Writes an ASCII container whose entries are the given byte strings, one section
    // each, and returns the next-entry positions.
    std::vector<uint32_t> WriteContainer(const std::string& path,
                                         const std::vector<Bytes>& entries) {
        // Each entry is closed onto its own line, and next records that line's offset from the
        // begin line. These offsets are the next-entry positions that SkipToEntry later takes.
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
        EXPECT_GE(fd, 0);
        GeneralRandom random(5);
        ArmourWriter writer(fd, random);
        writer.WritePreamble(fs::path(path).filename().string(), 0x05);
        std::vector<uint32_t> next;
        for (const auto& e : entries) {
            writer.WriteBytes(e.data(), e.size());
            writer.CloseLine();
            next.push_back(writer.LineNumber() - writer.BeginLineNumber());
        }
        EXPECT_TRUE(writer.WriteEndLine());
        dataLines_ = writer.DataLineCount();
        ::close(fd);
        return next;
    }

    // A trailing CR is dropped from each line, so lines compare without the CR LF ending that the
    // raw byte counts check separately.
    static Lines ReadLines(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        Lines lines;
        std::string line;
        while (std::getline(in, line)) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            lines.push_back(line);
        }
        return lines;
    }

    size_t FilesInDir() const {
        return static_cast<size_t>(
            std::distance(fs::directory_iterator(dir_), fs::directory_iterator()));
    }

    fs::path dir_;
    uint32_t dataLines_ = 0;
};

TEST(SplitArithmetic, DialogFiguresAndPieceNames) {
    EXPECT_EQ(MaxSplitPieces(1), 1);
    EXPECT_EQ(MaxSplitPieces(5), 5);
    EXPECT_EQ(MaxSplitPieces(99), 99);
    // The piece count is capped at 99, which matches the two-digit .P01 to .P99 names.
    EXPECT_EQ(MaxSplitPieces(5000), 99);
    // The lines per piece are rounded up: 10 lines over 3 pieces gives 4, and 5 over 4 gives 2.
    EXPECT_EQ(SplitLinesPerPiece(10, 3), 4u);
    EXPECT_EQ(SplitLinesPerPiece(8, 2), 4u);
    EXPECT_EQ(SplitLinesPerPiece(5, 4), 2u);
    // 10 lines over 3 pieces gives 4 lines per piece, and 4 × 66 = 264. Likewise 100000 over 7
    // rounds up to 14286 lines of 66 bytes.
    EXPECT_EQ(SplitBytesPerFile(10, 3), 264u);
    EXPECT_EQ(SplitBytesPerFile(100000, 7), 14286u * 66);
    // Only the last extension is replaced by .Pnn with two digits. A name without an extension
    // gets one appended, and a dot inside a directory name is not treated as an extension.
    EXPECT_EQ(SplitPiecePath("/home/u/mail.qex", 1), "/home/u/mail.P01");
    EXPECT_EQ(SplitPiecePath("/home/u/notes", 12), "/home/u/notes.P12");
    EXPECT_EQ(SplitPiecePath("/home/u.v/notes", 99), "/home/u.v/notes.P99");
    EXPECT_EQ(SplitPiecePath("a.b.qex", 3), "a.b.P03");
}

TEST_F(SplitTest, LinesPerPieceAndFraming) {
    struct Case {
        uint32_t dataLines;
        int pieces;
        std::vector<uint32_t> perPiece;
    };
    // 5 lines over 4 pieces gives 2, 2, 1 and then 0, so the last piece gets no data lines.
    const Case cases[] = {{10, 3, {4, 4, 2}}, {8, 2, {4, 4}}, {5, 4, {2, 2, 1, 0}}, {2, 2, {1, 1}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.dataLines) + " lines in " + std::to_string(c.pieces));
        const std::string path = File("mail.qex");
        // Each 48 bytes makes one data line, so dataLines × 48 bytes gives exactly the wanted line
        // count, as the ASSERT below checks.
        WriteContainer(path, {RandomBytes(c.dataLines * 48, c.dataLines)});
        ASSERT_EQ(dataLines_, c.dataLines);
        EXPECT_EQ(CountArmourDataLines(path), c.dataLines);
        const Lines source = ReadLines(path);

        RecordingInteraction ui;
        ASSERT_TRUE(SplitArmourFile(path, c.pieces, ui, c.dataLines));
        char last[8];
        // "%02d" turns 3 into "03", the last extension the message names.
        std::snprintf(last, sizeof last, "%02d", c.pieces);
        EXPECT_EQ(ui.texts(), std::vector<std::string>{
                                  "mail.qex has been split into " + std::to_string(c.pieces) +
                                  " files\rwith extensions of .P01 through .P" + last});
        EXPECT_EQ(ui.messages[0].box, Box::Information);
        ASSERT_FALSE(ui.progressLog.empty());
        EXPECT_EQ(ui.progressLog[0].caption, "Splitting mail.qex");
        EXPECT_EQ(ui.progressLog.back().overall, 100);
        EXPECT_EQ(ui.pausedMilliseconds, 250);

        size_t copied = 3;
        for (int i = 1; i <= c.pieces; ++i) {
            // "P0" plus the number is right only because no case here has more than 9 pieces.
            const std::string name = "mail.P0" + std::to_string(i);
            const Lines piece = ReadLines(File(name));
            std::ifstream raw(File(name), std::ios::binary);
            const std::string bytes((std::istreambuf_iterator<char>(raw)),
                                    std::istreambuf_iterator<char>());
            // Every line ends in CR LF.
            EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\n'),
                      static_cast<long>(piece.size()));
            EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\r'),
                      static_cast<long>(piece.size()));
            // Each piece's data lines must continue the source exactly where the previous piece
            // stopped.
            const uint32_t n = c.perPiece[static_cast<size_t>(i - 1)];
            ASSERT_GE(piece.size(), 3u + n);
            EXPECT_EQ(piece[0], "Save this file as " + name);
            EXPECT_EQ(piece[1], "");
            // Only the first piece carries the longer begin line; later pieces get plain "Begin
            // QEX".
            EXPECT_EQ(piece[2], i == 1 ? "Begin QEXX05" : "Begin QEX");
            EXPECT_TRUE(std::equal(piece.begin() + 3, piece.begin() + 3 + n,
                                   source.begin() + static_cast<long>(copied)));
            copied += n;
            // Every piece that holds data ends with "End QEX", written or copied; a piece
            // left without data has its framing lines only.
            EXPECT_EQ(piece.size(), n == 0 ? 3u : 3u + n + 1);
            if (n > 0) {
                EXPECT_EQ(piece.back(), "End QEX");
            }
        }
        // All data lines were copied once, in order, with none dropped or repeated.
        EXPECT_EQ(copied, 3u + c.dataLines);
        EXPECT_TRUE(fs::exists(path));  // the unsplit file stays
        // The directory is emptied before the next case so the piece names do not collide.
        fs::remove_all(dir_);
        fs::create_directory(dir_);
    }
}

// Decrypting from the pieces reads the same bytes as from the unsplit file: entries are
// listed by skipping to their next-entry positions across pieces, then revisited by Seek.
TEST_F(SplitTest, EntriesReadAcrossPiecesAsFromTheUnsplitFile) {
    const std::vector<Bytes> entries = {RandomBytes(700, 1), RandomBytes(40, 2),
                                        RandomBytes(2500, 3), RandomBytes(100, 4)};
    const std::string path = File("Data.qex");
    const std::vector<uint32_t> next = WriteContainer(path, entries);
    // Splitting again over the same names overwrites the previous pieces. 11 pieces puts most
    // entries in pieces of their own.
    for (int pieces : {2, 3, 11}) {
        SCOPED_TRACE(pieces);
        RecordingInteraction splitUi;
        ASSERT_TRUE(SplitArmourFile(path, pieces, splitUi));  // counts the lines itself

        RecordingInteraction ui;
        auto reader = ArmourReader::OpenFile(File("Data.P01"), ui);
        ASSERT_TRUE(reader);
        EXPECT_TRUE(reader->IsSplit());
        ASSERT_EQ(reader->FindBegin(), std::optional<uint8_t>(0x05));
        std::vector<ArmourPosition> starts;
        for (size_t i = 0; i < entries.size(); ++i) {
            starts.push_back(reader->Position());
            Bytes head(8);
            // Only the first 8 bytes are read before skipping, so SkipToEntry must cross whatever
            // lines and pieces the rest of the entry fills.
            ASSERT_TRUE(reader->ReadBytes(head.data(), head.size()));
            ASSERT_TRUE(std::equal(head.begin(), head.end(), entries[i].begin()));
            if (i + 1 < entries.size()) {
                ASSERT_TRUE(reader->SkipToEntry(next[i]));
            }
        }
        EXPECT_GT(reader->PieceNumber(), 1);
        for (size_t i = 0; i < entries.size(); ++i) {
            // Seeking back to a stored position must reopen the piece it was taken in, including
            // an earlier one.
            ASSERT_TRUE(reader->Seek(starts[i]));
            EXPECT_EQ(reader->PieceNumber(), starts[i].piece);
            Bytes all(entries[i].size());
            ASSERT_TRUE(reader->ReadBytes(all.data(), all.size()));
            EXPECT_EQ(all, entries[i]);
        }
        EXPECT_TRUE(ui.messages.empty());
    }
}

TEST_F(SplitTest, MissingPieceStopsTheReader) {
    const std::string path = File("m.qex");
    // 9 data lines in 3 pieces gives 3 lines per piece, so a full read needs piece 2.
    WriteContainer(path, {RandomBytes(48 * 9, 1)});
    RecordingInteraction splitUi;
    ASSERT_TRUE(SplitArmourFile(path, 3, splitUi));
    fs::remove(File("m.P02"));
    RecordingInteraction ui;
    auto reader = ArmourReader::OpenFile(File("m.p01"), ui);
    ASSERT_FALSE(reader);  // names are case sensitive here: there is no "m.p01"
    reader = ArmourReader::OpenFile(File("m.P01"), ui);
    // Beginning succeeds from piece 1 alone; the missing piece is found only when the read reaches
    // it.
    ASSERT_TRUE(reader->FindBegin());
    Bytes all(48 * 9);
    EXPECT_FALSE(reader->ReadBytes(all.data(), all.size()));
    EXPECT_EQ(ui.texts(), std::vector<std::string>{"Error opening split file:\r" + File("m.P02")});
    EXPECT_EQ(ui.messages[0].box, Box::Error);
}

TEST_F(SplitTest, CancelKeepsFinishedPiecesAndNeverAHalfOne) {
    const std::string path = File("c.qex");
    WriteContainer(path, {RandomBytes(48 * 12, 1)});
    std::ofstream(File("c.P02")) << "older file\n";
    RecordingInteraction ui;
    // Piece 1 takes one update for its start and 4 for its lines; cancel inside piece 2.
    ui.cancelAfterProgressCalls = 7;
    EXPECT_FALSE(SplitArmourFile(path, 3, ui));
    EXPECT_EQ(ui.texts(), std::vector<std::string>{"Split function cancelled."});
    EXPECT_EQ(ui.progressEnds, 1);
    // Piece 1 is complete: 3 framing lines, 4 data lines and its end line.
    EXPECT_EQ(ReadLines(File("c.P01")).size(), 3u + 4 + 1);
    // The older c.P02 is left untouched, so the half-written piece 2 never replaced it.
    EXPECT_EQ(ReadLines(File("c.P02")), Lines{"older file"});
    EXPECT_FALSE(fs::exists(File("c.P03")));
    // The three files are c.qex, c.P01 and the older c.P02.
    EXPECT_EQ(FilesInDir(), 3u);  // no temporary file left behind
}

TEST_F(SplitTest, OpenAndCreateFailures) {
    RecordingInteraction ui;
    EXPECT_FALSE(SplitArmourFile(File("none.qex"), 2, ui));
    EXPECT_EQ(ui.texts(), std::vector<std::string>{"Error opening " + File("none.qex")});

    const std::string path = File("e.qex");
    WriteContainer(path, {RandomBytes(48 * 6, 1)});
    // The directory in the way makes creating piece 2 fail after piece 1 has been written.
    fs::create_directory(File("e.P02"));  // piece 2 cannot be put there
    RecordingInteraction ui2;
    EXPECT_FALSE(SplitArmourFile(path, 3, ui2));
    EXPECT_EQ(ui2.texts(), std::vector<std::string>{"Error creating " + File("e.P02")});
    EXPECT_EQ(ui2.messages[0].box, Box::Error);
    EXPECT_EQ(ui2.progressEnds, 1);
    EXPECT_TRUE(fs::exists(File("e.P01")));
    EXPECT_FALSE(fs::exists(File("e.P03")));
    // The three entries are e.qex, e.P01 and the e.P02 directory.
    EXPECT_EQ(FilesInDir(), 3u);

    // More pieces than lines is refused without touching anything.
    RecordingInteraction ui3;
    // The container has 6 data lines, so 7 pieces is more pieces than lines.
    EXPECT_FALSE(SplitArmourFile(path, 7, ui3));
    // A single piece is refused as well, and nothing is created.
    EXPECT_FALSE(SplitArmourFile(path, 1, ui3));
    EXPECT_EQ(FilesInDir(), 3u);
}

}  // namespace
}  // namespace sarvel
