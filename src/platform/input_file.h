#pragma once
// Opening a file the program reads from: never blocks (a FIFO or a device put where a file
// was expected would otherwise hang the open or the first read forever) and refuses anything
// that is not a regular file. Standard input is read only when the user asked for it
// explicitly, and then with the same size limits as a file.

#include <cstddef>
#include <optional>
#include <string>

namespace sarvel {

enum class InputOpen { Opened, CannotOpen, NotRegular };

// Opens path for reading (following links); the descriptor is blocking again on return.
// Gives -1 in fd unless Opened.
InputOpen OpenRegularInput(const std::string& path, int& fd);

// The whole of a regular file of at most maxBytes; nothing when it cannot be opened, is not
// a regular file or is larger.
std::optional<std::string> ReadSmallFile(const std::string& path, size_t maxBytes);

// Reads a descriptor to its end, at most maxBytes; nothing on a read error or when there is
// more (the caller reports "too large").
std::optional<std::string> ReadAllLimited(int fd, size_t maxBytes);

}  // namespace sarvel
