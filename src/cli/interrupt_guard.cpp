#include "cli/interrupt_guard.h"

#include <csignal>

namespace sarvel::cli {
namespace {

// A signal handler can only reach a flag of static storage; it is the one such flag of the
// program and only the guard's owner reads it.
volatile std::sig_atomic_t gInterrupts = 0;
struct sigaction gOldInt;
struct sigaction gOldTerm;

void onInterrupt(int signal) {
    if (gInterrupts != 0) {
        // Asked twice: stop at once with the default action.
        std::signal(signal, SIG_DFL);
        std::raise(signal);
        return;
    }
    gInterrupts = 1;
}

}  // namespace

InterruptGuard::InterruptGuard() {
    gInterrupts = 0;
    struct sigaction action {};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: a blocked terminal read returns with EINTR
    sigaction(SIGINT, &action, &gOldInt);
    sigaction(SIGTERM, &action, &gOldTerm);
}

InterruptGuard::~InterruptGuard() {
    sigaction(SIGINT, &gOldInt, nullptr);
    sigaction(SIGTERM, &gOldTerm, nullptr);
}

bool InterruptGuard::interrupted() {
    return gInterrupts != 0;
}

}  // namespace sarvel::cli
