#include "container/plaintext_reader.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>

#include "container/container_format.h"

namespace sarvel {

namespace {

// The text lines that count: trailing empty lines are dropped, but one line always stays.
size_t countedLines(const std::vector<std::string>& lines) {
    size_t n = lines.size();
    while (n > 1 && lines[n - 1].empty()) --n;
    return n == 0 ? 1 : n;
}

// Reads until length bytes are in or the file ends; -1 on a read error (errno tells why, and
// `filled` how many bytes came before it).
ptrdiff_t readFully(int fd, uint8_t* buffer, size_t length, size_t& filled) {
    filled = 0;
    while (filled < length) {
        ssize_t n = ::read(fd, buffer + filled, length - filled);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        if (n == 0) break;
        filled += static_cast<size_t>(n);
    }
    return static_cast<ptrdiff_t>(filled);
}

}  // namespace

FileReader::~FileReader() {
    ::close(fd_);
}

ptrdiff_t FileReader::next(uint8_t* buffer) {
    size_t filled = 0;
    return readFully(fd_, buffer, kChunkSize, filled);
}

static_assert(ReadAheadReader::kSlab % kChunkSize == 0, "slabs hold whole chunks");

ReadAheadReader::ReadAheadReader(int fd) : fd_(fd), pipe_(kSlab, kSlabs) {}

ReadAheadReader::~ReadAheadReader() {
    pipe_.stop();
    ::close(fd_);
}

// The reading thread: full slabs until the file ends or a read fails. A failed read publishes
// the whole chunks before it with the errno as the slab's note, and ends the stream.
void ReadAheadReader::readAhead(SlabPipe& pipe) {
    for (;;) {
        uint8_t* slab = pipe.fillable();
        if (!slab) return;
        size_t filled = 0;
        if (readFully(fd_, slab, kSlab, filled) < 0) {
            const int error = errno != 0 ? errno : EIO;
            pipe.publish(filled - filled % kChunkSize, error);
            pipe.finish();
            return;
        }
        pipe.publish(filled);
        if (filled < kSlab) {
            pipe.finish();
            return;
        }
    }
}

ptrdiff_t ReadAheadReader::next(uint8_t* buffer) {
    if (!started_) {
        started_ = true;
        inline_ = !pipe_.startWorker([this](SlabPipe& pipe) { readAhead(pipe); });
    }
    if (inline_) {
        size_t filled = 0;
        return readFully(fd_, buffer, kChunkSize, filled);
    }
    for (;;) {
        if (!holding_) {
            if (!pipe_.take(held_)) return 0;
            holding_ = true;
            offset_ = 0;
        }
        if (offset_ < held_.length) {
            const size_t n = std::min(kChunkSize, held_.length - offset_);
            std::memcpy(buffer, held_.data + offset_, n);
            offset_ += n;
            return static_cast<ptrdiff_t>(n);
        }
        if (held_.note != 0) {
            errno = held_.note;
            return -1;
        }
        pipe_.release();
        holding_ = false;
    }
}

TextReader::TextReader(const std::vector<std::string>& lines)
    : lines_(lines), count_(countedLines(lines)) {}

ptrdiff_t TextReader::next(uint8_t* buffer) {
    size_t filled = 0;
    while (filled < kChunkSize && line_ < count_) {
        std::string_view text =
            line_ < lines_.size() ? std::string_view(lines_[line_]) : std::string_view();
        size_t total = text.size() + 2;
        size_t take = std::min(kChunkSize - filled, total - offset_);
        for (size_t i = 0; i < take; ++i) {
            size_t at = offset_ + i;
            buffer[filled + i] = at < text.size() ? static_cast<uint8_t>(text[at])
                                                  : (at == text.size() ? '\r' : '\n');
        }
        filled += take;
        offset_ += take;
        if (offset_ == total) {
            ++line_;
            offset_ = 0;
        }
    }
    return static_cast<ptrdiff_t>(filled);
}

uint64_t TextPlaintextSize(const std::vector<std::string>& lines) {
    size_t n = countedLines(lines);
    uint64_t size = 0;
    for (size_t i = 0; i < n; ++i) size += (i < lines.size() ? lines[i].size() : 0) + 2;
    return size;
}

}  // namespace sarvel
