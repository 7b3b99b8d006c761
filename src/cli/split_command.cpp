// sarvel split: cuts an ASCII container into numbered pieces for mail.

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "cli/command_support.h"
#include "cli/commands.h"
#include "container/split_file.h"

namespace sarvel::cli {
namespace {

constexpr const char* kHelp =
    "Usage: sarvel split [OPTIONS] FILE -n PIECES\n"
    "Split an ASCII QEX file into PIECES files with the extensions .P01, .P02, ...\n"
    "FILE itself stays.\n"
    "\n"
    "  -n, --pieces PIECES     the number of pieces, 2 to 99 (at most one per armour line)\n"
    "  -q, --quiet             no result message\n"
    "  -h, --help              show this help\n"
    "\n"
    "Examples:\n"
    "  sarvel split letters.asc -n 3\n"
    "  sarvel encrypt -a --split 3 -o letters.asc letters/*\n";

}  // namespace

int runSplit(const Arguments& arguments) {
    OptionParser options(kSplitOptions);
    // Unlike sign, the arguments go to the parser unchanged.
    if (!options.parse(arguments)) return usageError("split", options.error());
    if (options.has(Opt::Help)) {
        std::fputs(kHelp, stdout);
        return kExitSuccess;
    }
    if (options.positionals().size() != 1) return usageError("split", "one FILE is needed");
    const std::optional<std::string> count = options.value(Opt::Pieces);
    // -n and --pieces map to the same Opt::Pieces, and the last value given counts.
    if (!count) return usageError("split", "the number of pieces is needed (-n PIECES)");
    const std::optional<long> pieces = parseCount(*count, kMaxSplitPieces);
    // parseCount caps the number; the lower bound of two pieces is enforced here.
    if (!pieces || *pieces < 2) return usageError("split", "PIECES must be a number from 2 to 99");

    TerminalOptions terminal;
    terminal.quiet = options.has(Opt::Quiet);
    // The password source is only needed to build the interaction; split reads no password from
    // it.
    TerminalInteraction ui(terminal, PasswordSource());
    const std::string& path = options.positionals().front();
    const int64_t lines = CountArmourDataLines(path);
    // A negative count means the file could not be read, and the errno is taken from that attempt.
    if (lines < 0) {
        ui.fail("Error opening " + path + ": " + std::strerror(errno));
        return ui.end(kExitFailure);
    }
    const int most = MaxSplitPieces(static_cast<uint32_t>(lines));
    if (*pieces > most) {
        ui.message(Box::Error, path + " has " + std::to_string(lines) +
                                   " armour lines: it splits into at most " +
                                   std::to_string(most < 2 ? 0 : most) + " files");
        return ui.end(kExitFailure);
    }
    RunStatus status;
    // The armour line count already taken is passed along with the piece count; failures and
    // interrupts end through endFailedRun with the collected status.
    const bool split = SplitArmourFile(path, static_cast<int>(*pieces), ui, lines, &status);
    if (!split || ui.interrupted()) return endFailedRun(ui, status);
    return kExitSuccess;
}

}  // namespace sarvel::cli
