/*
 * Sets the process-wide signal disposition that must be in place before any output is written.
 */
#include "platform/process_setup.h"

#include <csignal>

namespace sarvel {

void PrepareProcess() {
    std::signal(SIGXFSZ, SIG_IGN);
}

}  // namespace sarvel
