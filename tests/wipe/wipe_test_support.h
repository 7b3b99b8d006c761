#pragma once
// Scratch folders and small file systems for the wipe tests.

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace sarvel::testing {

// A fresh folder under the temporary directory, removed with everything in it.
class ScratchDir {
  public:
    ScratchDir() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "sarvel-wipe-XXXXXX").string();
        path_ = ::mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
    }
    ~ScratchDir() {
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

  private:
    std::string path_;
};

// A size-limited tmpfs mounted on a scratch folder, for the drive-wide wipes. ok() is false
// where the machine does not let us mount.
class ScratchMount {
  public:
    explicit ScratchMount(const std::string& options = "size=8m") {
        if (!dir_.path().empty() &&
            ::mount("tmpfs", dir_.path().c_str(), "tmpfs", 0, options.c_str()) == 0) {
            mounted_ = true;
        }
    }
    ~ScratchMount() {
        if (mounted_) ::umount2(dir_.path().c_str(), MNT_DETACH);
    }
    bool ok() const { return mounted_; }
    const std::string& path() const { return dir_.path(); }
    std::string operator/(const std::string& name) const { return dir_ / name; }

  private:
    ScratchDir dir_;
    bool mounted_ = false;
};

inline void WriteFile(const std::string& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
}

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline bool Exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// How many bytes of data equal the byte at the same place in old. Random bytes over a
// constant pattern match about one time in 256.
inline size_t SameBytes(const std::string& data, const std::string& old) {
    size_t same = 0;
    for (size_t i = 0; i < std::min(data.size(), old.size()); ++i) same += data[i] == old[i];
    return same;
}

}  // namespace sarvel::testing
