/*
 * Stores the trustee policy as bytes: 0-3 reserved, 4 the threshold, 5 the password-encryption
 * flag, and 6-9 a check value over bytes 0-5. LoadTrusteePolicy rejects a file whose check value
 * or threshold is wrong. SaveTrusteePolicy writes the encoded bytes through AtomicFile.
 */
#include "keys/trustee_policy.h"

#include <cstdio>

#include "crypto/sha1.h"
#include "platform/atomic_file.h"

namespace sarvel {
namespace {

uint32_t CheckValue(const uint8_t* bytes) {
    // Takes SHA-1 of bytes 0-5 and reads digest bytes 8-11 least significant first, so 01 02 03 04
    // gives 0x04030201.
    Sha1Digest digest = Sha1Of(bytes, 6);
    return static_cast<uint32_t>(digest[8]) | static_cast<uint32_t>(digest[9]) << 8 |
           static_cast<uint32_t>(digest[10]) << 16 | static_cast<uint32_t>(digest[11]) << 24;
}

std::string PolicyPath(const std::string& directory) {
    // An empty directory gives the bare file name, which is then relative to the working
    // directory.
    return directory.empty() ? kTrusteePolicyFile : directory + "/" + kTrusteePolicyFile;
}

}  // namespace

std::array<uint8_t, kTrusteePolicySize> EncodeTrusteePolicy(const TrusteePolicy& policy) {
    std::array<uint8_t, kTrusteePolicySize> bytes{};
    for (int i = 0; i < 4; ++i) bytes[i] = policy.reserved[i];
    bytes[4] = policy.threshold;
    bytes[5] = policy.passwordEncryptionDisabled ? 1 : 0;
    const uint32_t check = CheckValue(bytes.data());
    // Stored least significant byte first, the order in which LoadTrusteePolicy reassembles it.
    for (int i = 0; i < 4; ++i) bytes[6 + i] = static_cast<uint8_t>(check >> (8 * i));
    return bytes;
}

std::optional<TrusteePolicy> LoadTrusteePolicy(const std::string& directory) {
    FILE* file = std::fopen(PolicyPath(directory).c_str(), "rb");
    if (file == nullptr) return std::nullopt;
    uint8_t bytes[kTrusteePolicySize];
    // A short file fails; bytes past the record are never read.
    const size_t got = std::fread(bytes, 1, sizeof bytes, file);
    std::fclose(file);
    if (got != sizeof bytes) return std::nullopt;
    const uint32_t stored = static_cast<uint32_t>(bytes[6]) | static_cast<uint32_t>(bytes[7]) << 8 |
                            static_cast<uint32_t>(bytes[8]) << 16 |
                            static_cast<uint32_t>(bytes[9]) << 24;
    // A threshold above 10 is refused even when the check value is correct.
    if (stored != CheckValue(bytes) || bytes[4] > 10) return std::nullopt;
    TrusteePolicy policy;
    for (int i = 0; i < 4; ++i) policy.reserved[i] = bytes[i];
    policy.threshold = bytes[4];
    policy.passwordEncryptionDisabled = bytes[5] != 0;
    return policy;
}

bool SaveTrusteePolicy(const std::string& directory, const TrusteePolicy& policy, Interaction& ui) {
    const auto bytes = EncodeTrusteePolicy(policy);
    AtomicFile out;
    out.open(PolicyPath(directory));
    // A failed write and a failed commit give the same message.
    if (!out.write(bytes.data(), bytes.size()) || !out.commit()) {
        ui.message(Box::Error, "Error updating SARVEL3.CFG file.");
        return false;
    }
    if (out.separatedLinks()) TellSeparatedLinks(ui, out.target());
    return true;
}

}  // namespace sarvel
