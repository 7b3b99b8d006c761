/*
 * Builds one fixed-pitch row of the Decrypt page's list from an entry header: the name, the plain
 * size, the compression ratio, the DOS date and time, and the CRC.
 */
#include "container/entry_listing.h"

#include <cstdint>
#include <cstdio>

#include "container/dos_time.h"

namespace sarvel {

std::string FormatListLine(const EntryHeader& header) {
    std::string name = header.longName;
    // An entry without a long name shows its short name, with ASCII capitals lowercased.
    if (name.empty()) {
        name = header.shortName;
        for (char& c : name) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    for (char& c : name) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    }
    if (name.size() < 20) name.append(20 - name.size(), ' ');
    int64_t plain = header.plainSize;
    // The percent saved, rounded down: plain 1000 and stored 250 give 75. An empty entry gives 0
    // without dividing.
    int64_t ratio =
        plain == 0 ? 0 : (plain - static_cast<int64_t>(header.storedSize)) * 100 / plain;
    char size[16];
    std::snprintf(size, sizeof size, "%8lld", static_cast<long long>(plain));
    char crc[16];
    std::snprintf(crc, sizeof crc, "%08X", static_cast<unsigned>(header.crc));
    // A one-digit ratio gets an extra space, so the column stays the same width.
    std::string line = name + size + " " + (ratio < 10 ? " " : "") + std::to_string(ratio) + "% " +
                       FormatListDateTime(header.dosDateTime) + " " + crc;
    return line;
}

}  // namespace sarvel
