#pragma once
// Writes a file as a whole: the content goes to a temporary file in the target's folder, is
// flushed, and is renamed over the target only when complete.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace sarvel {

class ReplaceFile {
public:
    explicit ReplaceFile(std::string target);
    ~ReplaceFile();  // discards the temporary file unless commit() succeeded
    ReplaceFile(const ReplaceFile&) = delete;
    ReplaceFile& operator=(const ReplaceFile&) = delete;

    bool ok() const { return file_ != nullptr && !failed_; }
    bool write(const void* data, size_t size);
    // Flushes, syncs and renames over the target.
    bool commit();

private:
    std::string target_;
    std::string temp_;
    FILE* file_ = nullptr;
    bool failed_ = false;
    bool committed_ = false;
};

}  // namespace sarvel
