/*
 * Takes an exclusive flock on the file that a name currently shows, retrying every 20 milliseconds
 * until a deadline. When the name points at a different file after the lock is granted, it starts
 * over on the new one. The descriptor kept in fd_ holds the lock, and unlock releases it by
 * closing it.
 */
#include "platform/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

namespace sarvel {

LockResult FileLock::lock(const std::string& path, bool create, std::chrono::milliseconds wait) {
    // Any earlier lock is released first, so one FileLock holds at most one file.
    unlock();
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
        // O_NONBLOCK: a FIFO put in the file's place must not hang us here.
        int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC;
        if (create) flags = O_RDWR | O_CREAT | O_NONBLOCK | O_CLOEXEC;
        const int fd = ::open(path.c_str(), flags, 0666);
        if (fd < 0) return LockResult::Failed;
        struct stat held {};
        // Only regular files are locked; anything else fails with EINVAL.
        if (::fstat(fd, &held) != 0 || !S_ISREG(held.st_mode)) {
            ::close(fd);
            errno = EINVAL;
            return LockResult::Failed;
        }
        bool granted = false;
        for (;;) {
            if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
                granted = true;
                break;
            }
            // An error other than contention or an interrupted call ends the wait at once and
            // counts as Failed.
            if (errno != EWOULDBLOCK && errno != EINTR) break;
            if (std::chrono::steady_clock::now() >= deadline) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (!granted) {
            const int reason = errno;
            ::close(fd);
            errno = reason;
            // The errno of the last attempt decides the result: contention that lasts past the
            // deadline is Busy.
            return reason == EWOULDBLOCK || reason == EINTR ? LockResult::Busy : LockResult::Failed;
        }
        struct stat now {};
        // The same device and inode mean the locked file is still the one under the name.
        // Otherwise, or when stat fails, the loop reopens until the deadline.
        if (::stat(path.c_str(), &now) == 0 && now.st_dev == held.st_dev &&
            now.st_ino == held.st_ino) {
            fd_ = fd;
            return LockResult::Locked;
        }
        // The file was replaced while we waited: lock the one that is there now.
        ::close(fd);
        if (std::chrono::steady_clock::now() >= deadline) {
            errno = EWOULDBLOCK;
            return LockResult::Busy;
        }
    }
}

void FileLock::unlock() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

std::string LockBusyText(const std::string& name) {
    return name + " is in use by another program; try again later.";
}

}  // namespace sarvel
