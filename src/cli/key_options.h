#pragma once
// The public-key side of `sarvel encrypt` and `sarvel decrypt`, and what the key commands
// share: the key ring and key named on the command line or, when not given, the profile's
// default key ring and key; the pool generator seeded from the system's entropy.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/option_parser.h"
#include "cli/terminal_interaction.h"
#include "container/decrypt_engine.h"
#include "container/encrypt_engine.h"
#include "crypto/random.h"
#include "keys/key_record.h"
#include "keys/private_key_unlock.h"
#include "platform/interaction.h"

namespace sarvel::cli {

// The profile's "DefaultKeyRing" and "DefaultKeyID" ([Sarvel Options] of
// $XDG_CONFIG_HOME/sarvel/sarvel.ini, default ~/.config/sarvel/sarvel.ini); empty when unset.
struct KeyDefaults {
    std::string ring;
    std::string key;
};
KeyDefaults ReadKeyDefaults();

// --ring, else the profile's ring; empty when neither is set.
std::string RingOption(const OptionParser& options);
// --key, else the profile's key; empty when neither is set.
std::string KeyOption(const OptionParser& options);

// The record with that label from the ring; nothing after a message.
std::optional<KeyRecord> FindKey(const std::string& ring, const std::string& label,
                                 Interaction& ui);

// The pool generator of the command line, seeded from the system's entropy.
class PoolGenerator {
  public:
    PoolGenerator() : general_(GeneralRandom::FromClock()), pool_(general_, entropy_) {}
    RandomBytes& random() { return pool_; }

  private:
    GeneralRandom general_;
    SystemEntropy entropy_;
    PoolRandom pool_;
};

// Key labels of 512-bit keys start with "-" ("-0123ABCD"); standing alone they are moved
// behind a "--", so that the option parser takes them as arguments, not as options.
Arguments LabelsAsArguments(const Arguments& arguments, OptionSet allowed);

// Fills the request's public-key and signing attachments from the options, asking for the
// signing key's password. False after a message.
class EncryptKeys {
  public:
    EncryptKeys();
    ~EncryptKeys();
    bool prepare(const OptionParser& options, EncryptRequest& request, Interaction& ui);

  private:
    PoolGenerator pool_;
    std::unique_ptr<SessionKeyWrapper> wrapper_;
    std::unique_ptr<PlaintextSigner> signer_;
};

// The private-key prompt (before Open, which may need it for encrypted headers) and the
// signature verifier (after Open, once the signer is known).
class DecryptKeys {
  public:
    DecryptKeys();
    ~DecryptKeys();
    void beforeOpen(const OptionParser& options, DecryptEngine& engine);
    // When the signer's key is in the ring, the verification question is answered Yes.
    void afterOpen(DecryptEngine& engine, const std::string& containerPath,
                   TerminalInteraction& ui);

  private:
    std::string ring_;
    std::unique_ptr<PrivateKeyPrompt> prompt_;
    std::unique_ptr<SessionKeyUnlocker> unlocker_;
    std::unique_ptr<SignatureVerifier> verifier_;
};

}  // namespace sarvel::cli
