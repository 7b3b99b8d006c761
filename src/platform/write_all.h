#pragma once
// The one loop that writes a whole buffer to a descriptor: short writes are continued and an
// interrupted call is retried, so a caller only ever sees "all written" or a failure with
// errno telling why (ENOSPC, EFBIG, EIO, ...).

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace sarvel {

// Writes at the descriptor's current offset.
bool WriteAll(int fd, const void* data, size_t length);
inline bool WriteAll(int fd, std::string_view text) {
    return WriteAll(fd, text.data(), text.size());
}
// Writes at offset without moving the descriptor's offset.
bool WriteAllAt(int fd, const void* data, size_t length, uint64_t offset);

}  // namespace sarvel
