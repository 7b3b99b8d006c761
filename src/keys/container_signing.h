#pragma once
// Signing the plaintext of a container while it is encrypted, and verifying it after every
// entry has been decrypted: the digest covers all plaintext of all entries in entry order.

#include <optional>
#include <string>

#include "container/signature_hooks.h"
#include "crypto/random.h"
#include "crypto/sha1.h"
#include "keys/key_math.h"
#include "keys/key_record.h"

namespace sarvel {

// Holds the unlocked signing key (x from CheckKeyPassword) and the nonce, drawn before the
// encryption starts.
class ContainerSigner : public PlaintextSigner {
  public:
    ContainerSigner(const KeyRecord& record, const SecretNumber& x, RandomBytes& random);
    void begin() override;
    void update(const uint8_t* data, size_t length) override;
    std::optional<SignatureBlock> finish(Interaction& ui) override;

  private:
    KeyRecord record_;
    SecretNumber x_;
    SecretNumber k_;
    Sha1Context digest_;
};

// Verifies with a key chosen up front (the command line's --key, or the workbench's key
// selection), named by `sourceName` in the progress window.
class ContainerVerifier : public SignatureVerifier {
  public:
    ContainerVerifier(const KeyRecord& record, std::string sourceName)
        : record_(record), sourceName_(std::move(sourceName)) {}
    std::optional<SignerIdentity> pickKey(Interaction& ui) override;
    void begin() override;
    void update(const uint8_t* data, size_t length) override;
    void verify(const SignatureBlock& block, Interaction& ui) override;

  private:
    KeyRecord record_;
    std::string sourceName_;
    Sha1Context digest_;
};

}  // namespace sarvel
