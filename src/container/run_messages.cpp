/*
 * Holds the fixed texts for a write error and for the 4 GB limits. The two boxes are shown through
 * Interaction, while FileTooLargeText only builds the string for its caller.
 */
#include "container/run_messages.h"

namespace sarvel {

void ShowWriteError(Interaction& ui) {
    ui.message(Topic::WriteError, Box::Error, "Write error, disk may be full.", Buttons::Ok);
}

std::string FileTooLargeText(const std::string& path) {
    return path + " is 4 GB or larger.\rA QEX file cannot hold files of that size.";
}

void ShowContainerTooLarge(Interaction& ui) {
    ui.message(Box::Error,
               "The QEX file would be 4 GB or larger, which the format cannot describe.\r"
               "Encrypt fewer files at a time.");
}

}  // namespace sarvel
