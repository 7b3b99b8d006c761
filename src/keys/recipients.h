#pragma once
// The recipient list of a public-key encryption and the wrapping of the session key for it:
// one key block per recipient, then one per trustee carrying that trustee's share.

#include <cstdint>
#include <vector>

#include "container/public_key_hooks.h"
#include "crypto/random.h"
#include "keys/key_record.h"
#include "platform/interaction.h"

namespace sarvel {

constexpr size_t kMaxRecipientCount = 250;

enum class AddOutcome { Added, Skipped, Stopped };

class RecipientList {
  public:
    // Adds a key: refuses a 251st ("Maximum limit of 250 recipients has been reached.") and
    // a damaged record, and asks (Yes, No, Cancel) before adding an expired key. The same
    // key may be added more than once.
    AddOutcome add(const KeyRecord& record, const CivilDate& today, Interaction& ui);
    void remove(size_t index);
    void clear() { records_.clear(); }
    const std::vector<KeyRecord>& records() const { return records_; }
    size_t size() const { return records_.size(); }

  private:
    std::vector<KeyRecord> records_;
};

// Plugs a recipient list (and the trustees with their threshold) into the encryption engine.
class RecipientKeyWrapper : public SessionKeyWrapper {
  public:
    RecipientKeyWrapper(std::vector<KeyRecord> recipients, std::vector<KeyRecord> trustees,
                        uint8_t threshold, RandomBytes& random);

    uint16_t recipientCount() const override;
    uint8_t trusteeCount() const override;
    uint8_t trusteeThreshold() const override;
    void drawSessionKey(Algorithm algorithm, SessionKey& sessionKey) override;
    bool writeKeyBlocks(Algorithm algorithm, const SessionKey& sessionKey, KeyBlockSink& sink,
                        Interaction& ui) override;

  private:
    std::vector<KeyRecord> recipients_;
    std::vector<KeyRecord> trustees_;
    uint8_t threshold_;
    RandomBytes& random_;
};

}  // namespace sarvel
