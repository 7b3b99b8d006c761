#pragma once
// Small path and file helpers: names, the program's own folder, file identity and sizes.

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace sarvel {

// The part after the last '/'.
std::string FileNameOf(std::string_view path);
// The part before the last '/' ("." when there is none).
std::string DirectoryOf(std::string_view path);
// dir + "/" + name (no doubled separator).
std::string JoinPath(std::string_view directory, std::string_view name);
// The folder of the running program, from /proc/self/exe.
std::string ProgramDirectory();

// True when both paths name the same existing file (same device and inode).
bool SameFile(const std::string& a, const std::string& b);
bool FileExists(const std::string& path);

struct FileFacts {
    uint64_t size = 0;
    std::time_t modified = 0;
};
// Size and modification time of a regular file (symbolic links followed).
std::optional<FileFacts> StatFile(const std::string& path);

}  // namespace sarvel
