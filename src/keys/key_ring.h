#pragma once
// Key ring files: the 7 magic bytes "QEXKR30" followed by 676-byte key records. A ring is
// never changed in place: every change writes the whole new ring through the atomic writer, so
// a failure leaves the old ring intact, and holds the ring's lock from the read to the write,
// so two programs changing one ring at once lose neither's change.

#include <cstddef>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "keys/key_record.h"

namespace sarvel {

constexpr char kKeyRingMagic[] = "QEXKR30";
constexpr size_t kKeyRingMagicSize = 7;

// Busy: another program is changing the ring and did not finish within the wait.
enum class RingStatus { Ok, OpenFailed, BadMagic, WriteFailed, BadIndex, Busy };

struct KeyRing {
    RingStatus status = RingStatus::Ok;
    std::vector<KeyRecord> records;
    bool trailingFragment = false;  // the file ends in a piece shorter than a record
    int error = 0;                  // OpenFailed: errno of the open
};

// "Error opening NAME" / "Unrecognized format in NAME" / "Error updating key ring NAME";
// callers pass the full path or the file name alone, as their window shows it. A known system
// reason (an errno value) is added after a colon.
std::string RingErrorText(RingStatus status, const std::string& name, int error = 0);

// The file name of a ring path without its directory.
std::string RingFileName(const std::string& path);

// The changes below replace the ring file as a whole. What they tell besides their status:
struct RingChange {
    // The ring had other hard links; those keep the old ring, which the user should hear.
    bool separatedLinks = false;
    // errno of the open, read or write that failed (0: none known).
    int error = 0;
};

// Creates or replaces the ring with the magic alone. Failure: "Error creating NAME".
bool CreateKeyRing(const std::string& path, RingChange* change = nullptr);

// Reads the whole ring, at most `limit` records; a trailing fragment is ignored.
KeyRing ReadKeyRing(const std::string& path, size_t limit = kMaxKeysInRing);

// Reads record i; nothing when the ring cannot be read or holds no complete record i.
std::optional<KeyRecord> ReadKeyRecord(const std::string& path, size_t index,
                                       RingStatus* status = nullptr);

// Number of complete records in the ring, or nothing when it cannot be opened or is not a ring.
std::optional<size_t> CountKeyRecords(const std::string& path, RingStatus* status = nullptr);

// Inserts the record after the last record (counting from the end) whose owner sort key is
// less than or equal to its own, so an ordered ring stays ordered.
RingStatus InsertKeyRecord(const std::string& path, const KeyRecord& record,
                           RingChange* change = nullptr);

// Picks the indexes of records to remove from the ring as it stands; nothing to leave the ring
// as it is (having told the user why).
using RecordChoice = std::function<std::optional<std::set<size_t>>(const std::vector<KeyRecord>&)>;

// Removes the records that choose picks, keeping the order of the rest. choose sees the ring
// read under the lock, so the indexes it picks are the ones deleted even when another program
// changed the ring just before. BadIndex when choose gave nothing.
RingStatus DeleteKeyRecords(const std::string& path, const RecordChoice& choose,
                            RingChange* change = nullptr);
// The same for indexes already known (rows of a list the user sees).
RingStatus DeleteKeyRecords(const std::string& path, const std::set<size_t>& selected,
                            RingChange* change = nullptr);

}  // namespace sarvel
