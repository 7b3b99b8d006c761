#pragma once
// Where a container to open comes from: a file (a split set by its ".P01" piece, or a
// container inside a self-extracting file), or the lines of the editor or the clipboard.

#include <cstdint>
#include <string>
#include <vector>

namespace sarvel {

enum class DecryptSource { File = 0, Editor = 1, Clipboard = 2 };

struct OpenRequest {
    DecryptSource source = DecryptSource::File;
    std::string path;                    // File: the container (".P01" opens a split set)
    std::vector<std::string> textLines;  // Editor / Clipboard: the text, one element per line
    // File: where the container starts inside the file (a self-extracting file's stub
    // length); positions inside the container still count from the file's first byte.
    uint64_t startOffset = 0;
};

}  // namespace sarvel
