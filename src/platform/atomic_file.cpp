#include "platform/atomic_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/file_paths.h"
#include "platform/interaction.h"
#include "platform/temporary_names.h"
#include "platform/write_all.h"

namespace sarvel {

namespace {

mode_t CurrentUmask() {
    // /proc tells the umask without changing it (other threads may create files meanwhile).
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Umask:", 0) == 0)
            return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8)) & 0777;
    }
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}

// O_TMPFILE needs file-system support and, to give the file a name later without special
// rights, /proc/self/fd.
bool UnnamedFilesUsable() {
    return ::access("/proc/self/fd", X_OK) == 0;
}

// Links the unnamed file open as fd to name in dirFd; EEXIST when the name is taken.
bool LinkUnnamed(int fd, int dirFd, const std::string& name) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    return ::linkat(AT_FDCWD, self.c_str(), dirFd, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

// rename without replacing; file systems that lack RENAME_NOREPLACE get link + unlink,
// which is just as safe for a name that is ours.
bool RenameNoReplace(int dirFd, const std::string& from, const std::string& to) {
    if (::renameat2(dirFd, from.c_str(), dirFd, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    if (::linkat(dirFd, from.c_str(), dirFd, to.c_str(), 0) != 0) return false;
    ::unlinkat(dirFd, from.c_str(), 0);
    return true;
}

}  // namespace

std::string FollowLinks(const std::string& path) {
    std::string current = path;
    for (int hop = 0; hop < 40; ++hop) {
        struct stat st {};
        if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
        std::vector<char> buffer(static_cast<size_t>(st.st_size > 0 ? st.st_size : 4096) + 1);
        const ssize_t n = ::readlink(current.c_str(), buffer.data(), buffer.size() - 1);
        if (n <= 0) return current;
        std::string next(buffer.data(), static_cast<size_t>(n));
        current = next.front() == '/' ? next : JoinPath(DirectoryOf(current), next);
    }
    return {};
}

AtomicFile::~AtomicFile() {
    discard();
}

bool AtomicFile::fail() {
    error_ = errno;
    discard();
    errno = error_;
    return false;
}

bool AtomicFile::open(const std::string& target, LinkPolicy links) {
    discard();
    target_ = target;
    separatedLinks_ = false;
    error_ = 0;
    position_ = 0;
    const std::string path = links == LinkPolicy::Follow ? FollowLinks(target) : target;
    if (path.empty()) {
        errno = ELOOP;
        return fail();
    }
    name_ = FileNameOf(path);
    dirFd_ = ::open(DirectoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd_ < 0) return fail();
    if (UnnamedFilesUsable()) {
        fd_ = ::openat(dirFd_, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        if (fd_ >= 0) {
            // Locked like a named temporary, so the short name it passes through in commit()
            // is never taken for a leftover.
            ::flock(fd_, LOCK_EX | LOCK_NB);
            return true;
        }
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return fail();
    }
    return createNamed() || fail();
}

bool AtomicFile::createNamed() {
    RemoveLeftoverTemporaries(dirFd_);
    fd_ = CreateTemporaryFile(dirFd_, temp_);
    if (fd_ < 0) temp_.clear();
    return fd_ >= 0;
}

bool AtomicFile::write(const void* data, size_t length) {
    if (fd_ < 0) return false;
    if (!WriteAllAt(fd_, data, length, position_)) {
        error_ = errno;
        return false;
    }
    position_ += length;
    return true;
}

bool AtomicFile::seek(uint64_t offset) {
    if (fd_ < 0) return false;
    position_ = offset;
    // Keep the descriptor's own offset in step for writers that use write(2) on fd().
    return ::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) >= 0;
}

uint64_t AtomicFile::size() const {
    struct stat st {};
    if (fd_ < 0 || ::fstat(fd_, &st) != 0) return 0;
    return static_cast<uint64_t>(st.st_size);
}

bool AtomicFile::truncate(uint64_t length) {
    if (fd_ < 0 || ::ftruncate(fd_, static_cast<off_t>(length)) != 0) return false;
    return seek(length);
}

bool AtomicFile::setModificationTime(int64_t seconds) {
    if (fd_ < 0) return false;
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = static_cast<time_t>(seconds);
    times[1].tv_nsec = 0;
    return ::futimens(fd_, times) == 0;
}

bool AtomicFile::commit() {
    return finish(true) == CommitResult::Done;
}

CommitResult AtomicFile::commitNew() {
    return finish(false);
}

CommitResult AtomicFile::finish(bool replace) {
    if (fd_ < 0) return CommitResult::Failed;
    // The mode of a regular file we replace (never of a link's target: a link at the name is
    // replaced, not followed), less the bits that would hand the data someone else's rights.
    mode_t mode = 0666 & ~CurrentUmask();
    struct stat old {};
    if (replace && ::fstatat(dirFd_, name_.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(old.st_mode)) {
        mode = old.st_mode & 0777;
        separatedLinks_ = old.st_nlink > 1;
    }
    if (::fchmod(fd_, mode) != 0 || ::fsync(fd_) != 0) {
        fail();
        return CommitResult::Failed;
    }
    bool placed = false;
    if (temp_.empty()) {
        if (!replace) {
            placed = LinkUnnamed(fd_, dirFd_, name_);
        } else {
            // Give the file a short name of ours, then rename it over the target in one step.
            for (int attempt = 0; attempt < 100 && !placed; ++attempt) {
                temp_ = NewTemporaryName();
                placed = LinkUnnamed(fd_, dirFd_, temp_);
                if (!placed && errno != EEXIST) break;
            }
            if (placed) {
                placed = ::renameat(dirFd_, temp_.c_str(), dirFd_, name_.c_str()) == 0;
                if (placed) temp_.clear();
            } else {
                temp_.clear();
            }
        }
    } else {
        placed = replace ? ::renameat(dirFd_, temp_.c_str(), dirFd_, name_.c_str()) == 0
                         : RenameNoReplace(dirFd_, temp_, name_);
        if (placed) temp_.clear();
    }
    if (!placed) {
        const bool exists = errno == EEXIST;
        separatedLinks_ = false;
        fail();
        return exists ? CommitResult::Exists : CommitResult::Failed;
    }
    ::fsync(dirFd_);  // the new name itself survives a power cut
    ::close(fd_);
    fd_ = -1;
    ::close(dirFd_);
    dirFd_ = -1;
    return CommitResult::Done;
}

void AtomicFile::discard() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (dirFd_ >= 0) {
        if (!temp_.empty()) ::unlinkat(dirFd_, temp_.c_str(), 0);
        ::close(dirFd_);
        dirFd_ = -1;
    }
    temp_.clear();
}

std::string SeparatedLinksText(const std::string& path) {
    return path + " had other hard links; they still hold the old content.";
}

void TellSeparatedLinks(Interaction& ui, const std::string& path) {
    ui.message(Topic::SeparatedLinks, Box::Warning, SeparatedLinksText(path), Buttons::Ok);
}

bool WriteFileAtomically(const std::string& path, std::string_view data, bool createFolders,
                         bool* separatedLinks) {
    std::error_code ignored;
    const std::string real = FollowLinks(path);
    if (createFolders && real.find('/') != std::string::npos)
        std::filesystem::create_directories(DirectoryOf(real), ignored);
    AtomicFile out;
    if (!out.open(path, LinkPolicy::Follow) || !out.write(data) || !out.commit()) return false;
    if (separatedLinks != nullptr) *separatedLinks = out.separatedLinks();
    return true;
}

}  // namespace sarvel
