#pragma once
// The file side of wiping: a regular file opened for overwriting in place. Only regular
// files are ever opened; a symbolic link is never followed and a device, FIFO or socket is
// refused before a byte is written.

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace sarvel {

enum class WipeOpenResult {
    Opened,
    CannotOpen,    // missing, no permission, or read-only (no owner write bit)
    SymbolicLink,  // the name is a symbolic link
    NotRegular,    // a directory, device, FIFO or socket
};

class WipeFileHandle {
  public:
    WipeFileHandle() = default;
    WipeFileHandle(const WipeFileHandle&) = delete;
    WipeFileHandle& operator=(const WipeFileHandle&) = delete;
    WipeFileHandle(WipeFileHandle&& other) noexcept;
    WipeFileHandle& operator=(WipeFileHandle&& other) noexcept;
    ~WipeFileHandle() { Close(); }

    // Opens path for writing without truncating it.
    WipeOpenResult Open(const std::string& path);
    // The same for name inside the open directory dirFd.
    WipeOpenResult OpenAt(int dirFd, const char* name);

    bool IsOpen() const { return fd_ >= 0; }
    int Fd() const { return fd_; }
    // As found when the file was opened.
    const struct stat& Status() const { return status_; }
    uint64_t Size() const { return static_cast<uint64_t>(status_.st_size); }

    // Writes length bytes at offset; returns how many were written (fewer on failure, with
    // errno telling why).
    size_t WriteAt(uint64_t offset, const uint8_t* data, size_t length);
    // Takes size, time and mode again (after a lease made them stable).
    bool Refresh();
    bool Sync();
    bool Truncate(uint64_t length);
    // Puts back the modification time and the mode bits found at Open.
    bool RestoreStamp();
    bool RestoreMode();
    void Close();

  private:
    WipeOpenResult finishOpen(int fd);
    int fd_ = -1;
    struct stat status_ {};
};

}  // namespace sarvel
