#pragma once
// Our own short names for temporary files (".sarvel-tmp-" and eight letters or digits) and
// the clean-up of leftovers a killed run left under them. A live run holds an exclusive
// flock on its temporary file, so a file of that pattern that can be locked belongs to no
// running program and may go.

#include <string>
#include <string_view>

namespace sarvel {

// A fresh random name of the pattern.
std::string NewTemporaryName();
bool IsTemporaryName(std::string_view name);

// Removes every regular file of the pattern in the folder that is owned by this user and
// not locked by a running program. Never follows a symbolic link.
void RemoveLeftoverTemporaries(int dirFd);

// Creates a new temporary file of the pattern in the folder, locked; -1 on failure (errno).
// The name chosen is put in name.
int CreateTemporaryFile(int dirFd, std::string& name);

}  // namespace sarvel
