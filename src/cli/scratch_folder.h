#pragma once
// What passes through a pipe goes through a private scratch folder: a container built for
// standard output (its binary headers are rewritten once the data is known, so it cannot be
// written to the pipe directly), or a container read from standard input (opening one needs
// to seek). Only ciphertext is ever put there.

#include <string>

#include "platform/scratch_folder.h"

namespace sarvel::cli {

using sarvel::ScratchFolder;

// A path inside a scratch folder.
inline std::string ScratchFile(const ScratchFolder& scratch, const std::string& name) {
    return scratch.path() + "/" + name;
}

// Copies a file to standard output; false with errno set on a read or write error.
bool CopyFileToStandardOutput(const std::string& path);

// Copies all of standard input into a new file; false with errno set on an error.
bool SaveStandardInput(const std::string& path);

}  // namespace sarvel::cli
