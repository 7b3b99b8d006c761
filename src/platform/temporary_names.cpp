/*
 * Makes, recognises and cleans up temporary files named with the prefix and eight characters from
 * a 36-character alphabet. Creation uses O_EXCL and then takes an exclusive flock, which the
 * creator keeps on the returned descriptor. The clean-up removes only files it can lock. Both
 * paths check after locking that the name still refers to the locked file.
 */
#include "platform/temporary_names.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>

namespace sarvel {
namespace {

constexpr std::string_view kPrefix = ".sarvel-tmp-";
constexpr size_t kRandomLength = 8;
constexpr std::string_view kAlphabet = "0123456789abcdefghijklmnopqrstuvwxyz";

// Device and inode identify a file whatever name it is reached by.
bool SameInode(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// True when name in dirFd still refers to the file open as fd.
bool NameIsFile(int dirFd, const std::string& name, int fd) {
    struct stat byName {
    }, byFd{};
    // AT_SYMLINK_NOFOLLOW looks at the name itself, so a symbolic link placed there has its own
    // inode and does not match.
    return ::fstatat(dirFd, name.c_str(), &byName, AT_SYMLINK_NOFOLLOW) == 0 &&
           ::fstat(fd, &byFd) == 0 && SameInode(byName, byFd);
}

}  // namespace

std::string NewTemporaryName() {
    uint8_t random[kRandomLength] = {};
    // A short read or a failure of getrandom both lead to the fallback below.
    if (::getrandom(random, sizeof random, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof random)) {
        // No entropy yet this early: the clock and the process id still make clashes rare,
        // and O_EXCL catches the rest.
        uint64_t seed =
            static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
            (static_cast<uint64_t>(::getpid()) << 32);
        for (uint8_t& byte : random) {
            seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
            byte = static_cast<uint8_t>(seed >> 56);
        }
    }
    std::string name(kPrefix);
    // Each byte picks a character by byte % 36; e.g. byte 40 gives kAlphabet[4], which is '4'.
    for (uint8_t byte : random) name += kAlphabet[byte % kAlphabet.size()];
    return name;
}

bool IsTemporaryName(std::string_view name) {
    if (name.size() != kPrefix.size() + kRandomLength || name.substr(0, kPrefix.size()) != kPrefix)
        return false;
    for (char c : name.substr(kPrefix.size())) {
        if (kAlphabet.find(c) == std::string_view::npos) return false;
    }
    return true;
}

void RemoveLeftoverTemporaries(int dirFd) {
    // Opening "." gives a separate descriptor, so closedir does not close the caller's dirFd.
    const int listFd = ::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listFd < 0) return;
    DIR* dir = ::fdopendir(listFd);
    if (dir == nullptr) {
        ::close(listFd);
        return;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (!IsTemporaryName(name)) continue;
        const int fd =
            ::openat(dirFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat st {};
        // NameIsFile runs after the lock. If the name was replaced after readdir saw it, the other
        // file is left alone.
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0 && NameIsFile(dirFd, name, fd)) {
            ::unlinkat(dirFd, name.c_str(), 0);
        }
        ::close(fd);
    }
    ::closedir(dir);
}

int CreateTemporaryFile(int dirFd, std::string& name) {
    // A name clash (EEXIST) retries with a fresh name; any other error returns at once with
    // openat's errno.
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = NewTemporaryName();
        const int fd =
            ::openat(dirFd, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return -1;
        }
        // Between the create and the lock a clean-up elsewhere may have taken the name away;
        // then try another one.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && NameIsFile(dirFd, name, fd)) return fd;
        ::close(fd);
    }
    // After 100 clashes or lost names, errno is set explicitly, because close may have changed it.
    errno = EEXIST;
    return -1;
}

}  // namespace sarvel
