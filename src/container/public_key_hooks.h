#pragma once
// Where the public-key runs plug into the container engines. The engines know the layout of
// headers and key blocks; the key subsystem knows recipients, trustees and key wrapping.

#include <cstdint>
#include <optional>
#include <vector>

#include "container/container_format.h"
#include "platform/interaction.h"
#include "platform/secure_memory.h"

namespace sarvel {

using SessionKey = SecureBytes<20>;

// Receives the key blocks of a public-key container while it is written.
class KeyBlockSink {
  public:
    virtual ~KeyBlockSink() = default;
    // Writes one block in the layout of the run's algorithm; false after a write error.
    virtual bool writeKeyBlock(const KeyBlock& block) = 0;
};

// Encryption for recipients (and trustees). The caller has run the recipient dialog and
// loaded the trustees before handing this to the engine.
class SessionKeyWrapper {
  public:
    virtual ~SessionKeyWrapper() = default;
    virtual uint16_t recipientCount() const = 0;   // 1..250
    virtual uint8_t trusteeCount() const = 0;      // 0..10
    virtual uint8_t trusteeThreshold() const = 0;  // 0 when no trustees
    // Draws the run's 20-byte session key from the pool generator.
    virtual void drawSessionKey(Algorithm algorithm, SessionKey& sessionKey) = 0;
    // Writes one key block per recipient, then one per trustee, through sink, showing its own
    // progress ("Encrypting public session key", "Recipient i of n", ...). Returns false when
    // the user cancelled or a write failed; the engine then removes the output and reports.
    virtual bool writeKeyBlocks(Algorithm algorithm, const SessionKey& sessionKey,
                                KeyBlockSink& sink, Interaction& ui) = 0;
};

// What an open public-key container offers for unlocking.
struct PublicKeyContainer {
    ContainerType type;
    PublicKeyHeader header;
    std::vector<KeyBlock> recipients;  // header.recipientCount rows
    std::vector<KeyBlock> trustees;    // header.trusteeCount rows
};

// A candidate session key and where it came from; the engine checks it against the header's
// check value and reports "Password is incorrect" or "At least 1 trustee password was
// incorrect" on a mismatch.
struct UnlockedKey {
    SessionKey key;
    bool fromTrustees = false;
};

// Decryption with a private key or trustee shares: the private-key prompt and unwrapping.
class SessionKeyUnlocker {
  public:
    virtual ~SessionKeyUnlocker() = default;
    // Prompts as needed (caption = source name) and recovers the session key; nothing when
    // cancelled or failed (after its own message).
    virtual std::optional<UnlockedKey> unlock(const PublicKeyContainer& container,
                                              std::string_view sourceName, Interaction& ui) = 0;
};

}  // namespace sarvel
