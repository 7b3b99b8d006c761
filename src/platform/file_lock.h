#pragma once
// An exclusive lock (flock) held for the whole of a read-modify-write of a file that is
// replaced by rename, such as a key ring or the profile. Because every writer puts a new file
// in place, the lock is taken on the file the name shows and checked again after it is
// granted: a waiter that got the lock on a file that was replaced meanwhile starts over on the
// new one. A second writer waits a bounded time, then gives up with LockResult::Busy.

#include <chrono>
#include <string>

namespace sarvel {

enum class LockResult { Locked, Busy, Failed };

inline constexpr std::chrono::milliseconds kLockWait{5000};

class FileLock {
  public:
    FileLock() = default;
    ~FileLock() { unlock(); }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // Locks the file at path (a symbolic link is followed). When create is true a missing
    // file is created empty first; otherwise a missing file is Failed with errno ENOENT.
    LockResult lock(const std::string& path, bool create,
                    std::chrono::milliseconds wait = kLockWait);
    void unlock();
    bool locked() const { return fd_ >= 0; }

  private:
    int fd_ = -1;
};

// "NAME is in use by another program; try again later."
std::string LockBusyText(const std::string& name);

}  // namespace sarvel
