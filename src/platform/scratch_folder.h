#pragma once
// A private folder under $TMPDIR (default /tmp) for output that has to exist as a file before
// it goes somewhere else, such as armour for standard output. It is locked (flock) while in
// use and removed with its contents afterwards; folders of ours that a killed run left behind
// (our name pattern, owned by this user, not locked) are removed when the next one is made.

#include <string>

namespace sarvel {

class ScratchFolder {
  public:
    ScratchFolder() = default;
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    // False when no folder could be made (errno tells why).
    bool create();
    const std::string& path() const { return path_; }

  private:
    std::string path_;
    int lockFd_ = -1;
};

}  // namespace sarvel
