/*
 * Opens a file for overwriting only when it is a regular file with its owner's write bit set. It
 * then offers positional writes, sync, truncation and restoring of mode and modification time. The
 * stat taken in finishOpen is kept in status_, and that saved value is what RestoreStamp and
 * RestoreMode put back; Refresh replaces it with the current state. The handle owns its
 * descriptor, and a move leaves the source at -1.
 */
#include "platform/wipe_io.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace sarvel {
namespace {

// O_NONBLOCK keeps a FIFO without a reader from blocking the open; O_NOFOLLOW refuses a
// final symbolic link.
constexpr int kOpenFlags = O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;

WipeOpenResult classifyByName(int dirFd, const char* name) {
    struct stat st {};
    // A name that is missing or cannot be examined gives CannotOpen before anything is opened.
    if (::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return WipeOpenResult::CannotOpen;
    if (S_ISLNK(st.st_mode)) return WipeOpenResult::SymbolicLink;
    if (!S_ISREG(st.st_mode)) return WipeOpenResult::NotRegular;
    return WipeOpenResult::Opened;
}

}  // namespace

WipeFileHandle::WipeFileHandle(WipeFileHandle&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), status_(other.status_) {}

WipeFileHandle& WipeFileHandle::operator=(WipeFileHandle&& other) noexcept {
    if (this != &other) {
        Close();
        fd_ = std::exchange(other.fd_, -1);
        // The status is copied; the source keeps its own copy, but its descriptor is now -1.
        status_ = other.status_;
    }
    return *this;
}

WipeOpenResult WipeFileHandle::Open(const std::string& path) {
    return OpenAt(AT_FDCWD, path.c_str());
}

WipeOpenResult WipeFileHandle::OpenAt(int dirFd, const char* name) {
    // Any descriptor already held is closed first, even when the new open then fails.
    Close();
    // Look first, so that a device or FIFO is not even opened.
    const WipeOpenResult byName = classifyByName(dirFd, name);
    if (byName != WipeOpenResult::Opened) return byName;
    // If a symbolic link has appeared at the name since the fstatat, O_NOFOLLOW makes this fail
    // with ELOOP.
    const int fd = ::openat(dirFd, name, kOpenFlags);
    if (fd < 0) {
        if (errno == ELOOP) return WipeOpenResult::SymbolicLink;
        // ENXIO is the non-blocking write-only open of a FIFO that has no reader; EISDIR is a
        // directory.
        if (errno == ENXIO || errno == EISDIR) return WipeOpenResult::NotRegular;
        return WipeOpenResult::CannotOpen;
    }
    return finishOpen(fd);
}

WipeOpenResult WipeFileHandle::finishOpen(int fd) {
    // The name may have been swapped since we looked: what counts is what we opened.
    if (::fstat(fd, &status_) != 0) {
        ::close(fd);
        return WipeOpenResult::CannotOpen;
    }
    if (!S_ISREG(status_.st_mode)) {
        ::close(fd);
        return WipeOpenResult::NotRegular;
    }
    // A file without its owner's write bit is read-only, even to root.
    if ((status_.st_mode & S_IWUSR) == 0) {
        ::close(fd);
        return WipeOpenResult::CannotOpen;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    // Non-blocking mode was needed only for the open, so it is cleared and writes block normally.
    // If the flags cannot be read, the mode is left as it is.
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    fd_ = fd;
    return WipeOpenResult::Opened;
}

size_t WipeFileHandle::WriteAt(uint64_t offset, const uint8_t* data, size_t length) {
    size_t done = 0;
    // After a short write the loop continues from where it stopped, and EINTR is retried.
    while (done < length) {
        const ssize_t n =
            ::pwrite(fd_, data + done, length - done, static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR) continue;
            break;
        }
        // A write that returns zero is treated as a full disk and ends the loop.
        if (n == 0) {
            errno = ENOSPC;
            break;
        }
        done += static_cast<size_t>(n);
    }
    // The result is the number of bytes written. Fewer than length means errno holds the reason.
    return done;
}

bool WipeFileHandle::Sync() {
    return ::fsync(fd_) == 0;
}

bool WipeFileHandle::Truncate(uint64_t length) {
    return ::ftruncate(fd_, static_cast<off_t>(length)) == 0;
}

bool WipeFileHandle::Refresh() {
    return fd_ >= 0 && ::fstat(fd_, &status_) == 0;
}

bool WipeFileHandle::RestoreStamp() {
    // UTIME_OMIT leaves the access time as it is. The modification time goes back to the value
    // from the open or the last Refresh.
    const struct timespec times[2] = {{0, UTIME_OMIT}, status_.st_mtim};
    return ::futimens(fd_, times) == 0;
}

bool WipeFileHandle::RestoreMode() {
    // 07777 keeps the permission, setuid, setgid and sticky bits and drops the file-type bits.
    return ::fchmod(fd_, status_.st_mode & 07777) == 0;
}

void WipeFileHandle::Close() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

}  // namespace sarvel
