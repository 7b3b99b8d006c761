#pragma once
// Public keys as text. A block carries what cannot be recomputed (owner text, size code, key
// id, expiry, q, the prime counter, y and the record CRC); the importer rebuilds p and g
// from q and the counter and takes the key only when the rebuilt record has the CRC sent.
//
//   (empty line)
//   Begin QexKey30 <label>
//   <owner text>
//   <data lines: expiry, counter, q, y, CRC in the armour encoding>
//   End QexKey <Mon-d-yyyy>

#include <cstddef>
#include <string>
#include <vector>

#include "keys/key_record.h"
#include "platform/interaction.h"

namespace sarvel {

// The lines of one key's block, starting with its empty line.
std::vector<std::string> ExportKeyBlock(const KeyRecord& record);

// "N key(s) copied to editor."
std::string ExportedMessage(size_t count);

struct ImportResult {
    size_t added = 0;
    bool cancelled = false;
    bool stopped = false;  // a block whose key id is not hexadecimal ended the import
};

// Adds every good key block found in the lines to the ring (in owner sort order), while the
// ring holds fewer than 1000 keys. Bad blocks are skipped with their message; the closing
// messages ("Key for ... added to key ring.", "N keys added to key ring.", ring full) are
// shown here too.
ImportResult ImportKeys(const std::vector<std::string>& lines, const std::string& ringPath,
                        Interaction& ui);

}  // namespace sarvel
