#pragma once
// The search for a fresh key group: a 160-bit prime q, then a prime p = k·q + 1 of the size
// asked for, both found by walking an arithmetic progression X, X + Y, X + 2Y, ... through a
// sieve of 32768 candidates and the Rabin-Miller test to the bases 2, 3, 5, 7 and 11.
//
// The search shows its progress in the Interaction's prime search window: the q row and the
// p row with their failed and passed counts and their status ("Working", "Done"). It lets the
// interface breathe after every exponent bit and stops when the window is cancelled.

#include <array>
#include <cstddef>
#include <cstdint>

#include "crypto/group_parameters.h"
#include "crypto/mp_number.h"
#include "crypto/mp_progress.h"
#include "crypto/random.h"
#include "crypto/small_primes.h"
#include "platform/interaction.h"

namespace sarvel {

enum class SearchOutcome { Found, Cancelled, RangeExhausted, UnsupportedSize };

class PrimeSearch : private ExponentiationObserver {
  public:
    static constexpr size_t kSieveBits = 32768;

    PrimeSearch(RandomBytes& random, Interaction& interaction);
    ~PrimeSearch() override;
    PrimeSearch(const PrimeSearch&) = delete;
    PrimeSearch& operator=(const PrimeSearch&) = delete;

    // The full search for a size of 512, 1024 or 1536 bits. On Found, group() holds q, the
    // counter, k (counter included) and p. A range without a prime shows
    // "Prime not found in sieve range." as an error. The progress window is closed at the end.
    SearchOutcome GenerateGroup(int bits);
    // The p half of the search alone, for a given 160-bit prime q (the q row shows "Done"):
    // how a table of groups sharing one q per row is made.
    SearchOutcome FindModulus(const MpNumber& q, int bits);
    const GroupParameters& group() const { return group_; }

    // The steps, open for tests: set the candidate, the step and the candidate's top limb
    // index, then sieve or search.
    void SetCandidate(const MpNumber& x, const MpNumber& y, size_t topLimb);
    void SieveCandidates();
    // Walks the progression until a prime is found (left in candidate()), the sieve range is
    // used up or the search is cancelled. Counts go to the given row of the window.
    SearchOutcome FindPrime(PrimeRow& row);

    const MpNumber& candidate() const { return x_; }
    uint16_t counter() const { return counter_; }
    bool sieveBit(size_t i) const { return (sieve_[i / 32] >> (i % 32)) & 1u; }

  private:
    bool step(int percent) override;  // one exponent bit: keep the window alive
    bool show();                      // refresh the window; false once cancelled
    bool testCandidate(PrimeRow& row);
    void advance();
    void start(int bits);
    SearchOutcome modulusPhase(int bits);
    SearchOutcome finish(SearchOutcome outcome);

    RandomBytes& random_;
    Interaction& interaction_;
    SmallPrimeTable primes_;
    std::array<uint32_t, kSieveBits / 32> sieve_{};
    MpNumber x_{};
    MpNumber y_{};
    size_t topLimb_ = 4;
    size_t word_ = kSieveBits / 32;
    uint32_t mask_ = 1;
    uint16_t counter_ = 0;
    bool cancelled_ = false;
    ExponentiationContext exponentiation_;
    Progress window_;
    GroupParameters group_;
};

}  // namespace sarvel
