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
    "Decrypt every entry of a QEX container without writing it and check its CRC-32.\n"
    "Exit status 1 when any entry fails.\n"
    "\n"
    "      --ring RING         public-key files: the key ring with your key\n"
    "      --key LABEL         your key, when the ring holds several of the recipients\n"
    "      --trustee LABEL     open with trustee keys instead, one option per trustee\n"
    "      --password-file F   read the password from F\n"
    "      --password-fd N     the same from descriptor N\n"
    "  -q, --quiet             no result message\n"
    "  -h, --help              show this help\n";

}  // namespace

int runTest(const Arguments& arguments) {
    OptionParser options(readOptionDefinitions());
    std::optional<PasswordSource> passwords;
    if (auto finished = parseReadOptions("test", kHelp, arguments, options, passwords)) {
        return *finished;
    }

    TerminalOptions terminal;
    terminal.quiet = options.has("quiet");
    TerminalInteraction ui(terminal, std::move(*passwords));
    DecryptEngine engine(ui);
    DecryptKeys keys;
    keys.beforeOpen(options, engine);
    if (!openContainer(engine, ui, options.positionals().front())) return kExitFailure;
    keys.afterOpen(engine, options.positionals().front(), ui);

    DecryptRequest request;
    for (size_t i = 0; i < engine.entries().size(); ++i) request.selected.push_back(i);
    request.sink = [](const uint8_t*, size_t) { return true; };
    // Nothing is written, so the "decrypted" result would mislead; the summary below replaces it.
    ui.answer(Topic::Result, Reply::Ok);
    const DecryptResult result = engine.Decrypt(request);
    if (!result.status.done() || ui.errors() > 0 || ui.interrupted()) {
        return kExitFailure;
    }
    const size_t tested = result.decryptedCount;
    const size_t failed = result.crcFailures;
    if (failed > 0) {
        ui.note(std::to_string(failed) + " of " + std::to_string(tested) +
                " entries failed the CRC-32 check.");
        return kExitFailure;
    }
    if (!options.has("quiet")) {
        ui.note(std::to_string(tested) + (tested == 1 ? " entry" : " entries") +
                " tested, all CRCs match.");
    }
    return kExitSuccess;
}

}  // namespace sarvel::cli
