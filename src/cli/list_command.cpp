// sarvel list: the entry list and the container information of the Decrypt page.

#include <cstdio>

#include "cli/command_support.h"
#include "cli/commands.h"
#include "cli/display_text.h"
#include "cli/key_options.h"
#include "cli/open_container.h"

namespace sarvel::cli {
namespace {

constexpr const char* kHelp =
    "Usage: sarvel list [OPTIONS] FILE\n"
    "List the entries of a QEX container (binary, ASCII, or a split set from its .P01;\n"
    "'-' reads it from standard input).\n"
    "Each line: name, size, compression ratio, date, CRC-32.\n"
    "\n"
    "      --ring RING         public-key files: the key ring with your key\n"
    "      --key LABEL         your key, when the ring holds several of the recipients\n"
    "      --trustee LABEL     open with trustee keys instead, one option per trustee\n"
    "      --password-file F   read the password from F (needed for encrypted headers)\n"
    "      --password-fd N     the same from descriptor N\n"
    "  -y, --yes               answer questions with yes\n"
    "      --no                answer questions with no\n"
    "  -q, --quiet             no messages\n"
    "  -h, --help              show this help\n"
    "\n"
    "Examples:\n"
    "  sarvel list letters.qex\n"
    "  sarvel list --password-file pw.txt hidden.qex\n"
    "  curl -s https://example.org/box.asc | sarvel list -\n";

}  // namespace

// parseReadOptions returns a status when help was shown or the usage was wrong. Otherwise
// passwords is set and exactly one positional exists, which front() below relies on.
int runList(const Arguments& arguments) {
    OptionParser options(kReadOptions);
    std::optional<PasswordSource> passwords;
    if (auto finished = parseReadOptions("list", kHelp, arguments, options, passwords)) {
        return *finished;
    }

    TerminalOptions terminal;
    terminal.quiet = options.has(Opt::Quiet);
    terminal.assumeYes = options.has(Opt::Yes);
    terminal.assumeNo = options.has(Opt::No);
    TerminalInteraction ui(terminal, std::move(*passwords));
    DecryptEngine engine(ui);
    DecryptKeys keys;
    // The unlocker must be in place before the container is opened, since Open may need the
    // private key for encrypted headers.
    keys.beforeOpen(options, engine);
    // The scratch folder must outlive the listing, because a container read from standard input is
    // copied into it.
    ScratchFolder scratch;
    if (!openContainer(engine, ui, options.positionals().front(), scratch))
        return ui.end(kExitFailure);

    // Output order: the file count label, one line per entry, then one summary line of algorithm,
    // format, key and signature.
    const ContainerInfo info = engine.info();
    std::printf("%s\n", info.fileCountLabel.c_str());
    for (const ListedEntry& entry : engine.entries()) {
        std::printf("%s\n", DisplayLine(entry.listLine).c_str());
    }
    std::printf("%s, %s, %s, %s\n", info.algorithmLabel.c_str(), info.formatLabel.c_str(),
                info.keyLabel.c_str(), info.signatureLabel.c_str());
    // A listing cut short by a corrupted entry header is a failure.
    return ui.end(ui.errors() == 0 && std::fflush(stdout) == 0 ? kExitSuccess : kExitFailure);
}

}  // namespace sarvel::cli
