#pragma once
// How a long exponentiation reports its progress and learns of a Cancel: after every
// exponent bit it calls its observer, which moves a meter (when one is shown), lets the user
// interface breathe and answers whether to go on.

#include <cstdint>
#include <string>

#include "platform/interaction.h"

namespace sarvel {

class ExponentiationObserver {
  public:
    // Percent value passed when the exponentiation moves no meter.
    static constexpr int kNoMeter = -1;

    virtual ~ExponentiationObserver() = default;
    // Called once per exponent bit below the highest. percent is the meter position, or
    // kNoMeter. Returns false to cancel: the exponentiation stops after this bit.
    virtual bool step(int percent) = 0;
};

// The state one exponentiation runs under. The meter shows
//     offset + (bit step × scale) / (exponent bits − 1)
// so that a caller can spread several exponentiations over one 0..100 meter.
struct ExponentiationContext {
    ExponentiationObserver* observer = nullptr;  // none: runs to the end, no meter
    bool showProgress = false;                   // move the meter (else steps get kNoMeter)
    uint32_t scale = 100;
    uint8_t offset = 0;
    bool cancelled = false;  // cleared when an exponentiation starts, set by a cancel
};

// Shows an exponentiation in the Interaction's exponentiation window (caption, one line, one
// meter, Cancel).
class InteractionMeter : public ExponentiationObserver {
  public:
    InteractionMeter(Interaction& interaction, std::string caption, std::string line);
    bool step(int percent) override;

  private:
    Interaction& interaction_;
    Progress state_;
};

}  // namespace sarvel
