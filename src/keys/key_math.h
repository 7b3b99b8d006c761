#pragma once
// The group arithmetic of keys: the private exponent from a password, the numbers of a
// record, and modular exponentiations shown in the exponentiation window.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "crypto/mp_number.h"
#include "crypto/mp_progress.h"
#include "keys/key_record.h"
#include "platform/interaction.h"

namespace sarvel {

// A number that holds a secret (private exponent, nonce, ephemeral exponent); wiped when it
// goes out of scope.
struct SecretNumber {
    MpNumber value{};
    SecretNumber() = default;
    SecretNumber(const SecretNumber&) = delete;
    SecretNumber& operator=(const SecretNumber&) = delete;
    ~SecretNumber();
};

// x = SHA-1(password bytes, key id most significant byte first) read as a big-endian number,
// with bit 159 cleared, so x < 2^159 < q.
void DerivePrivateExponent(std::string_view password, uint32_t keyId, SecretNumber& x);

// The numbers of a record (checked with KeyRecordProblem first).
struct KeyGroup {
    MpNumber p{}, g{}, q{}, y{};
    size_t words = 0;  // 32-bit limbs of p: 16, 32 or 48
    int bits = 0;
};
KeyGroup GroupOfRecord(const KeyRecord& record);

// Where an exponentiation shows itself: the exponentiation window with its caption and
// line, the meter running from offset over scale percent. A null ui runs without a window.
struct ShownAs {
    Interaction* ui = nullptr;
    std::string caption;
    std::string line;
    uint8_t offset = 0;
    uint32_t scale = 100;
};

// out = base^exponent mod modulus over `words` limbs. False when the user cancelled.
bool PowMod(MpNumber& out, const MpNumber& base, const MpNumber& exponent, const MpNumber& modulus,
            size_t words, const ShownAs& shown);

// out = 2^exponent mod modulus.
bool Pow2Mod(MpNumber& out, const MpNumber& exponent, const MpNumber& modulus, size_t words,
             const ShownAs& shown);

// x mod m for x of up to 96 limbs and m of 5 limbs (the group order).
MpNumber ModQ(const uint32_t* x, size_t xLimbs, const MpNumber& q);

// True when a number of `words` limbs is 0 or 1.
bool IsZeroOrOne(const MpNumber& x);

}  // namespace sarvel
