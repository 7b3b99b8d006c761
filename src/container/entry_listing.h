#pragma once
// What an open container shows about itself: one fixed-pitch line per entry for the Decrypt
// page's list and the labels of its Info box.

#include <string>

#include "container/container_format.h"

namespace sarvel {

// One row of the entry list.
struct ListedEntry {
    EntryHeader header;
    std::string listLine;  // the fixed-pitch line of the Decrypt page
};

// What the Info box of the Decrypt page shows about the open container.
struct ContainerInfo {
    std::string fileCountLabel;  // "3 files in name.qex"
    std::string algorithmLabel;  // "160-bit Blowfish"
    std::string formatLabel;     // "Binary format", "ASCII format", "... (split)"
    std::string keyLabel;        // "Public Key" / "Private Key"
    std::string signatureLabel;  // "Sig: +0123ABCD" / "Not signed"
};

// The list line: name padded to 20, size padded to 8, ratio, "mm-dd-yy hh:nna/p", CRC.
std::string FormatListLine(const EntryHeader& header);

}  // namespace sarvel
