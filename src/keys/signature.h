#pragma once
// Signatures over SHA-1 digests in a key's group: r = (g^k mod p) mod q and
// s = (k - x·r·h) mod q; valid when ((y^(r·h) · g^s) mod p) mod q = r. Neither side needs a
// modular inverse.

#include <optional>

#include "crypto/random.h"
#include "crypto/sha1.h"
#include "keys/key_math.h"
#include "keys/key_record.h"
#include "keys/signature_text.h"
#include "platform/interaction.h"

namespace sarvel {

// The signature nonce: 20 pool bytes with bit 159 cleared (k < 2^159 < q).
void DrawNonce(RandomBytes& random, SecretNumber& k);

// Signs the digest area h. Wipes x when done. Nothing when the user cancelled g^k.
std::optional<SignatureValues> SignDigest(const Sha1Digest& h, const SecretNumber& k,
                                          SecretNumber& x, const KeyRecord& record,
                                          const ShownAs& shown);

enum class Verdict { Valid, Invalid, Cancelled };

// Checks r and s (each must lie below q, r above 0) against the digest area h.
Verdict VerifyDigest(const Sha1Digest& h, const SignatureValues& values, const KeyRecord& record,
                     const ShownAs& shown);

// "VERIFIED: Signature is authentic." (information) or "ERROR: Signature is invalid." (error).
void ReportVerdict(Verdict verdict, Interaction& ui);

// Asks for the key's password (after the expired-key question) and proves it by recomputing
// y; on success x holds the private exponent. Shows "Public key password is incorrect." when
// it does not match.
bool CheckKeyPassword(const KeyRecord& record, const CivilDate& today, Interaction& ui,
                      SecretNumber& x);

}  // namespace sarvel
