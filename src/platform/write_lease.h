#pragma once
// A write lease (fcntl F_SETLEASE, F_WRLCK) on a file we change in place for a short while,
// such as the slack behind a file's end. The kernel grants it only while no other descriptor
// of the file is open anywhere, and tells us when another process opens the file afterwards:
// its open waits until we give the lease up, so we can put the file back first.
//
// The kernel announces a lease break with SIGIO, whose default action ends the process; while
// a lease is held SIGIO is ignored and the break is seen by asking, in broken().

#include <csignal>

namespace sarvel {

class WriteLease {
  public:
    // Tries to take the lease on fd (open for writing). held() tells whether it was granted.
    explicit WriteLease(int fd);
    ~WriteLease();  // releases the lease
    WriteLease(const WriteLease&) = delete;
    WriteLease& operator=(const WriteLease&) = delete;

    bool held() const { return held_; }
    // True once another process has opened the file (or asked to): stop, restore, release.
    bool broken() const;
    void release();
    // Takes the lease again after release(); false when the file is open elsewhere by now.
    bool take();

  private:
    int fd_;
    bool held_ = false;
    struct sigaction oldAction_ {};
};

}  // namespace sarvel
