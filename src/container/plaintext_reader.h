#pragma once
// The plaintext of one entry as the encryption reads it: a file, or the text of the editor or
// the clipboard as one stream of its lines, each followed by CR LF.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace sarvel {

// Hands out a plaintext as 8192-byte chunks: every chunk is full except the last.
class PlaintextReader {
  public:
    virtual ~PlaintextReader() = default;
    // Returns the count placed in buffer (0 = end); -1 on a read error (errno tells why).
    virtual ptrdiff_t next(uint8_t* buffer) = 0;
};

// Reads an open file descriptor, which it closes.
class FileReader : public PlaintextReader {
  public:
    explicit FileReader(int fd) : fd_(fd) {}
    ~FileReader() override;
    FileReader(const FileReader&) = delete;
    FileReader& operator=(const FileReader&) = delete;
    ptrdiff_t next(uint8_t* buffer) override;

  private:
    int fd_;
};

class TextReader : public PlaintextReader {
  public:
    explicit TextReader(const std::vector<std::string>& lines);
    ptrdiff_t next(uint8_t* buffer) override;

  private:
    const std::vector<std::string>& lines_;
    size_t count_;
    size_t line_ = 0;
    size_t offset_ = 0;
};

// The size of the text as TextReader hands it out: trailing empty lines are dropped, but one
// line always stays, and each line counts with its CR LF.
uint64_t TextPlaintextSize(const std::vector<std::string>& lines);

}  // namespace sarvel
