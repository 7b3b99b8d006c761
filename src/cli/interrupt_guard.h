#pragma once
// Ctrl-C during a run: the first SIGINT (or SIGTERM) only raises a flag, which the progress
// callback turns into a cancel so that the engines close and delete their partial output.
// A second one ends the program the ordinary way.

namespace sarvel::cli {

class InterruptGuard {
  public:
    InterruptGuard();   // installs the handlers
    ~InterruptGuard();  // restores the previous ones
    InterruptGuard(const InterruptGuard&) = delete;
    InterruptGuard& operator=(const InterruptGuard&) = delete;

    // True once an interrupt has arrived since the guard was installed.
    static bool interrupted();
};

}  // namespace sarvel::cli
