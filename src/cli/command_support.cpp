/*
 * Shared helpers for the sub-commands: turning the password options into a PasswordSource, parsing
 * algorithm names and bounded decimal counts, writing whole buffers to a descriptor, and ending a
 * failed run. passwordSourceFrom relies on parseCount for the descriptor number. Each parser
 * reports a bad value as an empty optional and never exits itself, so the caller chooses the usage
 * error.
 */
#include "cli/command_support.h"

#include <unistd.h>

#include <cerrno>

#include "platform/write_all.h"

namespace sarvel::cli {

std::optional<PasswordSource> passwordSourceFrom(const OptionParser& options, std::string& error) {
    const std::optional<std::string> file = options.value(Opt::PasswordFile);
    const std::optional<std::string> fd = options.value(Opt::PasswordFd);
    if (file && fd) {
        error = "--password-file and --password-fd cannot be used together";
        return std::nullopt;
    }
    if (file) {
        if (file->empty()) {
            error = "--password-file needs a file name";
            return std::nullopt;
        }
        return PasswordSource::fromFile(*file);
    }
    if (fd) {
        // The descriptor number is capped at 1 << 20 (1048576). Because parseCount accepts digits
        // only, values such as "-1", "+3" or "3x" are refused here.
        std::optional<long> number = parseCount(*fd, 1 << 20);
        if (!number) {
            error = "--password-fd needs a descriptor number";
            return std::nullopt;
        }
        return PasswordSource::fromDescriptor(static_cast<int>(*number));
    }
    return PasswordSource();
}

std::optional<Algorithm> parseAlgorithm(const std::string& name) {
    if (name == "pc1") return Algorithm::Pc1;
    if (name == "cast") return Algorithm::Cast;
    if (name == "blowfish") return Algorithm::Blowfish;
    if (name == "cascade") return Algorithm::Cascade;
    return std::nullopt;
}

std::optional<long> parseCount(const std::string& text, long max) {
    // Nine digits at most keeps the value under 10^9, so the running total cannot overflow a long
    // whatever max is. "0" parses; "" and " 5" do not.
    if (text.empty() || text.size() > 9) return std::nullopt;
    long value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (value > max) return std::nullopt;
    return value;
}

bool writeAllTo(int fd, const void* data, size_t length) {
    return WriteAll(fd, data, length);
}

int endFailedRun(TerminalInteraction& ui, const RunStatus& status) {
    // An empty reason means the engine has already reported everything, so only the exit status
    // follows.
    if (!status.reason.empty()) ui.fail(status.describe());
    return ui.end(kExitFailure);
}

}  // namespace sarvel::cli
