/*
 * Reads the trustee key ring from the given folder, or from the current folder when the folder is
 * empty. It returns the records only when the ring opens, reads without error, every record passes
 * its check and there are at least threshold of them. Each failure shows one error box and returns
 * nothing.
 */
#include "keys/trustee_ring.h"

#include "keys/key_ring.h"
#include "keys/trustee_shares.h"

namespace sarvel {

std::optional<std::vector<KeyRecord>> LoadTrusteeRing(const std::string& directory, int threshold,
                                                      Interaction& ui) {
    const std::string path =
        directory.empty() ? kTrusteeRingFile : directory + "/" + kTrusteeRingFile;
    KeyRing ring = ReadKeyRing(path, kMaxTrusteeCount);
    // Only an open failure points the user at the threshold setting; other read statuses get the
    // ring's own text.
    if (ring.status == RingStatus::OpenFailed) {
        ui.message(Box::Error,
                   "Error opening trustee key ring: " + path +
                       "\rCheck the trustee threshold value in Main/Configure/Trustees.");
        return std::nullopt;
    }
    if (ring.status != RingStatus::Ok) {
        ui.message(Box::Error, RingErrorText(ring.status, path));
        return std::nullopt;
    }
    for (const KeyRecord& record : ring.records) {
        if (auto problem = KeyRecordProblem(record)) {
            ui.message(Box::Error, DamagedKeyMessage(record, *problem));
            return std::nullopt;
        }
    }
    // A threshold of 0 never fails here, but with 3 records a threshold of 4 does.
    if (threshold > static_cast<int>(ring.records.size())) {
        ui.message(Box::Error, "Trustee threshold value exceeds number of trustees.");
        return std::nullopt;
    }
    return std::move(ring.records);
}

}  // namespace sarvel
