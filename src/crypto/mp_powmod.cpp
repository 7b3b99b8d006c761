// Left-to-right exponentiation. Odd moduli (every modulus the program uses) go through
// Montgomery arithmetic with a sliding window; even ones through plain square-and-multiply
// with long-division reduction. Either way the observer sees one step per exponent bit.

#include "crypto/mp_powmod.h"

#include <algorithm>

#include "crypto/mp_montgomery.h"
#include "platform/secure_memory.h"

namespace sarvel {

namespace {

unsigned bitAt(const uint32_t* e, size_t i) {
    return (e[i / 32] >> (i % 32)) & 1u;
}

// Counts exponent bits for the observer and records a cancel in the context.
class BitSteps {
  public:
    BitSteps(ExponentiationContext* context, size_t total) : context_(context), total_(total) {}

    // Returns false once the observer has cancelled.
    bool step() {
        ++done_;
        if (context_ == nullptr || context_->observer == nullptr) return true;
        int percent = ExponentiationObserver::kNoMeter;
        if (context_->showProgress) {
            percent =
                static_cast<int>(context_->offset + uint64_t{done_} * context_->scale / total_);
        }
        if (context_->observer->step(percent)) return true;
        context_->cancelled = true;
        return false;
    }

  private:
    ExponentiationContext* context_;
    size_t total_;
    size_t done_ = 0;
};

// Window width for an exponent of the given bit length.
size_t windowBits(size_t bits) {
    if (bits > 671) return 6;
    if (bits > 239) return 5;
    if (bits > 79) return 4;
    if (bits > 23) return 3;
    return 1;
}

// The window of at most w bits whose top is bit `top` and whose lowest bit is set.
unsigned windowAt(const uint32_t* e, size_t top, size_t w, size_t& low) {
    low = top + 1 >= w ? top + 1 - w : 0;
    while (bitAt(e, low) == 0) ++low;
    unsigned value = 0;
    for (size_t b = top + 1; b-- > low;) value = (value << 1) | bitAt(e, b);
    return value;
}

// Stack workspace of one exponentiation, wiped (as far as used) when it ends.
class PowWorkspace {
  public:
    static constexpr size_t kTableSize = 32;  // odd powers for windows of up to 6 bits
    uint64_t table[kTableSize][kMontMaxWords];
    uint64_t acc[kMontMaxWords];
    uint64_t square[kMontMaxWords];
    size_t tableUsed = 0;
    ~PowWorkspace() {
        secureZero(table, tableUsed * sizeof table[0]);
        secureZero(acc, sizeof acc);
        secureZero(square, sizeof square);
    }
};

bool powMontgomery(MpNumber& result, const MpNumber& base, const uint32_t* e, size_t bits, size_t n,
                   const MontgomeryModulus& mont, BitSteps& steps) {
    PowWorkspace ws;
    const size_t w = windowBits(bits);
    const size_t words = mont.words();
    ws.tableUsed = size_t{1} << (w - 1);
    mont.toMontgomery(ws.table[0], std::span(base.data(), n));
    if (w > 1) {
        mont.square(ws.square, ws.table[0]);
        for (size_t i = 1; i < (size_t{1} << (w - 1)); ++i) {
            mont.mul(ws.table[i], ws.table[i - 1], ws.square);
        }
    }

    // The top window only selects the starting power; its lower bits are stepped over.
    size_t low;
    unsigned value = windowAt(e, bits - 1, w, low);
    std::copy(ws.table[value >> 1], ws.table[value >> 1] + words, ws.acc);
    bool going = true;
    for (size_t b = bits - 1; b > low && going; --b) going = steps.step();

    size_t next = low;  // bits below `next` are still to do
    while (going && next > 0) {
        size_t top = next - 1;
        if (bitAt(e, top) == 0) {
            mont.square(ws.acc, ws.acc);
            going = steps.step();
            next = top;
            continue;
        }
        value = windowAt(e, top, w, low);
        for (size_t b = top + 1; b-- > low && going;) {
            mont.square(ws.acc, ws.acc);
            if (b == low) mont.mul(ws.acc, ws.acc, ws.table[value >> 1]);
            going = steps.step();
        }
        next = low;
    }
    result.fill(0);
    mont.fromMontgomery(std::span(result.data(), n), ws.acc);
    return going;
}

bool pow2Montgomery(MpNumber& result, const uint32_t* e, size_t bits, size_t n,
                    const MontgomeryModulus& mont, BitSteps& steps) {
    PowWorkspace ws;
    mont.one(ws.acc);
    mont.twice(ws.acc, ws.acc);
    bool going = true;
    for (size_t b = bits - 1; b-- > 0 && going;) {
        mont.square(ws.acc, ws.acc);
        if (bitAt(e, b) != 0) mont.twice(ws.acc, ws.acc);
        going = steps.step();
    }
    result.fill(0);
    mont.fromMontgomery(std::span(result.data(), n), ws.acc);
    return going;
}

// Square-and-multiply with MpSquare / MpMul and MpMod, for moduli Montgomery cannot take.
// baseIsTwo multiplies by doubling instead of by `base`.
bool powPlain(MpNumber& result, const MpNumber& base, bool baseIsTwo, const uint32_t* e,
              size_t bits, size_t n, const MpNumber& modulus, BitSteps& steps) {
    MpNumber acc{};
    MpWide wide{};
    if (baseIsTwo) {
        acc[0] = 2;
    } else {
        std::copy(base.begin(), base.begin() + n, acc.begin());
    }
    bool going = true;
    for (size_t b = bits - 1; b-- > 0 && going;) {
        MpSquare(wide.data(), acc.data(), 2 * n, n);
        MpMod(wide.data(), modulus.data(), 2 * n, n);
        if (bitAt(e, b) != 0) {
            if (baseIsTwo) {
                MpShiftLeft1(wide.data(), wide.data(), 2 * n, n);
            } else {
                MpMul(wide.data(), wide.data(), base.data(), 2 * n, n, n);
            }
            MpMod(wide.data(), modulus.data(), 2 * n, n);
        }
        std::copy(wide.begin(), wide.begin() + n, acc.begin());
        going = steps.step();
    }
    MpMod(acc.data(), modulus.data(), n, n);
    result.fill(0);
    std::copy(acc.begin(), acc.begin() + n, result.begin());
    secureZero(acc.data(), sizeof acc);
    secureZero(wide.data(), sizeof wide);
    return going;
}

bool powMod(MpNumber& result, const MpNumber* base, const MpNumber& exponent, size_t n,
            const MpNumber& modulus, ExponentiationContext* context) {
    n = std::min(n, kMpLimbs);
    if (context != nullptr) context->cancelled = false;
    const size_t bits = MpBitLength(exponent.data(), n);
    if (bits == 0) {
        result = MpFromWord(1);
        return true;
    }
    BitSteps steps(context, bits - 1);
    MontgomeryModulus mont;
    if (mont.init(std::span(modulus.data(), n))) {
        return base == nullptr
                   ? pow2Montgomery(result, exponent.data(), bits, n, mont, steps)
                   : powMontgomery(result, *base, exponent.data(), bits, n, mont, steps);
    }
    static const MpNumber kNoBase{};
    return powPlain(result, base != nullptr ? *base : kNoBase, base == nullptr, exponent.data(),
                    bits, n, modulus, steps);
}

}  // namespace

bool MpPowMod(MpNumber& result, const MpNumber& base, const MpNumber& exponent, size_t n,
              const MpNumber& modulus, ExponentiationContext* context) {
    return powMod(result, &base, exponent, n, modulus, context);
}

bool MpPow2Mod(MpNumber& result, const MpNumber& exponent, const MpNumber& modulus, size_t n,
               ExponentiationContext* context) {
    return powMod(result, nullptr, exponent, n, modulus, context);
}

}  // namespace sarvel
