/*
 * Wraps a secret for a public key record and recovers it with a password. WrapKey draws e,
 * computes A and B by two exponentiations and masks the secret with SHA-1 of B. UnwrapKey checks
 * the record and block, derives x from the password and recomputes B as A^x.
 */
#include "keys/key_wrap.h"

#include "crypto/sha1.h"

namespace sarvel {
namespace {

// The digest area of SHA-1 over the key-size bytes of B.
Sha1Digest MaskOf(const MpNumber& shared, size_t bytes) {
    SecureBytes<kMpBytes> raw;
    // B is written as exactly the key-size bytes, so both sides hash the same length.
    MpToBytes(shared, raw.data(), bytes);
    return Sha1Of(raw.data(), bytes);
}

}  // namespace

std::optional<KeyBlock> WrapKey(const KeyRecord& record, const uint8_t secret[20], size_t k,
                                RandomBytes& random, const ShownAs& shown) {
    const KeyGroup group = GroupOfRecord(record);
    SecretNumber e;
    {
        SecureBytes<20> drawn;
        random.PoolRandomBytes(drawn.size(), drawn.data());
        // e comes straight from 20 random bytes and is not reduced modulo q here.
        e.value = MpFromBytes(drawn.data(), drawn.size());
    }
    MpNumber a{};
    SecretNumber b;
    ShownAs first = shown, second = shown;
    first.offset = static_cast<uint8_t>(shown.offset);
    // Splits the meter: offset 0 and scale 100 give 0-50 and 50-100, while an odd scale of 101
    // gives halves of 50 and 51.
    first.scale = shown.scale / 2;
    second.offset = static_cast<uint8_t>(shown.offset + shown.scale / 2);
    second.scale = shown.scale - shown.scale / 2;
    if (!PowMod(a, group.g, e.value, group.p, group.words, first)) return std::nullopt;
    if (!PowMod(b.value, group.y, e.value, group.p, group.words, second)) return std::nullopt;

    Sha1Digest mask = MaskOf(b.value, record.numberBytes());
    KeyBlock block;
    block.sizeCode = record.sizeCode();
    block.keyId = record.keyId();
    // At most 20 bytes are masked, whatever k says.
    for (size_t i = 0; i < k && i < 20; ++i) block.maskedKey[i] = mask[i] ^ secret[i];
    MpToBytes(a, block.ephemeral.data(), record.numberBytes());
    secureZero(mask.data(), mask.size());
    return block;
}

UnwrapStatus UnwrapKey(std::string_view password, const KeyRecord& own, const KeyBlock& block,
                       const ShownAs& shown, SecureBytes<20>& secret) {
    // The record is checked before its numbers are read, then the labels, then A's range, all
    // before any exponentiation.
    if (KeyRecordProblem(own)) return UnwrapStatus::DamagedKey;
    if (block.sizeCode != own.sizeCode() || block.keyId != own.keyId())
        return UnwrapStatus::KeyMismatch;
    const KeyGroup group = GroupOfRecord(own);
    const MpNumber a = MpFromBytes(block.ephemeral.data(), own.numberBytes());
    if (IsZeroOrOne(a) || MpCompare(a.data(), group.p.data(), group.words) >= 0)
        return UnwrapStatus::DamagedBlock;

    SecretNumber x;
    DerivePrivateExponent(password, block.keyId, x);
    SecretNumber b;
    if (!PowMod(b.value, a, x.value, group.p, group.words, shown)) return UnwrapStatus::Cancelled;
    Sha1Digest mask = MaskOf(b.value, own.numberBytes());
    // All 20 bytes are unmasked, not only the first k.
    for (size_t i = 0; i < 20; ++i) secret[i] = mask[i] ^ block.maskedKey[i];
    secureZero(mask.data(), mask.size());
    return UnwrapStatus::Ok;
}

}  // namespace sarvel
