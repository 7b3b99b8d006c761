/*
 * Relays exponentiation steps to an Interaction's progress window, keeping caption, line and meter
 * position together in one Progress state.
 */
#include "crypto/mp_progress.h"

#include <utility>

namespace sarvel {

InteractionMeter::InteractionMeter(Interaction& interaction, std::string caption, std::string line)
    : interaction_(interaction) {
    state_.window = ProgressWindow::Exponentiation;
    state_.caption = std::move(caption);
    state_.line = std::move(line);
}

bool InteractionMeter::step(int percent) {
    // With kNoMeter, the last meter position stays shown.
    if (percent != kNoMeter) state_.current = percent;
    return interaction_.progress(state_);
}

}  // namespace sarvel
