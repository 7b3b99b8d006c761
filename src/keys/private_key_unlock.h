#pragma once
// Opening a public-key container: the user picks a key block (a recipient's, or a trustee's)
// and his own key with its password; the session key is unwrapped, or, for trustees, shares
// are collected until the threshold is met and then combined. The engine then proves the key
// against the container's check value.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "container/public_key_hooks.h"
#include "keys/key_record.h"
#include "platform/interaction.h"
#include "platform/secure_memory.h"

namespace sarvel {

// One answer of the private-key prompt.
struct PrivateKeyChoice {
    bool trustee = false;  // a trustee block rather than a recipient block
    size_t row = 0;        // index into the container's recipient or trustee blocks
    KeyRecord own;         // the user's own key, read from a ring
    SecureString password;
};

// The private-key prompt: the dialog in the workbench, flags on the command line, a script
// in tests. Nothing when the user cancels.
class PrivateKeyPrompt {
  public:
    virtual ~PrivateKeyPrompt() = default;
    virtual std::optional<PrivateKeyChoice> choose(const PublicKeyContainer& container,
                                                   std::string_view sourceName,
                                                   Interaction& ui) = 0;
    // The share of trustee block `row` is in; `count` of `threshold` shares are decrypted now.
    virtual void shareDecrypted(size_t row, size_t count, size_t threshold) {
        (void)row;
        (void)count;
        (void)threshold;
    }
};

class PrivateKeyUnlocker : public SessionKeyUnlocker {
  public:
    explicit PrivateKeyUnlocker(PrivateKeyPrompt& prompt) : prompt_(prompt) {}
    std::optional<UnlockedKey> unlock(const PublicKeyContainer& container,
                                      std::string_view sourceName, Interaction& ui) override;

  private:
    PrivateKeyPrompt& prompt_;
};

// A prompt answered from a key ring and key labels given up front (the command line): the
// recipient block is the first whose label is a key of the ring (or the given key); trustee
// blocks are taken in the order of the trustee labels, each once. Every password is asked
// through askPassword.
class RingKeyPrompt : public PrivateKeyPrompt {
  public:
    RingKeyPrompt(std::string ringPath, std::string keyLabel, std::vector<std::string> trustees)
        : ringPath_(std::move(ringPath)),
          keyLabel_(std::move(keyLabel)),
          trustees_(std::move(trustees)) {}
    std::optional<PrivateKeyChoice> choose(const PublicKeyContainer& container,
                                           std::string_view sourceName, Interaction& ui) override;

  private:
    std::optional<KeyRecord> ownKey(const std::string& label, Interaction& ui);

    std::string ringPath_;
    std::string keyLabel_;
    std::vector<std::string> trustees_;
    size_t nextTrustee_ = 0;
    bool recipientTried_ = false;  // the recipient path offers its one key once
};

}  // namespace sarvel
