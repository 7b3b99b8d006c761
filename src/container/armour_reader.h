#pragma once
// The ASCII armour reader: finds the "Begin QEXX" line of an armoured container and turns the
// armour lines after it back into the container's byte stream. Two sources:
//   - a file, read through one fixed buffer. When the opened name ends in ".P01" (compared
//     upper-cased) the file is the first piece of a split container: a line "End QEX" met
//     while reading switches to the next piece (".P02", ...), and line numbers run on across
//     the pieces as if they were one text without their framing lines;
//   - a list of text lines (the editor and clipboard sources).
//
// Line numbers count from 1 at the first line of the text; LineNumber() is the number of the
// next line to be read. An entry header's next-entry position is a line number minus the
// Begin line's number.
//
// Errors are shown through the Interaction port as error boxes and stop the operation:
//   "Unexpected end of file reached."       the text ended while bytes were still needed
//   "Error opening split file:\r" + name    the next piece could not be opened
//   "Line " + n + " of the ASCII QEX file is damaged."
//                                           an armour line shorter than 64 characters or
//                                           holding a character outside the armour alphabet
// After an error Failed() is true and every later read fails without another message; the
// caller treats it as a cancel.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "container/armour_alphabet.h"
#include "platform/interaction.h"

namespace sarvel {

// Where a read can resume: the line number (of the next line to be read), the piece number
// (1 for unsplit text) and, for files, the byte offset of that line within its piece.
struct ArmourPosition {
    uint32_t line = 1;
    int piece = 1;
    uint64_t offset = 0;
};

class ArmourReader {
  public:
    // Opens a file read-only. Returns nullptr when it cannot be opened (the caller reports
    // "Error opening " + name).
    static std::unique_ptr<ArmourReader> OpenFile(const std::string& path, Interaction& ui);
    // Reads from a list of text lines, which must outlive the reader. A trailing CR on a line
    // is ignored.
    static std::unique_ptr<ArmourReader> FromLines(const std::vector<std::string>& lines,
                                                   Interaction& ui);
    ~ArmourReader();

    ArmourReader(const ArmourReader&) = delete;
    ArmourReader& operator=(const ArmourReader&) = delete;

    // Starts at line 1 (for a file: the first piece, first byte) and looks through the first
    // 100 lines for one whose first 10 characters are "Begin QEXX" followed by 2 hex digits.
    // Returns the type byte, or nothing when there is no such line (no message is shown; the
    // caller reports an invalid container). Lines before the Begin line are ignored.
    std::optional<uint8_t> FindBegin();

    // Reads count bytes of the stream into dest. Returns false after an error.
    bool ReadBytes(uint8_t* dest, size_t count);

    // Drops the rest of the current armour line, so the next read starts on a new line.
    // Called after each section of the stream.
    void ResetLineBuffer();

    // Reads and drops lines until LineNumber() - BeginLineNumber() equals the next-entry
    // position, switching pieces at "End QEX". Resets the line buffer. Returns false after
    // an error; a position behind the current line is an unexpected end of the text.
    bool SkipToEntry(uint32_t nextEntryPosition);
    // Whether the next line is the closing "End QEX" line (it is consumed).
    bool NextLineEnds();

    // The position of the next line to be read. Meaningful at a section boundary (after
    // ResetLineBuffer), which is where entries start.
    ArmourPosition Position() const;
    // Returns to a position taken with Position(), reopening the recorded piece when it is
    // not the current one. Resets the line buffer. Returns false after an error.
    bool Seek(const ArmourPosition& position);

    uint32_t LineNumber() const { return lineNumber_; }
    uint32_t BeginLineNumber() const { return beginLine_; }
    bool IsSplit() const { return split_; }
    int PieceNumber() const { return piece_; }
    // The name of the current piece (for unsplit files the opened name; empty for lines).
    const std::string& PieceName() const { return name_; }
    bool Failed() const { return failed_; }

    // Longest line taken from the text; a longer file line is taken in parts of this size.
    static constexpr size_t kMaxLine = 82;

  private:
    ArmourReader(Interaction& ui, const std::vector<std::string>* lines);
    struct Source;

    bool ReadLine();  // next line into line_, advancing the line number
    bool ReadFileLine();
    bool NextArmourLine();  // ReadLine with the split switch at "End QEX"
    bool SwitchPiece();
    bool OpenPiece(int piece);
    bool DecodeLine();
    bool Fail(const std::string& message);

    Interaction& ui_;
    const std::vector<std::string>* lines_ = nullptr;
    std::unique_ptr<Source> file_;

    std::string name_;
    std::string firstName_;
    bool split_ = false;
    int piece_ = 1;

    char line_[kMaxLine + 1] = {};
    size_t lineLength_ = 0;
    uint8_t decoded_[kArmourLineBytes] = {};
    size_t decodedPos_ = kArmourLineBytes;

    uint32_t lineNumber_ = 1;
    uint32_t beginLine_ = 0;
    bool failed_ = false;
};

}  // namespace sarvel
