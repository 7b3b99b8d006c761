/*
 * Finds where an ELF executable's own image ends and where a container starts after it.
 * ElfImageEnd reads the identification bytes, picks the 32- or 64-bit header layout and takes the
 * furthest end among the header, both header tables and every segment's file bytes. FindContainer
 * then looks for the magic at that end or in the window after it. Every read goes through readAt,
 * which fails on a short file rather than returning partial data.
 */
#include "sfx/self_image.h"

#include <elf.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace sarvel::sfx {
namespace {

// Bytes after the image end scanned for the magic when it is not exactly at the end.
constexpr uint64_t kSearchWindow = 64 * 1024;

bool readAt(int fd, uint64_t offset, void* out, size_t length) {
    auto* p = static_cast<char*>(out);
    while (length > 0) {
        ssize_t n = ::pread(fd, p, length, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) continue;
        // n == 0 means end of file: the requested range does not lie inside the file.
        if (n <= 0) return false;
        p += n;
        offset += static_cast<uint64_t>(n);
        length -= static_cast<size_t>(n);
    }
    return true;
}

// A table of count entries of size bytes at offset; its end, or nothing when it does not fit
// inside the file.
std::optional<uint64_t> tableEnd(uint64_t offset, uint64_t count, uint64_t size,
                                 uint64_t fileSize) {
    // An absent table (offset or count zero) yields end 0, which never wins the max below.
    if (offset == 0 || count == 0) return 0;
    // Divides instead of multiplying so count * size cannot overflow; with fileSize 1000, size 64
    // and count 16, 16 > 15 rejects the table.
    if (size == 0 || count > fileSize / size || offset > fileSize - count * size) {
        return std::nullopt;
    }
    return offset + count * size;
}

template <typename Ehdr, typename Phdr>
std::optional<uint64_t> imageEnd(int fd, uint64_t fileSize) {
    Ehdr header;
    if (!readAt(fd, 0, &header, sizeof header)) return std::nullopt;
    uint64_t end = sizeof header;
    const std::optional<uint64_t> sections =
        tableEnd(header.e_shoff, header.e_shnum, header.e_shentsize, fileSize);
    const std::optional<uint64_t> programs =
        tableEnd(header.e_phoff, header.e_phnum, header.e_phentsize, fileSize);
    // Program header entries smaller than Phdr are rejected, since each one is read below as a
    // full Phdr.
    if (!sections || !programs || header.e_phentsize < sizeof(Phdr)) return std::nullopt;
    end = std::max({end, *sections, *programs});
    for (uint64_t i = 0; i < header.e_phnum; ++i) {
        Phdr segment;
        if (!readAt(fd, header.e_phoff + i * header.e_phentsize, &segment, sizeof segment)) {
            return std::nullopt;
        }
        const uint64_t offset = segment.p_offset;
        const uint64_t length = segment.p_filesz;
        // Compared as length > fileSize - offset so offset + length cannot overflow.
        if (offset > fileSize || length > fileSize - offset) return std::nullopt;
        end = std::max(end, offset + length);
    }
    return end;
}

bool containerAt(int fd, uint64_t offset, uint64_t fileSize) {
    unsigned char start[5];
    if (offset > fileSize || fileSize - offset < sizeof start) return false;
    if (!readAt(fd, offset, start, sizeof start)) return false;
    return std::memcmp(start, "QEXX", 4) == 0 && start[4] >= 3 && start[4] <= 12;
}

}  // namespace

std::optional<uint64_t> ElfImageEnd(int fd, uint64_t fileSize) {
    unsigned char ident[EI_NIDENT];
    if (fileSize < sizeof ident || !readAt(fd, 0, ident, sizeof ident)) return std::nullopt;
    if (std::memcmp(ident, ELFMAG, SELFMAG) != 0) return std::nullopt;
    if (ident[EI_CLASS] == ELFCLASS64 && fileSize >= sizeof(Elf64_Ehdr)) {
        return imageEnd<Elf64_Ehdr, Elf64_Phdr>(fd, fileSize);
    }
    if (ident[EI_CLASS] == ELFCLASS32 && fileSize >= sizeof(Elf32_Ehdr)) {
        return imageEnd<Elf32_Ehdr, Elf32_Phdr>(fd, fileSize);
    }
    return std::nullopt;
}

std::optional<uint64_t> FindContainer(int fd, uint64_t fileSize, uint64_t imageEnd) {
    if (containerAt(fd, imageEnd, fileSize)) return imageEnd;
    if (imageEnd >= fileSize) return std::nullopt;
    const uint64_t window = std::min(kSearchWindow, fileSize - imageEnd);
    std::vector<unsigned char> bytes(window);
    if (!readAt(fd, imageEnd, bytes.data(), bytes.size())) return std::nullopt;
    for (size_t i = 0; i + 5 <= bytes.size(); ++i) {
        if (std::memcmp(&bytes[i], "QEXX", 4) == 0 && bytes[i + 4] >= 3 && bytes[i + 4] <= 12) {
            return imageEnd + i;
        }
    }
    return std::nullopt;
}

}  // namespace sarvel::sfx
