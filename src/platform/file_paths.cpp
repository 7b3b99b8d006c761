/*
 * Pure string helpers split and join paths, and a few stat-based checks test file identity,
 * existence and size.
 */
#include "platform/file_paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace sarvel {

std::string FileNameOf(std::string_view path) {
    // With no slash the whole path is the name; a trailing slash gives an empty name.
    size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string DirectoryOf(std::string_view path) {
    size_t slash = path.rfind('/');
    // "a/b" gives "a", "/b" gives "/", and "b" gives ".".
    if (slash == std::string_view::npos) return ".";
    if (slash == 0) return "/";
    return std::string(path.substr(0, slash));
}

std::string JoinPath(std::string_view directory, std::string_view name) {
    std::string out(directory);
    // An empty directory adds no separator, so joining "" and "x" gives "x".
    if (!out.empty() && out.back() != '/') out += '/';
    out += name;
    return out;
}

std::string ProgramDirectory() {
    std::vector<char> buffer(4096);
    // readlink does not terminate its result, so the length n is used; any failure gives the
    // current folder.
    ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    if (n <= 0) return ".";
    return DirectoryOf(std::string_view(buffer.data(), static_cast<size_t>(n)));
}

bool SameFile(const std::string& a, const std::string& b) {
    struct stat sa {
    }, sb{};
    // stat follows links, so a link and its target count as the same file; a missing path gives
    // false.
    if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool FileExists(const std::string& path) {
    struct stat st {};
    // lstat, so a dangling symbolic link still counts as existing.
    return ::lstat(path.c_str(), &st) == 0;
}

std::optional<FileFacts> StatFile(const std::string& path) {
    struct stat st {};
    // Anything that is not a regular file, such as a folder, gives nothing.
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return FileFacts{static_cast<uint64_t>(st.st_size), st.st_mtime};
}

}  // namespace sarvel
