// sarvel list: the entry list and the container information of the Decrypt page.

#include <cstdio>

#include "cli/command_support.h"
#include "cli/commands.h"
#include "cli/key_options.h"
#include "cli/open_container.h"

namespace sarvel::cli {
namespace {

constexpr const char* kHelp =
    "Usage: sarvel list [OPTIONS] FILE\n"
    "List the entries of a QEX container (binary, ASCII, or a split set from its .P01).\n"
    "Each line: name, size, compression ratio, date, CRC-32.\n"
    "\n"
    "      --ring RING         public-key files: the key ring with your key\n"
    "      --key LABEL         your key, when the ring holds several of the recipients\n"
    "      --trustee LABEL     open with trustee keys instead, one option per trustee\n"
    "      --password-file F   read the password from F (needed for encrypted headers)\n"
    "      --password-fd N     the same from descriptor N\n"
    "  -q, --quiet             no messages\n"
    "  -h, --help              show this help\n";

}  // namespace

int runList(const Arguments& arguments) {
    OptionParser options(readOptionDefinitions());
    std::optional<PasswordSource> passwords;
    if (auto finished = parseReadOptions("list", kHelp, arguments, options, passwords)) {
        return *finished;
    }

    TerminalOptions terminal;
    terminal.quiet = options.has("quiet");
    TerminalInteraction ui(terminal, std::move(*passwords));
    DecryptEngine engine(ui);
    DecryptKeys keys;
    keys.beforeOpen(options, engine);
    if (!openContainer(engine, ui, options.positionals().front())) return kExitFailure;

    const ContainerInfo info = engine.info();
    std::printf("%s\n", info.fileCountLabel.c_str());
    for (const ListedEntry& entry : engine.entries()) std::printf("%s\n", entry.listLine.c_str());
    std::printf("%s, %s, %s, %s\n", info.algorithmLabel.c_str(), info.formatLabel.c_str(),
                info.keyLabel.c_str(), info.signatureLabel.c_str());
    // A listing cut short by a corrupted entry header is a failure.
    return ui.errors() == 0 && std::fflush(stdout) == 0 ? kExitSuccess : kExitFailure;
}

}  // namespace sarvel::cli
