/*
 * Moves bytes between a file and a standard stream for pipe use. Both directions go through
 * copyDescriptor(), which reads 8 KiB at a time until end of input, retries reads broken by a
 * signal, and stops at the first read or write error. Each caller keeps the errno of the failing
 * step across the final close.
 */
#include "cli/scratch_folder.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "cli/command_support.h"

namespace sarvel::cli {

namespace {

bool copyDescriptor(int from, int to) {
    char buffer[8192];
    for (;;) {
        const ssize_t n = ::read(from, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        if (!writeAllTo(to, buffer, static_cast<size_t>(n))) return false;
    }
}

}  // namespace

bool CopyFileToStandardOutput(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = copyDescriptor(fd, STDOUT_FILENO);
    const int saved = errno;
    ::close(fd);
    errno = saved;
    return ok;
}

bool SaveStandardInput(const std::string& path) {
    // O_EXCL makes this fail when the path already exists, and mode 0600 leaves the file readable
    // by its owner only.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    bool ok = copyDescriptor(STDIN_FILENO, fd);
    int saved = errno;
    // A close error counts only when the copy itself succeeded, so the first failure's errno is
    // the one reported.
    if (::close(fd) != 0 && ok) {
        ok = false;
        saved = errno;
    }
    errno = saved;
    return ok;
}

}  // namespace sarvel::cli
