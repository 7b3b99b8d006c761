#pragma once
// The e-mail program is configured as one command line. It is split into words the way a
// POSIX shell splits a simple command, but no shell runs it: blanks separate words, single
// quotes keep everything up to the next single quote, double quotes keep everything but
// let a backslash escape '"', '\', '$' and '`', and a backslash outside quotes keeps the
// next character. A word starting with "~/" (or the word "~") starts in the home folder.
// Variables, globs, redirections and pipes are not expanded: they are taken as text.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sarvel {

// The words of the command line; nothing when a quote is left open.
std::optional<std::vector<std::string>> SplitCommandWords(std::string_view commandLine,
                                                          std::string_view home);

}  // namespace sarvel
