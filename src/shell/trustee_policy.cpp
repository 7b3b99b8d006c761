/*
 * Reads and writes the trustee policy as one fixed-size record. Encode sets the fields and a check
 * value computed from the first six bytes, and Decode accepts a record only when that check
 * matches and the fields are in range. Load falls back to the default policy on any short or
 * rejected read, and Save reports a failed write to the user.
 */
#include "shell/trustee_policy.h"

#include <algorithm>
#include <fstream>
#include <string_view>

#include "crypto/sha1.h"
#include "platform/atomic_file.h"
#include "platform/file_paths.h"
#include "platform/interaction.h"

namespace sarvel {
namespace {

constexpr uint8_t kMaxTrustees = 10;

std::array<uint8_t, 4> checkValue(const TrusteeRecord& record) {
    // Only bytes 0 to 5 are hashed, so changing the reserved bytes, threshold or flag changes the
    // check value stored in bytes 6 to 9.
    const Sha1Digest digest = Sha1Of(record.data(), 6);
    return {digest[8], digest[9], digest[10], digest[11]};
}

}  // namespace

std::string TrusteePolicyPath() {
    return JoinPath(ProgramDirectory(), "sarvel3.cfg");
}

TrusteeRecord EncodeTrusteePolicy(const TrusteePolicy& policy) {
    TrusteeRecord record{};
    std::copy(policy.reserved.begin(), policy.reserved.end(), record.begin());
    record[4] = policy.threshold;
    record[5] = policy.passwordDisabled ? 1 : 0;
    const auto check = checkValue(record);
    std::copy(check.begin(), check.end(), record.begin() + 6);
    return record;
}

bool DecodeTrusteePolicy(const TrusteeRecord& record, TrusteePolicy& policy) {
    const auto check = checkValue(record);
    if (!std::equal(check.begin(), check.end(), record.begin() + 6)) return false;
    // A record with a matching check value is still refused when the threshold exceeds 10 or the
    // flag is neither 0 nor 1.
    if (record[4] > kMaxTrustees || record[5] > 1) return false;
    std::copy(record.begin(), record.begin() + 4, policy.reserved.begin());
    policy.threshold = record[4];
    policy.passwordDisabled = record[5] == 1;
    return true;
}

TrusteePolicy LoadTrusteePolicy(const std::string& path) {
    TrusteePolicy policy;
    std::ifstream in(path, std::ios::binary);
    TrusteeRecord record{};
    // A file with fewer than ten bytes fails the read and leaves the default policy; extra bytes
    // after ten are ignored.
    if (!in.read(reinterpret_cast<char*>(record.data()), record.size())) return policy;
    TrusteePolicy read;
    // Decoding into a separate value means a rejected record never partly overwrites the defaults.
    if (DecodeTrusteePolicy(record, read)) policy = read;
    return policy;
}

bool SaveTrusteePolicy(const std::string& path, const TrusteePolicy& policy, Interaction& ui) {
    const TrusteeRecord record = EncodeTrusteePolicy(policy);
    const std::string_view bytes(reinterpret_cast<const char*>(record.data()), record.size());
    if (WriteFileAtomically(path, bytes, true)) return true;
    ui.message(Box::Error, "Error updating SARVEL3.CFG file.", Buttons::Ok);
    return false;
}

}  // namespace sarvel
