#pragma once
// The Encrypt page's file list without widgets: sorted full paths (compared exactly), at
// most 1000, the running total of their sizes, the label text and which buttons are enabled.

#include <cstdint>
#include <string>
#include <vector>

#include "container/container_format.h"

namespace sarvel {

enum class FileListAdd { Added, ListFull };

class EncryptFileList {
  public:
    static constexpr size_t kLimit = kMaxEntries;

    // Adds a path with its size, keeping the list sorted. Refused once 1000 paths are held.
    FileListAdd add(const std::string& path, uint64_t size);
    // Adds a path, taking its size from the file system (0 when it cannot be read).
    FileListAdd add(const std::string& path);
    // Removes the entries at the given indexes (any order; out-of-range ignored).
    void remove(const std::vector<size_t>& indexes);
    void clear();

    const std::vector<std::string>& paths() const { return paths_; }
    size_t count() const { return paths_.size(); }
    uint64_t totalSize() const { return total_; }
    bool full() const { return paths_.size() >= kLimit; }
    // True when some path equals the one before it.
    bool hasDuplicates() const;
    // "N file(s), B bytes".
    std::string label() const;
    // Longest path, for the list's horizontal extent.
    size_t longestPath() const;

    struct ButtonState {
        bool add = false;
        bool remove = false;
        bool clear = false;
        bool encrypt = false;
        bool listEnabled = false;  // false: list and label shown grey
    };
    // Which buttons are enabled for a source (0 file list, 1 editor, 2 clipboard) and
    // whether entries are selected.
    ButtonState buttons(int source, bool anySelected) const;

  private:
    std::vector<std::string> paths_;
    std::vector<uint64_t> sizes_;
    uint64_t total_ = 0;
};

// "1000 file limit has been reached."
inline constexpr const char* kFileLimitMessage = "1000 file limit has been reached.";

}  // namespace sarvel
