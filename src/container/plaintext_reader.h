#pragma once
// The plaintext of one entry as the encryption reads it: a file, or the text of the editor or
// the clipboard as one stream of its lines, each followed by CR LF.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/slab_pipe.h"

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

// Reads an open file descriptor, which it closes, ahead of its caller on a thread of its own
// (at most kSlabs slabs of kSlab bytes), handing out the same chunks as FileReader. A read
// error reaches the caller after the whole chunks read before it, as with FileReader.
class ReadAheadReader : public PlaintextReader {
  public:
    static constexpr size_t kSlab = 32 * 8192;
    static constexpr size_t kSlabs = 4;

    explicit ReadAheadReader(int fd);
    ~ReadAheadReader() override;
    ReadAheadReader(const ReadAheadReader&) = delete;
    ReadAheadReader& operator=(const ReadAheadReader&) = delete;
    ptrdiff_t next(uint8_t* buffer) override;

  private:
    void readAhead(SlabPipe& pipe);

    int fd_;
    bool started_ = false;
    bool inline_ = false;  // no thread: each chunk is read when asked for
    bool holding_ = false;
    SlabPipe::Slab held_;
    size_t offset_ = 0;  // bytes of the held slab already handed out
    SlabPipe pipe_;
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
