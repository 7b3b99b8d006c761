#include "container/plaintext_reader.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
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

}  // namespace

FileReader::~FileReader() {
    ::close(fd_);
}

ptrdiff_t FileReader::next(uint8_t* buffer) {
    size_t filled = 0;
    while (filled < kChunkSize) {
        ssize_t n = ::read(fd_, buffer + filled, kChunkSize - filled);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        if (n == 0) break;
        filled += static_cast<size_t>(n);
    }
    return static_cast<ptrdiff_t>(filled);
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
