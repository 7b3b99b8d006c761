#pragma once
// What the sub-commands share: the password options, the terminal interaction built from
// them, and the exit statuses.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/option_parser.h"
#include "cli/terminal_interaction.h"
#include "crypto/cipher_context.h"
#include "platform/run_end.h"

namespace sarvel::cli {

inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

// The password source the common options name (the terminal when neither is given). Nothing,
// with the message in error, when they are contradictory or malformed.
std::optional<PasswordSource> passwordSourceFrom(const OptionParser& options, std::string& error);

// "pc1", "cast", "blowfish", "cascade".
std::optional<Algorithm> parseAlgorithm(const std::string& name);

// A whole non-negative decimal number, within max.
std::optional<long> parseCount(const std::string& text, long max);

// Writes all bytes to a descriptor, retrying short writes; false on an error.
bool writeAllTo(int fd, const void* data, size_t length);

// Ends a run that failed on a file: the engine has said what went wrong in its own words; when
// the system gave a reason, one more line names the file and the reason ("sarvel: cannot write
// out/a.bin: No space left on device"). Returns kExitFailure.
int endFailedRun(TerminalInteraction& ui, const RunStatus& status);

}  // namespace sarvel::cli
