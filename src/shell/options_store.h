#pragma once
// LoadOptions and SaveOptions: the options record, the shell directories and the page
// settings against the profile file, section [Sarvel Options].

#include <string>

#include "shell/options.h"

namespace sarvel {

inline constexpr const char* kOptionsSection = "Sarvel Options";

// $XDG_CONFIG_HOME/sarvel/sarvel.ini, or ~/.config/sarvel/sarvel.ini.
std::string ProfilePath();

// Reads the profile into the record, the directories and the page settings. A missing file
// or key gives the defaults; a value that does not parse, or lies outside what its control
// offers, quietly takes its default. startDirectory is the directory the program started in.
void LoadOptions(const std::string& profilePath, const std::string& startDirectory,
                 Options& options, ShellDirectories& dirs, PageSettings& pages);

// Writes them back. The page settings and the encryption choices are written only when
// "Save settings on exit" is on; otherwise only SaveOptions=false, and the keys already in the
// file keep their values. Returns false when the file could not be written.
bool SaveOptions(const std::string& profilePath, const Options& options,
                 const ShellDirectories& dirs, const PageSettings& pages);

}  // namespace sarvel
