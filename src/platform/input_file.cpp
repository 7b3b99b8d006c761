/*
 * Opens input files without blocking, rejects anything that is not a regular file, and reads
 * descriptors whole under a size cap; ReadSmallFile chains the two.
 */
#include "platform/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace sarvel {

InputOpen OpenRegularInput(const std::string& path, int& fd) {
    // O_NONBLOCK keeps the open from waiting on a FIFO, and O_NOCTTY keeps a terminal from
    // becoming the controlling one.
    fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return InputOpen::CannotOpen;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        fd = -1;
        return InputOpen::CannotOpen;
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        fd = -1;
        errno = EINVAL;
        return InputOpen::NotRegular;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    // Later reads then behave as ordinary blocking reads; if F_GETFL fails, the flag stays set.
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return InputOpen::Opened;
}

std::optional<std::string> ReadAllLimited(int fd, size_t maxBytes) {
    std::string data;
    char buffer[8192];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        // An interrupted read is retried.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::nullopt;
        if (n == 0) return data;
        // The cap is checked before appending. With maxBytes 10000, reads of 8192 and 1808 bytes
        // succeed, while reads of 8192 and 1809 fail with EFBIG.
        if (data.size() + static_cast<size_t>(n) > maxBytes) {
            errno = EFBIG;
            return std::nullopt;
        }
        data.append(buffer, static_cast<size_t>(n));
    }
}

std::optional<std::string> ReadSmallFile(const std::string& path, size_t maxBytes) {
    int fd = -1;
    if (OpenRegularInput(path, fd) != InputOpen::Opened) return std::nullopt;
    std::optional<std::string> data = ReadAllLimited(fd, maxBytes);
    ::close(fd);
    return data;
}

}  // namespace sarvel
