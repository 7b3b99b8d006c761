#pragma once
// Where the container starts inside a self-extracting file: right after the extractor's own
// ELF image, whose end the ELF headers give (the section header table or the last segment,
// whichever lies further).

#include <cstdint>
#include <optional>

namespace sarvel::sfx {

// The end of the ELF image in the open file fd of fileSize bytes; nothing when the file is
// not an ELF file or its headers point outside it.
std::optional<uint64_t> ElfImageEnd(int fd, uint64_t fileSize);

// The offset of "QEXX" + a type byte from 3 to 12: exactly at imageEnd, or else the first one
// within the next 64 KiB (a stub padded by some packaging step). Nothing when none is found.
std::optional<uint64_t> FindContainer(int fd, uint64_t fileSize, uint64_t imageEnd);

}  // namespace sarvel::sfx
