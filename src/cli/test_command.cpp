// sarvel test: decrypts every entry to nowhere and checks every CRC.

#include <cstdio>
#include <string>

#include "cli/command_support.h"
#include "cli/commands.h"
#include "cli/key_options.h"
#include "cli/open_container.h"

namespace sarvel::cli {
namespace {

constexpr const char* kHelp =
    "Usage: sarvel test [OPTIONS] FILE\n"
    "Decrypt every entry of a QEX container ('-': from standard input) without writing it\n"
    "and check its CRC-32.\n"
    "Exit status 1 when any entry fails.\n"
    "\n"
    "      --ring RING         public-key files: the key ring with your key\n"
    "      --key LABEL         your key, when the ring holds several of the recipients\n"
    "      --trustee LABEL     open with trustee keys instead, one option per trustee\n"
    "      --password-file F   read the password from F\n"
    "      --password-fd N     the same from descriptor N\n"
    "  -y, --yes               answer questions with yes\n"
    "      --no                answer questions with no\n"
    "  -q, --quiet             no result message\n"
    "  -h, --help              show this help\n"
    "\n"
    "Examples:\n"
    "  sarvel test letters.qex\n"
    "  sarvel test --ring my.ppk --key +0123ABCD report.qex\n";

}  // namespace

// Runs the test command and returns its exit status. When parseReadOptions returns a status (help
// shown, or a usage error), the run ends with it. Otherwise the code goes on to dereference the
// password source it filled in.
int runTest(const Arguments& arguments) {
    OptionParser options(kReadOptions);
    std::optional<PasswordSource> passwords;
    if (auto finished = parseReadOptions("test", kHelp, arguments, options, passwords)) {
        return *finished;
    }

    TerminalOptions terminal;
    terminal.quiet = options.has(Opt::Quiet);
    terminal.assumeYes = options.has(Opt::Yes);
    terminal.assumeNo = options.has(Opt::No);
    // The interaction takes the password source by move, so any password the container needs comes
    // from --password-file, --password-fd or the terminal through it.
    TerminalInteraction ui(terminal, std::move(*passwords));
    DecryptEngine engine(ui);
    DecryptKeys keys;
    // Key choices go to the engine before the container is opened. afterOpen runs only once
    // openContainer has succeeded, and it is given the same container path.
    keys.beforeOpen(options, engine);
    // The scratch folder is handed to openContainer and stays alive until runTest returns, so it
    // outlasts the Decrypt call below.
    ScratchFolder scratch;
    if (!openContainer(engine, ui, options.positionals().front(), scratch))
        return ui.end(kExitFailure);
    keys.afterOpen(engine, options.positionals().front(), ui);

    DecryptRequest request;
    // Every entry is selected by its index, 0 to size-1. An empty container gives an empty
    // selection.
    for (size_t i = 0; i < engine.entries().size(); ++i) request.selected.push_back(i);
    // The sink returns true for every chunk so decryption carries on through all entries, while
    // the plaintext bytes are dropped.
    request.sink = [](const uint8_t*, size_t) { return true; };
    // Nothing is written, so the "decrypted" result would mislead; the summary below replaces it.
    ui.answer(Topic::Result, Reply::Ok);
    const DecryptResult result = engine.Decrypt(request);
    if (!result.status.done()) return endFailedRun(ui, result.status);
    // An error reported through the interaction, or a Ctrl-C, fails the run even when no CRC
    // failed, and the summary is not printed.
    if (ui.errors() > 0 || ui.interrupted()) return ui.end(kExitFailure);
    const size_t tested = result.decryptedCount;
    const size_t failed = result.crcFailures;
    // With 2 bad entries of 5 tested this prints "2 of 5 entries failed the CRC-32 check." It goes
    // through note, so unlike the success line it appears even with --quiet.
    if (failed > 0) {
        ui.note(std::to_string(failed) + " of " + std::to_string(tested) +
                " entries failed the CRC-32 check.");
        return ui.end(kExitFailure);
    }
    if (!options.has(Opt::Quiet)) {
        // The singular is used only for one: 1 gives "1 entry tested, all CRCs match.", 4 gives "4
        // entries tested, ...".
        ui.note(std::to_string(tested) + (tested == 1 ? " entry" : " entries") +
                " tested, all CRCs match.");
    }
    return kExitSuccess;
}

}  // namespace sarvel::cli
