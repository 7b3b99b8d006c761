#pragma once
// The state behind the Keys page: the open key ring, the records listed from it, the index
// of the default key and the number of expired keys, which buttons work, and the page's
// messages. Qt-free; the page shows what this holds.

#include <optional>
#include <string>
#include <vector>

#include "keys/key_date.h"
#include "keys/key_record.h"
#include "platform/interaction.h"

namespace sarvel {

// Which of the page's buttons are enabled.
struct KeysPageButtons {
    bool create = false;        // also Close and Import: a ring is open
    bool exportDelete = false;  // at least one key selected
    bool signVerify = false;    // exactly one key selected
};

class KeysPageModel {
  public:
    bool isOpen() const { return !ringPath_.empty(); }
    const std::string& ringPath() const { return ringPath_; }
    // The ring's file name without its directory.
    std::string ringName() const;
    const std::vector<KeyRecord>& records() const { return records_; }
    std::optional<size_t> defaultIndex() const { return defaultIndex_; }
    size_t expiredCount() const { return expired_; }

    // Makes path the open ring without reading it (the list is emptied).
    void setRing(const std::string& path);
    // Forgets the ring and its list.
    void close();

    // Lists the open ring: the records up to the first piece shorter than a record, the
    // default key's index and the expired count. A ring that cannot be opened ("Error
    // opening PATH") or is not a key ring ("Unrecognized format in PATH") is closed, leaving
    // the list empty; false then.
    bool list(const std::string& defaultLabel, const CivilDate& today, Interaction& ui);

    // "No key ring selected", or the count line of the open ring.
    std::string labelText() const;
    // One list line per listed key.
    std::vector<std::string> lines() const;
    KeysPageButtons buttons(size_t selected) const;

    // "NAME contains N expired key(s)." as a warning when the ring holds expired keys.
    void warnExpired(Interaction& ui) const;

  private:
    std::string ringPath_;
    std::vector<KeyRecord> records_;
    std::optional<size_t> defaultIndex_;
    size_t expired_ = 0;
};

// "N key(s) selected.  Delete from key ring?"
std::string DeleteQuestion(size_t selected);

}  // namespace sarvel
