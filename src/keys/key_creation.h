#pragma once
// Making a new key pair into a key ring: the group from a fresh prime search or from the
// built-in prime table, the generator, the public value from the password-derived exponent,
// and the record inserted in owner order.

#include <optional>
#include <string>

#include "crypto/mp_number.h"
#include "crypto/random.h"
#include "keys/key_form.h"
#include "keys/key_record.h"
#include "platform/interaction.h"

namespace sarvel {

struct KeyRequest {
    KeyForm form;
    int bits = 512;             // 512, 1024 or 1536
    bool pregenerated = false;  // take the group from the built-in table
};

// Runs the whole creation with its windows and messages; the new record when it was added.
std::optional<KeyRecord> CreateKey(const std::string& ringPath, const KeyRequest& request,
                                   RandomBytes& random, Interaction& ui);

// The record for a finished group and public value (owner text from name and e-mail,
// expiry, numbers, CRC).
KeyRecord BuildKeyRecord(const KeyForm& form, int bits, uint32_t keyId, uint16_t counter,
                         const MpNumber& q, const MpNumber& g, const MpNumber& p,
                         const MpNumber& y);

}  // namespace sarvel
