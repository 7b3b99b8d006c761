#pragma once
// A private folder (mode 0700) for what passes through a pipe: a container built for
// standard output (its binary headers are rewritten once the data is known, so it cannot be
// written to the pipe directly), or a container read from standard input (opening one needs
// to seek). Only ciphertext is ever put there; the folder goes with the object.

#include <string>

namespace sarvel::cli {

class ScratchFolder {
  public:
    ScratchFolder() = default;
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    // Creates the folder under $TMPDIR (default /tmp); false when it cannot.
    bool create();
    // A path inside the folder.
    std::string file(const std::string& name) const { return path_ + "/" + name; }

  private:
    std::string path_;
};

// Copies a file to standard output; false with errno set on a read or write error.
bool CopyFileToStandardOutput(const std::string& path);

// Copies all of standard input into a new file; false with errno set on an error.
bool SaveStandardInput(const std::string& path);

}  // namespace sarvel::cli
