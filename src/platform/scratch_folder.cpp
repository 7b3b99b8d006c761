/*
 * Makes a private temporary folder and removes it again. create first sweeps the base folder for
 * leftover folders of the same name pattern. It then makes a new folder with mkdtemp and keeps an
 * exclusive flock on a descriptor to it for the object's life. The destructor empties and removes
 * the folder through that descriptor. The sweep deletes only folders it can lock, so the held lock
 * is what marks a folder as in use.
 */
#include "platform/scratch_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string_view>
#include <vector>

namespace sarvel {
namespace {

constexpr std::string_view kPrefix = "sarvel-";
constexpr size_t kRandomLength = 6;  // as mkdtemp makes them

// Accepts the prefix followed by exactly six ASCII letters or digits, e.g. "sarvel-a1B2c3". Every
// other name in the base folder is left alone.
bool IsScratchName(std::string_view name) {
    if (name.size() != kPrefix.size() + kRandomLength || name.substr(0, kPrefix.size()) != kPrefix)
        return false;
    for (char c : name.substr(kPrefix.size())) {
        const bool alnum =
            (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!alnum) return false;
    }
    return true;
}

std::string BaseFolder() {
    const char* base = std::getenv("TMPDIR");
    // An empty or relative TMPDIR falls back to /tmp. The destructor calls this again to find the
    // parent.
    return base != nullptr && *base == '/' ? base : "/tmp";
}

// Removes the regular files in an open folder, then the folder itself.
void RemoveFolder(int parentFd, const std::string& name, int folderFd) {
    // The listing works on a duplicate, because closedir closes the descriptor it wraps; folderFd
    // stays open for unlinkat and keeps the lock.
    const int listFd = ::dup(folderFd);
    DIR* dir = listFd >= 0 ? ::fdopendir(listFd) : nullptr;
    if (dir == nullptr) {
        if (listFd >= 0) ::close(listFd);
        return;
    }
    // All names are gathered first and unlinked afterwards, so the folder is not changed while it
    // is read.
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view n = entry->d_name;
        if (n != "." && n != "..") names.emplace_back(n);
    }
    ::closedir(dir);
    // Flag 0 removes only non-directories, and failures are ignored. A subfolder or an undeletable
    // file makes the final AT_REMOVEDIR fail, and the folder then stays.
    for (const std::string& n : names) ::unlinkat(folderFd, n.c_str(), 0);
    ::unlinkat(parentFd, name.c_str(), AT_REMOVEDIR);
}

void RemoveLeftoverFolders(const std::string& base) {
    const int baseFd = ::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (baseFd < 0) return;
    const int listFd = ::dup(baseFd);
    DIR* dir = listFd >= 0 ? ::fdopendir(listFd) : nullptr;
    std::vector<std::string> candidates;
    while (dir != nullptr) {
        const dirent* entry = ::readdir(dir);
        if (entry == nullptr) break;
        if (IsScratchName(entry->d_name)) candidates.emplace_back(entry->d_name);
    }
    if (dir != nullptr) ::closedir(dir);
    for (const std::string& name : candidates) {
        // O_NOFOLLOW refuses a symbolic link named like ours, and O_DIRECTORY refuses anything
        // that is not a folder.
        const int fd =
            ::openat(baseFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat st {};
        // Only folders owned by the effective user go. A running instance still holds its flock,
        // so LOCK_NB fails and its folder is skipped.
        if (::fstat(fd, &st) == 0 && st.st_uid == ::geteuid() &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            RemoveFolder(baseFd, name, fd);
        ::close(fd);
    }
    ::close(baseFd);
}

}  // namespace

bool ScratchFolder::create() {
    const std::string base = BaseFolder();
    // The sweep runs before this object's folder exists, so it can never be one of the candidates.
    RemoveLeftoverFolders(base);
    std::string pattern = base + "/" + std::string(kPrefix) + "XXXXXX";
    // mkdtemp replaces the XXXXXX in place and creates the folder with mode 0700; on failure,
    // errno is left for the caller.
    if (::mkdtemp(pattern.data()) == nullptr) return false;
    lockFd_ = ::open(pattern.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    // If the folder cannot be opened or locked, it is removed again, so no unlocked folder of ours
    // is left behind.
    if (lockFd_ < 0 || ::flock(lockFd_, LOCK_EX | LOCK_NB) != 0) {
        if (lockFd_ >= 0) ::close(lockFd_);
        lockFd_ = -1;
        ::rmdir(pattern.c_str());
        return false;
    }
    // path_ is set only on success. The destructor tests lockFd_, so a failed create leaves
    // nothing for it to do.
    path_ = pattern;
    return true;
}

ScratchFolder::~ScratchFolder() {
    if (lockFd_ < 0) return;
    const int baseFd = ::open(BaseFolder().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (baseFd >= 0) {
        // The folder is removed by its last path component, relative to the base folder.
        RemoveFolder(baseFd, path_.substr(path_.rfind('/') + 1), lockFd_);
        ::close(baseFd);
    }
    ::close(lockFd_);
}

}  // namespace sarvel
