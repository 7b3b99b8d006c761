#pragma once
// Splitting an ASCII container file into numbered pieces for mail delivery (extensions .P01
// to .P99). Each piece starts with its own framing lines:
//   "Save this file as " + the piece's file name, an empty line, and "Begin QEX" — followed,
//   in piece 1 only, by "X" and the 2 type digits, so piece 1 begins like the unsplit file.
// Then come up to ceil(D / n) armour lines of the source, and "End QEX" unless the copy took
// in the source's own end line. A late piece may be left with no armour lines; it is written
// with its framing lines only and readers never open it. The unsplit file stays.

#include <cstdint>
#include <string>

#include "platform/interaction.h"
#include "platform/run_end.h"

namespace sarvel {

constexpr int kMaxSplitPieces = 99;

// The largest number of pieces the split dialog offers for dataLines armour lines:
// min(99, dataLines). Fewer than 2 means the file cannot be split.
int MaxSplitPieces(uint32_t dataLines);

// Armour lines per piece: ceil(dataLines / pieces).
uint32_t SplitLinesPerPiece(uint32_t dataLines, int pieces);

// "Bytes per file" of the split dialog: ceil(dataLines / pieces) x 66.
uint64_t SplitBytesPerFile(uint32_t dataLines, int pieces);

// The path of piece number piece: the path up to its last "." (the whole path when the file
// name has none) + ".P" + the number in 2 digits.
std::string SplitPiecePath(const std::string& path, int piece);

// Counts the armour data lines of an ASCII container file: the lines after the first 3 up to
// the "End QEX" line. Returns -1 when the file cannot be opened.
int64_t CountArmourDataLines(const std::string& path);

// Splits the ASCII container at path into pieces files (2 <= pieces <= MaxSplitPieces(D),
// where D is the number of armour data lines; dataLines is D as the writer counted it, or
// pass a negative value to count it from the file). Shows the Gauge progress window with the
// caption "Splitting " + file name and reports through ui:
//   "Error opening " + path                       (error) the source cannot be opened
//   "Error creating " + piece path                (error) a piece cannot be created
//   name + " has been split into " + n + " files\rwith extensions of .P01 through .P" + nn
//                                                 (information) on success
//   "Split function cancelled."                   (information) on cancel
// Each piece is written to a temporary file beside it and renamed over the piece path when
// complete, so a failure or cancel never leaves a half-written piece nor destroys an existing
// file of that name; pieces completed before stay. Returns true when all pieces were written.
// status, when given, receives how the split ended: for a file that could not be read or
// written, which one and the system's reason.
bool SplitArmourFile(const std::string& path, int pieces, Interaction& ui, int64_t dataLines = -1,
                     RunStatus* status = nullptr);

}  // namespace sarvel
