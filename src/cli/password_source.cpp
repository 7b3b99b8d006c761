/*
 * Supplies passwords one at a time from the terminal, a descriptor or a file. next() dispatches on
 * kind_. The terminal path opens /dev/tty afresh on every call with echo off. The file is opened
 * on the first next() or hasMoreLines() call and closed by the destructor, while a given
 * descriptor is never closed. Lines are read byte by byte through readByte(), which first hands
 * back any byte hasMoreLines() peeked into peeked_ (-3 meaning none). failure_ is cleared by each
 * next() and explains a returned nothing.
 */
#include "cli/password_source.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "cli/interrupt_guard.h"
#include "platform/write_all.h"

namespace sarvel::cli {
namespace {

// Longer lines are cut here; no password of a container can be longer than 50 characters.
constexpr size_t kMaxLine = 1024;

// Turns terminal echo off for its lifetime and restores the old settings, also when the read
// is interrupted.
class EchoOff {
  public:
    // When tcgetattr fails, as on a non-terminal, nothing is changed and active_ stays false, so
    // the destructor restores nothing. ICANON stays on, so reads still end at Enter. TCSAFLUSH
    // drops input typed before the switch.
    explicit EchoOff(int fd) : fd_(fd) {
        if (tcgetattr(fd_, &old_) != 0) return;
        termios quiet = old_;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL);
        quiet.c_lflag |= ICANON;
        active_ = tcsetattr(fd_, TCSAFLUSH, &quiet) == 0;
    }
    ~EchoOff() {
        if (active_) tcsetattr(fd_, TCSAFLUSH, &old_);
    }
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;

  private:
    int fd_;
    termios old_{};
    bool active_ = false;
};

void writeAll(int fd, std::string_view text) {
    WriteAll(fd, text);
}

}  // namespace

PasswordSource PasswordSource::fromDescriptor(int fd) {
    PasswordSource source;
    source.kind_ = Kind::Descriptor;
    source.fd_ = fd;
    return source;
}

PasswordSource PasswordSource::fromFile(std::string path) {
    PasswordSource source;
    source.kind_ = Kind::File;
    source.path_ = std::move(path);
    return source;
}

// Members start from their defaults (fd_ -1, ownsFd_ false), so the assignment's close step does
// nothing here.
PasswordSource::PasswordSource(PasswordSource&& other) noexcept {
    *this = std::move(other);
}

PasswordSource& PasswordSource::operator=(PasswordSource&& other) noexcept {
    if (this != &other) {
        // Any descriptor this object owns is closed first. The source is left at -1, not owning,
        // with peeked_ at -3, so its destructor closes nothing.
        if (ownsFd_ && fd_ >= 0) ::close(fd_);
        kind_ = other.kind_;
        fd_ = std::exchange(other.fd_, -1);
        ownsFd_ = std::exchange(other.ownsFd_, false);
        path_ = std::move(other.path_);
        failure_ = std::move(other.failure_);
        peeked_ = std::exchange(other.peeked_, -3);
    }
    return *this;
}

PasswordSource::~PasswordSource() {
    if (ownsFd_ && fd_ >= 0) ::close(fd_);
}

std::optional<SecureString> PasswordSource::next(std::string_view prompt) {
    failure_.clear();
    if (kind_ == Kind::Terminal) return readTerminal(prompt);
    if (kind_ == Kind::File && !openFile()) return std::nullopt;
    std::optional<SecureString> line = readLine();
    if (!line && failure_.empty()) {
        // A clean end of input with no earlier error gets a message naming the file or the
        // descriptor.
        failure_ = kind_ == Kind::File ? "no further password in " + path_
                                       : "no further password on descriptor " + std::to_string(fd_);
    }
    return line;
}

bool PasswordSource::hasMoreLines() {
    if (kind_ == Kind::Terminal) return false;
    if (kind_ == Kind::File && !openFile()) return false;
    // The byte read ahead is kept for the next readByte(). A peeked error (-2) reports false here
    // and surfaces again on the following read.
    if (peeked_ == -3) peeked_ = readByte();
    return peeked_ >= 0;
}

bool PasswordSource::openFile() {
    // An open descriptor is reused. After a failed open fd_ stays negative, so each later call
    // tries to open again.
    if (fd_ >= 0) return true;
    fd_ = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) {
        failure_ = "cannot open password file " + path_ + ": " + std::strerror(errno);
        return false;
    }
    ownsFd_ = true;
    return true;
}

int PasswordSource::readByte() {
    if (peeked_ != -3) return std::exchange(peeked_, -3);
    unsigned char byte = 0;
    for (;;) {
        ssize_t n = ::read(fd_, &byte, 1);
        if (n == 1) return byte;
        if (n == 0) return -1;
        // Reads broken by a signal are retried unless the interrupt guard reports Ctrl-C, which
        // ends the read as an error.
        if (errno == EINTR && !InterruptGuard::interrupted()) continue;
        return -2;
    }
}

// Byte by byte, so that nothing beyond the line is taken from a shared descriptor such as
// standard input.
std::optional<SecureString> PasswordSource::readLine() {
    char buffer[kMaxLine];
    size_t length = 0;
    bool any = false;
    int c;
    // Bytes past kMaxLine are dropped, but the line is still read to its newline so the next
    // password starts in the right place.
    while ((c = readByte()) >= 0) {
        any = true;
        if (c == '\n') break;
        if (length < kMaxLine) buffer[length++] = static_cast<char>(c);
    }
    if (c == -2) {
        secureZero(buffer, sizeof buffer);
        failure_ = InterruptGuard::interrupted() ? "interrupted" : "cannot read the password";
        return std::nullopt;
    }
    // any separates an empty line ("\n" gives an empty password) from the end of input. A last
    // line without a newline is still returned.
    if (!any) return std::nullopt;
    // "pw\r\n" yields "pw".
    if (length > 0 && buffer[length - 1] == '\r') --length;
    SecureString line(std::string_view(buffer, length));
    secureZero(buffer, sizeof buffer);
    return line;
}

std::optional<SecureString> PasswordSource::readTerminal(std::string_view prompt) {
    int tty = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (tty < 0) {
        failure_ = "no terminal to ask for the password (use --password-file or --password-fd)";
        return std::nullopt;
    }
    writeAll(tty, prompt);
    std::optional<SecureString> line;
    {
        EchoOff quiet(tty);
        // fd_ is swapped so readLine() reads the terminal, then swapped back to restore the file
        // or descriptor state. peeked_ is reset so no terminal byte leaks into the next read.
        std::swap(fd_, tty);
        line = readLine();
        std::swap(fd_, tty);
        peeked_ = -3;
    }
    // Written after echo is restored, since ECHONL was off and the user's Enter left no line
    // break.
    writeAll(tty, "\n");
    ::close(tty);
    if (!line && failure_.empty()) failure_ = "no password entered";
    return line;
}

}  // namespace sarvel::cli
