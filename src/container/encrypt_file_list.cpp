/*
 * Keeps the Encrypt page's paths sorted, with a size vector in step with them and a running byte
 * total, so each add or removal changes all three at the same index. The duplicate check depends
 * on that order putting equal paths next to each other. The label, the longest path and the button
 * states are all worked out from this state when asked for.
 */
#include "container/encrypt_file_list.h"

#include <algorithm>

#include "platform/file_paths.h"

namespace sarvel {

FileListAdd EncryptFileList::add(const std::string& path, uint64_t size) {
    // A full list refuses the add before anything changes, so paths_, sizes_ and total_ stay in
    // step.
    if (full()) return FileListAdd::ListFull;
    // Sorted by exact byte comparison; equal paths stay side by side so that the duplicate
    // check before a run finds them.
    auto at = std::upper_bound(paths_.begin(), paths_.end(), path);
    // The index is taken before the insert invalidates the iterator, then used to put the size at
    // the same position in sizes_.
    auto index = at - paths_.begin();
    paths_.insert(at, path);
    sizes_.insert(sizes_.begin() + index, size);
    total_ += size;
    return FileListAdd::Added;
}

FileListAdd EncryptFileList::add(const std::string& path) {
    std::optional<FileFacts> facts = StatFile(path);
    // An unreadable file is still listed, with size 0, so it adds nothing to the total.
    return add(path, facts ? facts->size : 0);
}

void EncryptFileList::remove(const std::vector<size_t>& indexes) {
    // Sorting and dropping repeats means each index is erased only once; erasing from the highest
    // down keeps the lower indexes on their entries. For example {3,1,3} becomes {1,3}, and entry
    // 3 goes before entry 1.
    std::vector<size_t> sorted(indexes);
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    for (auto it = sorted.rbegin(); it != sorted.rend(); ++it) {
        if (*it >= paths_.size()) continue;
        total_ -= sizes_[*it];
        paths_.erase(paths_.begin() + static_cast<std::ptrdiff_t>(*it));
        sizes_.erase(sizes_.begin() + static_cast<std::ptrdiff_t>(*it));
    }
}

void EncryptFileList::clear() {
    paths_.clear();
    sizes_.clear();
    total_ = 0;
}

bool EncryptFileList::hasDuplicates() const {
    // Comparing neighbours is enough because add keeps equal paths together.
    return std::adjacent_find(paths_.begin(), paths_.end()) != paths_.end();
}

std::string EncryptFileList::label() const {
    // For example, one path of 500 bytes gives "1 file, 500 bytes", and an empty list gives "0
    // files, 0 bytes".
    return std::to_string(count()) + " file" + (count() == 1 ? "" : "s") + ", " +
           std::to_string(total_) + " bytes";
}

size_t EncryptFileList::longestPath() const {
    size_t longest = 0;
    for (const auto& p : paths_) longest = std::max(longest, p.size());
    return longest;
}

EncryptFileList::ButtonState EncryptFileList::buttons(int source, bool anySelected) const {
    ButtonState state;
    // Any source other than the file list enables only Encrypt; the list stays grey and the other
    // buttons stay off.
    if (source != 0) {
        state.encrypt = true;
        return state;
    }
    state.listEnabled = true;
    state.add = true;
    state.clear = !paths_.empty();
    state.encrypt = !paths_.empty();
    state.remove = anySelected && !paths_.empty();
    return state;
}

}  // namespace sarvel
