/*
 * Holds a Linux write lease on one descriptor: take() first sets SIGIO to ignored, saving the old
 * action, and restores it if the lease is refused; release() drops the lease and puts the saved
 * action back.
 */
#include "platform/write_lease.h"

#include <fcntl.h>

namespace sarvel {

WriteLease::WriteLease(int fd) : fd_(fd) {
    take();
}

bool WriteLease::take() {
    if (held_) return true;
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    if (::sigaction(SIGIO, &ignore, &oldAction_) != 0) return false;
    held_ = ::fcntl(fd_, F_SETLEASE, F_WRLCK) == 0;
    if (!held_) ::sigaction(SIGIO, &oldAction_, nullptr);
    return held_;
}

WriteLease::~WriteLease() {
    release();
}

bool WriteLease::broken() const {
    return held_ && ::fcntl(fd_, F_GETLEASE) != F_WRLCK;
}

void WriteLease::release() {
    if (!held_) return;
    ::fcntl(fd_, F_SETLEASE, F_UNLCK);
    ::sigaction(SIGIO, &oldAction_, nullptr);
    held_ = false;
}

}  // namespace sarvel
