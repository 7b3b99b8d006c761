#pragma once
// Where the command line takes passwords from: lines of a file or an open descriptor (one
// password per line, taken in order), or the terminal with echo off. Passwords never come
// from the command line itself, where every user of the machine could read them.

#include <optional>
#include <string>
#include <string_view>

#include "platform/secure_memory.h"

namespace sarvel::cli {

class PasswordSource {
  public:
    // Reads from the terminal (/dev/tty).
    PasswordSource() = default;
    // Reads lines from an already open descriptor; the source does not close it.
    static PasswordSource fromDescriptor(int fd);
    // Reads lines from a file, opened on first use.
    static PasswordSource fromFile(std::string path);

    PasswordSource(PasswordSource&& other) noexcept;
    PasswordSource& operator=(PasswordSource&& other) noexcept;
    PasswordSource(const PasswordSource&) = delete;
    PasswordSource& operator=(const PasswordSource&) = delete;
    ~PasswordSource();

    // True when passwords come from the terminal, so a refused one may be asked again.
    bool interactive() const { return kind_ == Kind::Terminal; }

    // The next password. At the terminal the prompt is shown and the answer is read without
    // echo; from a file or descriptor it is the next line (without its CR LF). Nothing when
    // there is no further line, no terminal, or the user pressed Ctrl-C or Ctrl-D.
    std::optional<SecureString> next(std::string_view prompt);

    // Whether a file or descriptor still holds another line (checked by reading ahead).
    bool hasMoreLines();

    // Why the last next() returned nothing, for the error message.
    const std::string& failure() const { return failure_; }

  private:
    enum class Kind { Terminal, Descriptor, File };
    std::optional<SecureString> readLine();
    std::optional<SecureString> readTerminal(std::string_view prompt);
    bool openFile();
    int readByte();  // the next byte, -1 at the end, -2 on an error

    Kind kind_ = Kind::Terminal;
    int fd_ = -1;
    bool ownsFd_ = false;
    std::string path_;
    std::string failure_;
    int peeked_ = -3;  // a byte read ahead by hasMoreLines, -3 when none
};

}  // namespace sarvel::cli
