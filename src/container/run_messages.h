#pragma once
// The messages that more than one container run shows, in one place so that their words and
// topics stay the same everywhere.

#include <string>

#include "platform/interaction.h"

namespace sarvel {

// "Write error, disk may be full."
void ShowWriteError(Interaction& ui);

// "<path> is 4 GB or larger.\rA QEX file cannot hold files of that size."
std::string FileTooLargeText(const std::string& path);

// "The QEX file would be 4 GB or larger, which the format cannot describe.\r..."
void ShowContainerTooLarge(Interaction& ui);

}  // namespace sarvel
