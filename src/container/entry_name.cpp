/*
 * Cuts at the last separator before looking for a drive prefix, so "C:\docs\a.txt" and "C:a.txt"
 * both become "a.txt".
 */
#include "container/entry_name.h"

namespace sarvel {

std::optional<std::string> SafeEntryFileName(std::string_view stored) {
    size_t cut = stored.find_last_of("/\\");
    if (cut != std::string_view::npos) stored.remove_prefix(cut + 1);
    if (stored.size() >= 2 && stored[1] == ':' &&
        ((stored[0] >= 'A' && stored[0] <= 'Z') || (stored[0] >= 'a' && stored[0] <= 'z'))) {
        stored.remove_prefix(2);
    }
    std::string name(stored);
    for (char& c : name) {
        auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F) c = '_';
    }
    // These names would point at the folder itself or above it.
    if (name.empty() || name == "." || name == "..") return std::nullopt;
    return name;
}

}  // namespace sarvel
