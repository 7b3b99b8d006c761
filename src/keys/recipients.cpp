/*
 * Collects recipient keys, checking the cap, damage and expiry for each. Through
 * RecipientKeyWrapper it gives the engine the block counts and a random session key, then writes
 * the key blocks: first one per recipient wrapping the whole session key, then, if any trustees
 * remain, one per trustee wrapping that trustee's share of the key.
 */
#include "keys/recipients.h"

#include "keys/key_wrap.h"
#include "keys/trustee_shares.h"

namespace sarvel {

AddOutcome RecipientList::add(const KeyRecord& record, const CivilDate& today, Interaction& ui) {
    // The cap returns Stopped rather than Skipped, so a caller adding many keys can end its loop
    // at the 251st.
    if (records_.size() >= kMaxRecipientCount) {
        ui.message(Box::Information, "Maximum limit of 250 recipients has been reached.");
        return AddOutcome::Stopped;
    }
    if (auto problem = KeyRecordProblem(record)) {
        ui.message(Box::Error, DamagedKeyMessage(record, *problem));
        return AddOutcome::Skipped;
    }
    if (IsExpired(record, today)) {
        const Reply reply = ui.message(
            Topic::AddExpiredRecipient, Box::Warning,
            "Key " + KeyLabel(record) + " expired " + DateText(record.expiry()) +
                " and may no\rlonger be secure.  You should contact the owner\rto get a new "
                "one.  Do you still want to add it\rto the recipient list?",
            Buttons::YesNoCancel);
        if (reply == Reply::Cancel) return AddOutcome::Stopped;
        // Any reply other than Yes or Cancel, such as No, skips only this key.
        if (reply != Reply::Yes) return AddOutcome::Skipped;
    }
    records_.push_back(record);
    return AddOutcome::Added;
}

void RecipientList::remove(size_t index) {
    if (index < records_.size()) records_.erase(records_.begin() + static_cast<ptrdiff_t>(index));
}

RecipientKeyWrapper::RecipientKeyWrapper(std::vector<KeyRecord> recipients,
                                         std::vector<KeyRecord> trustees, uint8_t threshold,
                                         RandomBytes& random)
    : recipients_(std::move(recipients)),
      trustees_(std::move(trustees)),
      threshold_(threshold),
      random_(random) {
    // A zero threshold drops the trustees here, so trusteeCount and trusteeThreshold both report 0
    // and no share blocks are written.
    if (threshold_ == 0) trustees_.clear();
}

uint16_t RecipientKeyWrapper::recipientCount() const {
    return static_cast<uint16_t>(recipients_.size());
}

uint8_t RecipientKeyWrapper::trusteeCount() const {
    return static_cast<uint8_t>(trustees_.size());
}

uint8_t RecipientKeyWrapper::trusteeThreshold() const {
    return trustees_.empty() ? 0 : threshold_;
}

void RecipientKeyWrapper::drawSessionKey(Algorithm, SessionKey& sessionKey) {
    random_.PoolRandomBytes(sessionKey.size(), sessionKey.data());
}

bool RecipientKeyWrapper::writeKeyBlocks(Algorithm algorithm, const SessionKey& sessionKey,
                                         KeyBlockSink& sink, Interaction& ui) {
    const size_t k = MaskedKeyLength(algorithm);
    auto wrapAll = [&](const std::vector<KeyRecord>& keys, const char* caption, const char* who,
                       auto secretOf) {
        for (size_t i = 0; i < keys.size(); ++i) {
            const ShownAs shown{
                &ui, caption,
                std::string(who) + std::to_string(i + 1) + " of " + std::to_string(keys.size()), 0,
                100};
            auto block = WrapKey(keys[i], secretOf(i), k, random_, shown);
            // A failed wrap or a sink that refuses a block stops the loop at once and no later
            // blocks are written, but progressEnd below still runs.
            if (!block || !sink.writeKeyBlock(*block)) return false;
        }
        return true;
    };
    bool ok = wrapAll(recipients_, "Encrypting public session key", "Recipient ",
                      [&](size_t) { return sessionKey.data(); });
    if (ok && !trustees_.empty()) {
        // Shares are made only after every recipient block is written, all from the same session
        // key, with threshold_ of them needed out of the trustee count; trustee i is given
        // shares[i].
        auto shares =
            MakeShares(sessionKey.data(), threshold_, static_cast<int>(trustees_.size()), random_);
        ok = wrapAll(trustees_, "Encrypting trustee key shares", "Trustee ",
                     [&](size_t i) { return shares[i].data(); });
    }
    ui.progressEnd();
    return ok;
}

}  // namespace sarvel
