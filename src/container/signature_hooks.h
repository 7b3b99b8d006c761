#pragma once
// Where signing and verification plug into the container engines: both see every plaintext
// byte of every entry, in entry order, as read before compression or after expansion.

#include <cstddef>
#include <cstdint>
#include <optional>

#include "container/container_format.h"
#include "platform/interaction.h"

namespace sarvel {

// Signing during encryption. The caller has obtained the signing key and its passphrase.
class PlaintextSigner {
  public:
    virtual ~PlaintextSigner() = default;
    virtual void begin() = 0;
    virtual void update(const uint8_t* data, size_t length) = 0;
    // Computes the block over the digest (showing its own progress). Nothing when the user
    // cancelled: the container then keeps its 45 zero bytes.
    virtual std::optional<SignatureBlock> finish(Interaction& ui) = 0;
};

// The key a verifier picked, compared by the engine with the signature block's signer.
struct SignerIdentity {
    uint8_t sizeCode = 0;
    uint32_t keyId = 0;
};

// Verification during decryption of every entry of a signed container.
class SignatureVerifier {
  public:
    virtual ~SignatureVerifier() = default;
    // Lets the user pick the signer's public key; nothing when cancelled.
    virtual std::optional<SignerIdentity> pickKey(Interaction& ui) = 0;
    virtual void begin() = 0;
    virtual void update(const uint8_t* data, size_t length) = 0;
    // Checks the block against the digest and reports the result to the user.
    virtual void verify(const SignatureBlock& block, Interaction& ui) = 0;
};

}  // namespace sarvel
