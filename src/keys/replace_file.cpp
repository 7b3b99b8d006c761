/*
 * Replaces a file only on success. The constructor creates a uniquely named temporary file next to
 * the target with mkstemp, writes go there, and commit renames it over the target; the destructor
 * deletes it unless commit succeeded.
 */
#include "keys/replace_file.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

namespace sarvel {

ReplaceFile::ReplaceFile(std::string target) : target_(std::move(target)) {
    std::string pattern = target_ + ".XXXXXX";
    int fd = mkstemp(pattern.data());
    if (fd < 0) return;
    // Keep the permissions of the file being replaced, else the usual ones for a new file.
    struct stat old {};
    if (stat(target_.c_str(), &old) == 0) fchmod(fd, old.st_mode & 07777);
    else fchmod(fd, 0644);
    temp_ = pattern;
    file_ = fdopen(fd, "wb");
    if (file_ == nullptr) {
        close(fd);
        unlink(temp_.c_str());
        temp_.clear();
    }
}

ReplaceFile::~ReplaceFile() {
    if (file_ != nullptr) std::fclose(file_);
    if (!committed_ && !temp_.empty()) unlink(temp_.c_str());
}

bool ReplaceFile::write(const void* data, size_t size) {
    if (!ok()) return false;
    // failed_ is sticky: after one short write, every later write and commit returns false.
    if (size != 0 && std::fwrite(data, 1, size, file_) != size) failed_ = true;
    return !failed_;
}

bool ReplaceFile::commit() {
    if (!ok()) return false;
    bool good = std::fflush(file_) == 0 && fsync(fileno(file_)) == 0;
    good = std::fclose(file_) == 0 && good;
    // file_ is cleared even on failure so the destructor never closes it a second time, and ok()
    // is false from then on, so commit cannot run again.
    file_ = nullptr;
    if (!good || std::rename(temp_.c_str(), target_.c_str()) != 0) {
        failed_ = true;
        return false;
    }
    committed_ = true;
    return true;
}

}  // namespace sarvel
