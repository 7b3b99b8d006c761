/*
 * Derives a private exponent from a password and key id, unpacks a key record's numbers into a
 * KeyGroup, and runs modular exponentiations through RunShown. RunShown builds an
 * ExponentiationContext, attaches a progress meter when a window is given, and reports whether the
 * user cancelled. SecretNumber wipes its limbs when it is destroyed, so derived exponents do not
 * outlive their scope.
 */
#include "keys/key_math.h"

#include <algorithm>
#include <memory>

#include "crypto/mp_powmod.h"
#include "crypto/sha1.h"
#include "platform/secure_memory.h"

namespace sarvel {
namespace {

// Runs one exponentiation under a context whose observer is the exponentiation window.
template <typename Run>
bool RunShown(const ShownAs& shown, Run run) {
    // The meter is declared before run is called and outlives it, so the raw observer pointer
    // stays valid for the whole exponentiation; with a null ui the context keeps its defaults and
    // no window is shown.
    ExponentiationContext context;
    std::unique_ptr<InteractionMeter> meter;
    if (shown.ui != nullptr) {
        meter = std::make_unique<InteractionMeter>(*shown.ui, shown.caption, shown.line);
        context.observer = meter.get();
        context.showProgress = true;
        context.scale = shown.scale;
        context.offset = shown.offset;
    }
    run(context);
    return !context.cancelled;
}

}  // namespace

SecretNumber::~SecretNumber() {
    secureZero(value.data(), sizeof value);
}

void DerivePrivateExponent(std::string_view password, uint32_t keyId, SecretNumber& x) {
    uint8_t id[4];
    // Most significant byte first: key id 0x12345678 is hashed as the bytes 12 34 56 78.
    for (int i = 0; i < 4; ++i) id[i] = static_cast<uint8_t>(keyId >> (24 - 8 * i));
    Sha1Context context;  // wipes itself
    Sha1Init(context);
    Sha1Update(context, reinterpret_cast<const uint8_t*>(password.data()), password.size());
    Sha1Update(context, id, sizeof id);
    Sha1Final(context);
    x.value.fill(0);
    // Limb i takes digest bytes 4i to 4i+3 with the first byte lowest; only five limbs are set,
    // and the rest stay zero from the fill.
    for (size_t limb = 0; limb < 5; ++limb) {
        const uint8_t* d = context.digest.data() + 4 * limb;
        x.value[limb] = static_cast<uint32_t>(d[0]) | static_cast<uint32_t>(d[1]) << 8 |
                        static_cast<uint32_t>(d[2]) << 16 | static_cast<uint32_t>(d[3]) << 24;
    }
    x.value[4] &= 0x7FFFFFFFu;
}

KeyGroup GroupOfRecord(const KeyRecord& record) {
    KeyGroup group;
    const size_t bytes = record.numberBytes();
    group.p = MpFromBytes(record.field(key_offset::kP), bytes);
    group.g = MpFromBytes(record.field(key_offset::kG), bytes);
    group.y = MpFromBytes(record.field(key_offset::kY), bytes);
    group.q = MpFromBytes(record.field(key_offset::kQ), kKeyQSize);
    // Each limb holds four bytes, so size code 1 gives 128 bytes and 32 words; nothing is
    // validated here.
    group.words = bytes / 4;
    group.bits = record.bits();
    return group;
}

bool PowMod(MpNumber& out, const MpNumber& base, const MpNumber& exponent, const MpNumber& modulus,
            size_t words, const ShownAs& shown) {
    return RunShown(shown, [&](ExponentiationContext& context) {
        MpPowMod(out, base, exponent, words, modulus, &context);
    });
}

bool Pow2Mod(MpNumber& out, const MpNumber& exponent, const MpNumber& modulus, size_t words,
             const ShownAs& shown) {
    return RunShown(shown, [&](ExponentiationContext& context) {
        MpPow2Mod(out, exponent, modulus, words, &context);
    });
}

MpNumber ModQ(const uint32_t* x, size_t xLimbs, const MpNumber& q) {
    MpWide wide{};
    // Longer inputs are cut to kMpWideLimbs limbs; shorter ones are zero-padded by the
    // value-initialised buffer.
    std::copy_n(x, std::min(xLimbs, kMpWideLimbs), wide.begin());
    MpMod(wide.data(), q.data(), kMpWideLimbs, 5);
    MpNumber result{};
    std::copy_n(wide.begin(), 5, result.begin());
    // The working buffer held the input being reduced, so it is wiped before returning.
    secureZero(wide.data(), sizeof wide);
    return result;
}

bool IsZeroOrOne(const MpNumber& x) {
    return x[0] <= 1 && std::all_of(x.begin() + 1, x.end(), [](uint32_t w) { return w == 0; });
}

}  // namespace sarvel
