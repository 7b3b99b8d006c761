/*
 * Unlocks a public-key container's session key. PrivateKeyUnlocker::unlock asks its prompt for a
 * block, the user's own key and a password, then unwraps that block. A recipient block yields the
 * key at once. Trustee blocks each yield one numbered share until the header's threshold of
 * distinct blocks is met, and the shares are then combined. RingKeyPrompt answers from a ring path
 * and labels given up front, offering the recipient path once and each trustee label once.
 */
#include "keys/private_key_unlock.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "keys/key_ring.h"
#include "keys/key_wrap.h"
#include "keys/trustee_shares.h"

namespace sarvel {
namespace {

std::string BlockLabel(const KeyBlock& block) {
    return KeyLabel(block.sizeCode, block.keyId);
}

const KeyBlock* BlockOf(const PublicKeyContainer& container, const PrivateKeyChoice& choice) {
    const auto& rows = choice.trustee ? container.trustees : container.recipients;
    return choice.row < rows.size() ? &rows[choice.row] : nullptr;
}

// Unwraps one block; false after a message or a cancel.
bool UnwrapChoice(const PrivateKeyChoice& choice, const KeyBlock& block, Interaction& ui,
                  SecureBytes<20>& secret, bool& cancelled) {
    const std::string label = BlockLabel(block);
    const ShownAs shown{
        &ui, choice.trustee ? "Decrypting trustee key share" : "Decrypting private session key",
        "Public Key ID = " + label, 0, 100};
    const UnwrapStatus status = UnwrapKey(choice.password.view(), choice.own, block, shown, secret);
    // progressEnd runs for every status, so the progress window closes before any of the messages
    // below is shown.
    ui.progressEnd();
    switch (status) {
        case UnwrapStatus::Ok:
            return true;
        case UnwrapStatus::Cancelled:
            cancelled = true;
            return false;
        case UnwrapStatus::KeyMismatch:
            ui.message(Box::Error, std::string("Public key mismatch.  Your key must match\rone of "
                                               "the key IDs in the ") +
                                       (choice.trustee ? "trustee" : "recipient") + " box.");
            return false;
        case UnwrapStatus::DamagedBlock:
            ui.message(Box::Error, "The key block for " + label + " is damaged.");
            return false;
        case UnwrapStatus::DamagedKey:
            ui.message(Box::Error,
                       DamagedKeyMessage(choice.own, KeyRecordProblem(choice.own).value_or("")));
            return false;
    }
    return false;
}

}  // namespace

std::optional<UnlockedKey> PrivateKeyUnlocker::unlock(const PublicKeyContainer& container,
                                                      std::string_view sourceName,
                                                      Interaction& ui) {
    // The threshold is read once, and each trustee answer is checked against it, since a zero
    // threshold or one above the number of trustee blocks could never be reached.
    const size_t threshold = container.header.trusteeThreshold;
    std::array<bool, kMaxTrusteeCount> used{};
    std::vector<NumberedShare> shares;
    for (;;) {
        auto choice = prompt_.choose(container, sourceName, ui);
        if (!choice) return std::nullopt;
        const KeyBlock* block = BlockOf(container, *choice);
        if (block == nullptr) return std::nullopt;
        const std::string label = BlockLabel(*block);
        if (choice->trustee) {
            if (threshold == 0 || threshold > container.trustees.size() ||
                choice->row >= kMaxTrusteeCount) {
                ui.message(Box::Error, "The trustee threshold of this file cannot be met.");
                return std::nullopt;
            }
            if (used[choice->row]) {
                ui.message(Box::Error, "Trustee key " + label + " was already selected.");
                // continue asks the prompt again instead of failing, so a duplicate pick does not
                // lose the shares already held.
                continue;
            }
        }
        SecureBytes<20> secret;
        bool cancelled = false;
        if (!UnwrapChoice(*choice, *block, ui, secret, cancelled)) {
            if (cancelled) return std::nullopt;
            // A failure already reported by a message also asks the prompt again. RingKeyPrompt
            // then moves on to its next trustee label or, on the recipient path, answers nothing,
            // which ends the loop.
            continue;
        }
        UnlockedKey unlocked;
        if (!choice->trustee) {
            std::copy_n(secret.data(), 20, unlocked.key.data());
            return unlocked;
        }
        used[choice->row] = true;
        NumberedShare share;
        // Shares are numbered by block row plus one, so with trustee rows 0 and 2 unlocked the
        // shares carry the numbers 1 and 3.
        share.trustee = static_cast<int>(choice->row) + 1;
        std::copy_n(secret.data(), 20, share.share.data());
        shares.push_back(std::move(share));
        prompt_.shareDecrypted(choice->row, shares.size(), threshold);
        // With a threshold of 3 the loop returns after the third distinct share; the first two
        // shares each produce the progress message below.
        if (shares.size() == threshold) {
            CombineShares(static_cast<int>(threshold), std::move(shares), unlocked.key.data());
            unlocked.fromTrustees = true;
            return unlocked;
        }
        ui.message(Box::Information, std::to_string(shares.size()) + " of " +
                                         std::to_string(threshold) +
                                         " trustee shares required have been decrypted so far.");
    }
}

std::optional<KeyRecord> RingKeyPrompt::ownKey(const std::string& label, Interaction& ui) {
    // Reads the ring again on each call and returns the first record whose label matches. A ring
    // read error is reported here, while a missing label returns nothing silently so that choose
    // reports it.
    KeyRing ring = ReadKeyRing(ringPath_, SIZE_MAX);
    if (ring.status != RingStatus::Ok) {
        ui.message(Box::Error, RingErrorText(ring.status, RingFileName(ringPath_)));
        return std::nullopt;
    }
    for (const KeyRecord& record : ring.records) {
        if (KeyLabel(record) == label) return record;
    }
    return std::nullopt;
}

std::optional<PrivateKeyChoice> RingKeyPrompt::choose(const PublicKeyContainer& container,
                                                      std::string_view sourceName,
                                                      Interaction& ui) {
    PrivateKeyChoice choice;
    std::string label;
    if (!trustees_.empty()) {
        // Each call uses up one trustee label, so the prompt stops the unlock loop once every
        // label has been offered, even if some unwraps failed.
        if (nextTrustee_ >= trustees_.size()) return std::nullopt;
        label = trustees_[nextTrustee_++];
        choice.trustee = true;
        size_t row = 0;
        while (row < container.trustees.size() && BlockLabel(container.trustees[row]) != label)
            ++row;
        if (row == container.trustees.size()) {
            ui.message(Box::Error,
                       "Public key mismatch.  Your key must match\rone of the key IDs "
                       "in the trustee box.");
            return std::nullopt;
        }
        choice.row = row;
    } else {
        // recipientTried_ makes the recipient path answer only once, so a failed unwrap ends the
        // unlock instead of repeating the same choice.
        if (recipientTried_) return std::nullopt;
        recipientTried_ = true;
        KeyRing ring = ReadKeyRing(ringPath_, SIZE_MAX);
        if (ring.status != RingStatus::Ok) {
            ui.message(Box::Error, RingErrorText(ring.status, RingFileName(ringPath_)));
            return std::nullopt;
        }
        bool found = false;
        for (size_t row = 0; row < container.recipients.size() && !found; ++row) {
            const std::string candidate = BlockLabel(container.recipients[row]);
            // When a key label is given, only the block with that label is considered; without
            // one, the first block whose label is any key in the ring wins.
            if (!keyLabel_.empty() && candidate != keyLabel_) continue;
            for (const KeyRecord& record : ring.records) {
                if (KeyLabel(record) == candidate) {
                    choice.row = row;
                    label = candidate;
                    found = true;
                    break;
                }
            }
        }
        if (!found) {
            ui.message(Box::Error,
                       "Public key mismatch.  Your key must match\rone of the key IDs "
                       "in the recipient box.");
            return std::nullopt;
        }
    }
    // The own key is looked up again through ownKey, which rereads the ring; on the trustee path
    // this is the only check that the label belongs to a key of the ring.
    auto own = ownKey(label, ui);
    if (!own) {
        ui.message(Box::Error, "No public key selected.");
        return std::nullopt;
    }
    choice.own = *own;
    auto password = ui.askPassword("Decrypt " + std::string(sourceName) + ": key " + label, true);
    if (!password) return std::nullopt;
    if (password->empty()) {
        ui.message(Box::Error, "No password entered.");
        return std::nullopt;
    }
    choice.password = std::move(*password);
    return choice;
}

}  // namespace sarvel
