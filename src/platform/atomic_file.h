#pragma once
// Output that replaces its target only when complete: the bytes go to a temporary file in
// the target's folder, which is renamed over the target by commit(). Until then, and after
// a failure, a cancel or a crash, the target keeps whatever it held before.

#include <cstddef>
#include <cstdint>
#include <string>

namespace sarvel {

class AtomicFile {
  public:
    AtomicFile() = default;
    ~AtomicFile();  // discards an uncommitted temporary file
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Creates the temporary file beside target. False when the folder is not writable.
    bool open(const std::string& target);
    bool isOpen() const { return fd_ >= 0; }
    const std::string& target() const { return target_; }
    // The temporary file's descriptor, for writers that work on a descriptor (-1 when closed).
    int fd() const { return fd_; }

    // Writes all bytes at the current position; false on a short write.
    bool write(const void* data, size_t length);
    uint64_t position() const { return position_; }
    bool seek(uint64_t offset);
    uint64_t size() const;
    // Cuts the file to length and moves the position there.
    bool truncate(uint64_t length);
    // Sets the modification time that the file will carry (seconds since the epoch).
    bool setModificationTime(int64_t seconds);

    // Flushes, gives the file the usual permissions (0666 less the umask; an existing
    // target's mode is kept) and renames it over the target.
    bool commit();
    // Removes the temporary file; the target is untouched.
    void discard();

  private:
    int fd_ = -1;
    std::string target_;
    std::string temp_;
    uint64_t position_ = 0;
};

}  // namespace sarvel
