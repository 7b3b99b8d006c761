#pragma once
// LoadOptions and SaveOptions: the options record, the shell directories and the page
// settings against the profile file, section [Sarvel Options].

#include <string>

#include "platform/profile_file.h"
#include "shell/options.h"

namespace sarvel {

// Reads the profile into the record, the directories and the page settings. A missing file
// or key gives the defaults; a value that does not parse, or lies outside what its control
// offers, quietly takes its default. startDirectory is the directory the program started in.
void LoadOptions(const std::string& profilePath, const std::string& startDirectory,
                 Options& options, ShellDirectories& dirs, PageSettings& pages);

// Writes them back. The page settings and the encryption choices are written only when
// "Save settings on exit" is on; otherwise only SaveOptions=false, and the keys already in the
// file keep their values. The file is locked from the read to the write, so keys another
// program saved meanwhile survive. Returns false when the file could not be written;
// separatedLinks, when given, is set when the file had other hard links (they keep the old).
bool SaveOptions(const std::string& profilePath, const Options& options,
                 const ShellDirectories& dirs, const PageSettings& pages,
                 bool* separatedLinks = nullptr);

}  // namespace sarvel
