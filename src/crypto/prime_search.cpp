/*
 * Searches for the two primes of a group: a random 160-bit q, then p of the requested size
 * stepping by 2q. Both searches share one candidate state (x_, step y_, top limb, sieve bitmap,
 * word and mask cursor, counter): SetCandidate fixes the progression, SieveCandidates clears the
 * bits of candidates with a small factor, and FindPrime walks the bits, running Rabin-Miller only
 * on survivors. The object is also the exponentiation observer, so each exponent bit refreshes the
 * window, and a cancel sets cancelled_, which every loop checks.
 */
#include "crypto/prime_search.h"

#include <algorithm>

#include "crypto/prime_rabin_miller.h"
#include "platform/secure_memory.h"

namespace sarvel {

namespace {

constexpr size_t kQLimbs = 5;
constexpr uint32_t kBases[] = {2, 3, 5, 7, 11};

// x mod m over n limbs, for a small m.
uint32_t remainderSmall(const MpNumber& x, size_t n, uint32_t m) {
    uint64_t r = 0;
    // Horner's rule from the top limb down; r stays below m, so (r << 32) | limb fits in 64 bits
    // for any 32-bit m.
    for (size_t i = n; i-- > 0;) r = ((r << 32) | x[i]) % m;
    return static_cast<uint32_t>(r);
}

}  // namespace

PrimeSearch::PrimeSearch(RandomBytes& random, Interaction& interaction)
    : random_(random), interaction_(interaction) {
    // Registering as observer makes step(), and through it show(), run during every
    // exponentiation.
    exponentiation_.observer = this;
    window_.window = ProgressWindow::PrimeSearch;
}

PrimeSearch::~PrimeSearch() {
    secureZero(x_.data(), sizeof x_);
    secureZero(y_.data(), sizeof y_);
}

bool PrimeSearch::step(int) {
    return show();
}

bool PrimeSearch::show() {
    // cancelled_ is set here and in the search loops and cleared only by start(), so once
    // cancelled every later show() returns false.
    if (!interaction_.progress(window_)) cancelled_ = true;
    return !cancelled_;
}

void PrimeSearch::SetCandidate(const MpNumber& x, const MpNumber& y, size_t topLimb) {
    x_ = x;
    y_ = y;
    // Clamped so that topLimb_ + 1 never exceeds kMpLimbs in the limb loops.
    topLimb_ = std::min(topLimb, kMpLimbs - 1);
}

void PrimeSearch::SieveCandidates() {
    if (primes_.count() == 0) primes_.BuildSmallPrimes();
    // Bit b of the sieve stands for candidate X + b·Y; all start as possible and each small prime
    // clears its multiples.
    sieve_.fill(0xFFFFFFFFu);
    const size_t n = topLimb_ + 1;
    for (size_t i = 0; i < primes_.count(); ++i) {
        const uint32_t m = primes_.primes()[i];
        const uint32_t r = remainderSmall(x_, n, m);
        uint32_t inverse;
        // For the q search the step Y is 2, whose inverse mod an odd m is (m + 1)/2: m = 7 gives
        // 4, and 2·4 = 8 = 1 (mod 7).
        if (topLimb_ == kQLimbs - 1) {
            inverse = (m + 1) / 2;  // the step is 2
        } else {
            const uint32_t step = remainderSmall(y_, kQLimbs + 1, m);
            if (step == 0) {
                // m divides the step: either every candidate or none is a multiple of m.
                if (r == 0) sieve_.fill(0);
                continue;
            }
            inverse = SmallModInverse(static_cast<uint16_t>(step), static_cast<uint16_t>(m));
        }
        // X + i·Y = 0 (mod m) for i = (m - r)·Y^-1 (mod m).
        const size_t start = static_cast<size_t>((uint64_t{m - r} * inverse) % m);
        for (size_t b = start; b < kSieveBits; b += m) sieve_[b / 32] &= ~(1u << (b % 32));
    }
    // Rewinds the cursor to bit 0 of word 0 for the fresh sieve.
    word_ = 0;
    mask_ = 1;
}

bool PrimeSearch::testCandidate(PrimeRow& row) {
    const size_t n = topLimb_ + 1;
    for (uint32_t base : kBases) {
        const bool passed = RabinMillerRound(x_, n, base, &exponentiation_);
        // A cancelled exponentiation returns false, so the cancel flags are checked before the
        // result could be counted as a failure.
        if (exponentiation_.cancelled || cancelled_) {
            cancelled_ = true;
            return false;
        }
        // Each base tested counts once in the row; the bases run in order and stop at the first
        // failure.
        ++(passed ? row.passed : row.failed);
        if (!show() || !passed) return false;
    }
    return true;
}

void PrimeSearch::advance() {
    // The cursor bit moves in step with x_, so sieve bit b stays matched to X + b·Y.
    MpAddInPlace(x_.data(), y_.data(), topLimb_ + 1);
    mask_ <<= 1;
    if (mask_ == 0) {
        mask_ = 1;
        ++word_;
    }
}

SearchOutcome PrimeSearch::FindPrime(PrimeRow& row) {
    counter_ = 0;
    row.failed = 0;
    row.passed = 0;
    // Starts the cursor past the last word so that the first pass of the loop builds the sieve.
    word_ = kSieveBits / 32;
    while (!cancelled_) {
        if (word_ == kSieveBits / 32) SieveCandidates();
        if ((sieve_[word_] & mask_) != 0 && testCandidate(row)) return SearchOutcome::Found;
        if (cancelled_) break;
        // counter_ grows by 2 per candidate and wraps to 0 after 32768 candidates, the size of the
        // sieve, so the range ends as the sieve runs out. For p it is also the amount the
        // multiplier has grown, since each step adds 2q.
        counter_ = static_cast<uint16_t>(counter_ + 2);
        if (counter_ == 0) {
            interaction_.message(Box::Error, "Prime not found in sieve range.", Buttons::Ok);
            cancelled_ = true;
            return SearchOutcome::RangeExhausted;
        }
        advance();
    }
    return SearchOutcome::Cancelled;
}

SearchOutcome PrimeSearch::finish(SearchOutcome outcome) {
    interaction_.progressEnd();
    return outcome;
}

void PrimeSearch::start(int bits) {
    group_ = GroupParameters{};
    cancelled_ = false;
    exponentiation_.showProgress = false;
    exponentiation_.cancelled = false;
    primes_.BuildSmallPrimes();
    window_.primeBits = bits;
}

SearchOutcome PrimeSearch::GenerateGroup(int bits) {
    if (!IsGroupSize(bits)) return SearchOutcome::UnsupportedSize;
    start(bits);
    window_.q = PrimeRow{0, 0, "Working"};
    window_.p = PrimeRow{0, 0, ""};
    if (!show()) return finish(SearchOutcome::Cancelled);

    // q: a random odd 160-bit start with its top two bits set, stepping by 2.
    SecureBytes<20> seed;
    random_.PoolRandomBytes(seed.size(), seed.data());
    MpNumber x = MpFromBytes(seed.data(), seed.size());
    // Forces an odd start with bits 159 and 158 set, so the start is a full 160-bit number.
    x[0] |= 1;
    x[kQLimbs - 1] |= 0xC0000000u;
    SetCandidate(x, MpFromWord(2), kQLimbs - 1);
    // The local copy is wiped once SetCandidate has taken it into x_.
    secureZero(x.data(), sizeof x);
    const SearchOutcome outcome = FindPrime(window_.q);
    if (outcome != SearchOutcome::Found) return finish(outcome);
    group_.q = x_;
    window_.q.status = "Done";
    return finish(modulusPhase(bits));
}

SearchOutcome PrimeSearch::FindModulus(const MpNumber& q, int bits) {
    if (!IsGroupSize(bits)) return SearchOutcome::UnsupportedSize;
    start(bits);
    group_.q = MpNumber{};
    // Only the low kQLimbs limbs of q are copied; the rest of group_.q stays zero.
    std::copy(q.begin(), q.begin() + kQLimbs, group_.q.begin());
    window_.q = PrimeRow{0, 0, "Done"};
    return finish(modulusPhase(bits));
}

SearchOutcome PrimeSearch::modulusPhase(int bits) {
    // p: from k·q + 1, stepping by 2q, so each step adds 2 to the multiplier.
    window_.p = PrimeRow{0, 0, "Working"};
    if (!show()) return SearchOutcome::Cancelled;
    // Limbs of p: 512, 1024 and 1536 bits give 16, 32 and 48.
    const size_t n = static_cast<size_t>(bits) / 32;
    MpNumber step{}, x{};
    // step = 2q, computed over one limb more than q so that the bit shifted out of q's top limb is
    // kept.
    MpShiftLeft1(step.data(), group_.q.data(), kQLimbs + 1, kQLimbs);
    DeriveMultiplier(group_.q, n - kQLimbs, group_.k);
    FormModulus(group_.k, group_.q, n, x);
    SetCandidate(x, step, n - 1);
    const SearchOutcome outcome = FindPrime(window_.p);
    if (outcome != SearchOutcome::Found) return outcome;

    // The counter is added to the multiplier, so the k stored in group_ includes the steps taken
    // to reach p.
    AddCounter(group_.k, counter_);
    group_.counter = counter_;
    group_.p = x_;
    group_.bits = bits;
    window_.p.status = "Done";
    show();
    interaction_.pause(500);
    return SearchOutcome::Found;
}

}  // namespace sarvel
