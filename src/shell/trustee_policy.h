#pragma once
// The trustee policy file "sarvel3.cfg" beside the program: one 10-byte record with four
// reserved bytes, the trustee threshold, the password-encryption-disabled flag and a check
// value taken from the SHA-1 digest area of the first six bytes.

#include <array>
#include <cstdint>
#include <string>

namespace sarvel {

class Interaction;

struct TrusteePolicy {
    std::array<uint8_t, 4> reserved{};  // written back as they were read
    uint8_t threshold = 0;              // 0-10; 0 switches trustees off
    bool passwordDisabled = false;
};

using TrusteeRecord = std::array<uint8_t, 10>;

// "sarvel3.cfg" in the folder of the running program.
std::string TrusteePolicyPath();

// The 10-byte record with its check value.
TrusteeRecord EncodeTrusteePolicy(const TrusteePolicy& policy);
// The policy of a record whose check value matches and whose values are in range.
bool DecodeTrusteePolicy(const TrusteeRecord& record, TrusteePolicy& policy);

// Reads the file at start-up: a missing, short or damaged file gives the defaults, silently.
TrusteePolicy LoadTrusteePolicy(const std::string& path);
// Writes the file atomically; on failure shows "Error updating SARVEL3.CFG file." and
// returns false.
bool SaveTrusteePolicy(const std::string& path, const TrusteePolicy& policy, Interaction& ui);

}  // namespace sarvel
