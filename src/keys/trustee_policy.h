#pragma once
// The trustee file "sarvel3.cfg" beside the program: four reserved bytes kept as read, the
// trustee threshold, the password-encryption-disabled flag and a check value (bytes 8-11 of
// the SHA-1 digest area over bytes 0-5, little-endian).

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/interaction.h"

namespace sarvel {

constexpr char kTrusteePolicyFile[] = "sarvel3.cfg";
constexpr size_t kTrusteePolicySize = 10;

struct TrusteePolicy {
    std::array<uint8_t, 4> reserved{};
    uint8_t threshold = 0;  // 0..10; 0 turns trustees off
    bool passwordEncryptionDisabled = false;
};

std::array<uint8_t, kTrusteePolicySize> EncodeTrusteePolicy(const TrusteePolicy& policy);

// Reads the file in the given folder. Nothing when it is missing, short, fails its check
// value or holds a threshold above 10: the settings then keep their defaults.
std::optional<TrusteePolicy> LoadTrusteePolicy(const std::string& directory);

// Writes the file (replacing it whole); on failure shows "Error updating SARVEL3.CFG file."
// and returns false.
bool SaveTrusteePolicy(const std::string& directory, const TrusteePolicy& policy, Interaction& ui);

}  // namespace sarvel
