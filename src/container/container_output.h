#pragma once
// Where the encryption engine puts container bytes: straight into a binary file, or through
// the armour writer into an ASCII file or a list of text lines. Both support the same moves:
// remember a place, rewrite what was written there, cut back to it.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "container/armour_writer.h"
#include "crypto/random.h"
#include "platform/atomic_file.h"

namespace sarvel {

// A place in the output: the byte offset (binary) or the line number (armour). Armour
// places are taken at line boundaries (after closeLine).
struct OutputMark {
    uint64_t offset = 0;
    uint32_t line = 0;
};

class ContainerOutput {
  public:
    virtual ~ContainerOutput() = default;
    virtual bool write(const uint8_t* data, size_t length) = 0;
    // Ends a section: armour starts the next bytes on a new line. No-op for binary.
    virtual bool closeLine() = 0;
    virtual OutputMark mark() const = 0;
    // Writes bytes again at a mark (same length as the first time), closes the line and
    // returns to the end.
    virtual bool rewrite(const OutputMark& at, const uint8_t* data, size_t length) = 0;
    // Drops everything from the mark on.
    virtual bool cutBack(const OutputMark& at) = 0;
    // The next-entry position of an entry that ends here: the absolute byte offset, or the
    // line number minus the Begin line's number. False when it does not fit 32 bits.
    virtual bool nextEntryPosition(uint32_t& position) const = 0;
    // Finishes the text (the armour end line) and pushes out buffered bytes.
    virtual bool finish() = 0;
    virtual bool isArmour() const = 0;
};

// Binary bytes into an atomic file, from its current position on.
std::unique_ptr<ContainerOutput> MakeBinaryOutput(AtomicFile& file);
// Armour into an atomic file (fresh, empty) or into lines; writes the preamble.
std::unique_ptr<ContainerOutput> MakeArmourFileOutput(AtomicFile& file, GeneralRandom& random,
                                                      const std::string& saveName, uint8_t type,
                                                      bool& ok);
std::unique_ptr<ContainerOutput> MakeArmourLinesOutput(std::vector<std::string>& lines,
                                                       GeneralRandom& random,
                                                       const std::string& saveName, uint8_t type);
// Armour data lines written (for the split question); 0 for binary output.
uint32_t ArmourDataLines(const ContainerOutput& output);

}  // namespace sarvel
