#pragma once
// The ASCII armour writer: carries a container's byte stream as lines of 64 printable
// characters, each line holding exactly 48 bytes. Two targets:
//   - a file: every line is 64 characters + CR LF (66 bytes); earlier lines can be rewritten
//     in place and the output can be cut back to a given line;
//   - a list of text lines (the editor and clipboard targets): each line is one entry.
//
// Text layout and line numbers (lines count from 1):
//   1  "Save this file as " + file name
//   2  empty
//   3  "Begin QEXX" + type byte as 2 upper-case hex digits
//   4… armour lines
//   last "End QEX"
//
// The byte stream is written in sections, and each section starts on a new line: the caller
// calls CloseLine() after each section (container header with key blocks, signature block,
// each entry header, each entry's data). CloseLine() fills the unused tail of the line with
// bytes from the general random generator.
//
// Rewrite: entry headers and the signature block are written once with placeholder fields and
// later written again. BeginRewrite(line) directs the writer at that earlier line; the caller
// writes the same number of bytes again and calls EndRewrite(), which closes the line and
// returns to the end. The rewritten section must occupy exactly the lines it first occupied.
//
// Output to a file is buffered in one fixed block of whole lines; a write failure is reported
// by the call that pushes the block out (WriteBytes, CloseLine, WriteEndLine, BeginRewrite,
// EndRewrite, TruncateFromLine or Flush). Once a write has failed every later call fails too.
// The caller must call Flush() (or WriteEndLine(), which flushes) before closing the file;
// output still pending when the writer is destroyed is dropped.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "container/armour_alphabet.h"
#include "crypto/random.h"

namespace sarvel {

class ArmourWriter {
  public:
    // Writes into an open file descriptor, opened for reading and writing, from its current
    // offset on (normally an empty temporary file). The writer does not own or close it.
    ArmourWriter(int fd, GeneralRandom& random);
    // Appends to (and rewrites within) a list of text lines. The list must outlive the writer.
    ArmourWriter(std::vector<std::string>& lines, GeneralRandom& random);
    ~ArmourWriter();

    ArmourWriter(const ArmourWriter&) = delete;
    ArmourWriter& operator=(const ArmourWriter&) = delete;

    // Lines 1 to 3: "Save this file as " + fileName, an empty line, "Begin QEXX" + the type
    // byte in 2 upper-case hex digits. Afterwards LineNumber() is 4 and BeginLineNumber() 3.
    bool WritePreamble(std::string_view fileName, uint8_t type);

    // Appends bytes to the current line, emitting every full line of 48 bytes.
    // Returns false on a write failure (or in rewrite mode when the write would go past the
    // lines written before).
    bool WriteBytes(const uint8_t* data, size_t count);

    // Fills the tail of a partial line with random bytes and emits it. An empty line buffer
    // emits nothing.
    bool CloseLine();

    // Closes a partial line and writes "End QEX". Flushes a file target.
    // In the line-list target the line number advances past the end line; in a file it does
    // not, so that LineNumber() - 4 stays the number of armour data lines.
    bool WriteEndLine();

    // Pushes buffered file output to the file. No-op for the line-list target.
    bool Flush();

    // The number of the next line to be written (1 before the preamble). Unaffected by
    // rewrite mode.
    uint32_t LineNumber() const { return lineNumber_; }
    // The Begin line's number (3 once the preamble is written, 0 before).
    uint32_t BeginLineNumber() const { return beginLine_; }
    // Number of armour data lines written so far (LineNumber() - 4; 0 before the preamble).
    uint32_t DataLineCount() const;

    // Directs the following writes at the armour line lineNumber (4 <= lineNumber <
    // LineNumber()). The current line buffer must be empty (the caller has closed the line).
    bool BeginRewrite(uint32_t lineNumber);
    // Closes the rewritten line and returns to the end of the output.
    bool EndRewrite();
    bool InRewrite() const { return rewriting_; }

    // Cuts the output back so that lineNumber (>= 4, <= LineNumber()) is the next line to be
    // written: the file is truncated at that line's byte position, or the lines from that
    // number on are deleted. Any partial line in the buffer is dropped.
    bool TruncateFromLine(uint32_t lineNumber);

    // True once any write has failed.
    bool Failed() const { return failed_; }

  private:
    bool EmitLine();
    bool PutText(std::string_view text);  // a framing line (preamble, end line)
    bool AppendFileBytes(const char* data, size_t count);
    bool FlushFile();
    uint64_t LineOffset(uint32_t lineNumber) const;

    int fd_ = -1;
    std::vector<std::string>* lines_ = nullptr;
    GeneralRandom& random_;

    std::array<uint8_t, kArmourLineBytes> lineBuffer_{};
    size_t lineFill_ = 0;

    uint32_t lineNumber_ = 1;
    uint32_t beginLine_ = 0;
    bool rewriting_ = false;
    uint32_t rewriteLine_ = 0;
    bool failed_ = false;

    // Line-list target: index of line 1 in the list.
    size_t lineBase_ = 0;

    // File target: where line 1 starts, where the first armour line starts, and a block of
    // whole lines waiting to be written at pendingOffset_.
    uint64_t startOffset_ = 0;
    uint64_t dataOffset_ = 0;
    uint64_t pendingOffset_ = 0;
    std::vector<char> pending_;
    size_t pendingSize_ = 0;
};

}  // namespace sarvel
