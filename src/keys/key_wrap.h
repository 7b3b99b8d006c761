#pragma once
// Session keys (and trustee shares) wrapped for a public key by hashed Diffie-Hellman in the
// key's group: a fresh exponent e, the ephemeral value A = g^e mod p in the block, and the
// secret masked with the digest area of SHA-1 over the shared value B = y^e mod p.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "container/container_format.h"
#include "crypto/random.h"
#include "keys/key_math.h"
#include "keys/key_record.h"
#include "platform/secure_memory.h"

namespace sarvel {

// Wraps the first k bytes of secret for the record's key. The exponentiations show in the
// exponentiation window as `shown` says (A over 0-50 %, B over 50-100 %). Nothing when the
// user cancelled. The record must have passed KeyRecordProblem.
std::optional<KeyBlock> WrapKey(const KeyRecord& record, const uint8_t secret[20], size_t k,
                                RandomBytes& random, const ShownAs& shown);

enum class UnwrapStatus { Ok, Cancelled, KeyMismatch, DamagedBlock, DamagedKey };

// Recovers the 20-byte field masked in the block (its first k bytes are the secret; the
// rest is the digest, since the masked field is zero beyond k) with the password and the
// user's own record, whose label must be the block's. A block whose ephemeral value is not
// in 2..p-1 is refused as damaged.
UnwrapStatus UnwrapKey(std::string_view password, const KeyRecord& own, const KeyBlock& block,
                       const ShownAs& shown, SecureBytes<20>& secret);

}  // namespace sarvel
