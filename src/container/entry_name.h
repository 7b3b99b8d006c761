#pragma once
// Stored entry names come from outside: before one becomes a file name it is reduced to a
// plain name that cannot leave the destination folder.

#include <optional>
#include <string>
#include <string_view>

namespace sarvel {

// Keeps the part after the last '/' or '\', drops a "X:" drive prefix, replaces control
// characters (and DEL) with '_'. Returns nothing when what is left is empty, "." or "..".
std::optional<std::string> SafeEntryFileName(std::string_view stored);

}  // namespace sarvel
