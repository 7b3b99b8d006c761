// sarvel decrypt: entries of a container into a folder or onto standard output.

#include <unistd.h>

#include <cctype>
#include <cstdio>

#include "cli/command_support.h"
#include "cli/commands.h"
#include "cli/key_options.h"
#include "cli/open_container.h"
#include "container/entry_name.h"
#include "platform/file_paths.h"

namespace sarvel::cli {
namespace {

constexpr const char* kHelp =
    "Usage: sarvel decrypt [OPTIONS] FILE [ENTRY...]\n"
    "Decrypt the entries of a QEX container (all of them unless ENTRYs are named).\n"
    "\n"
    "  -C, --directory DIR     write the files into DIR (default: the current folder)\n"
    "      --stdout            write the plaintext to standard output instead\n"
    "      --overwrite=MODE    for existing files: ask (default), all or none\n"
    "      --ring RING         public-key files: the key ring with your key (default: the\n"
    "                          profile's default key ring)\n"
    "      --key LABEL         your key, when the ring holds several of the recipients\n"
    "      --trustee LABEL     open with trustee keys instead, one option per trustee;\n"
    "                          their passwords are asked in that order\n"
    "      --password-file F   read the password from F (one line per password asked)\n"
    "      --password-fd N     the same from descriptor N\n"
    "  -q, --quiet             no result message\n"
    "  -h, --help              show this help\n";

std::string lowerCase(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool entryMatches(const EntryHeader& header, const std::string& wanted) {
    if (!header.longName.empty()) return header.longName == wanted;
    return header.shortName == wanted || lowerCase(header.shortName) == wanted;
}

// The indexes of the named entries (every entry when none is named); a name that matches
// nothing is reported and fails the selection.
bool selectEntries(const DecryptEngine& engine, const std::vector<std::string>& names,
                   TerminalInteraction& ui, std::vector<size_t>& selected) {
    const std::vector<ListedEntry>& entries = engine.entries();
    if (names.empty()) {
        for (size_t i = 0; i < entries.size(); ++i) selected.push_back(i);
        return true;
    }
    bool allFound = true;
    for (const std::string& name : names) {
        bool found = false;
        for (size_t i = 0; i < entries.size(); ++i) {
            if (entryMatches(entries[i].header, name)) {
                selected.push_back(i);
                found = true;
            }
        }
        if (!found) {
            ui.message(Box::Error, "no entry named " + name);
            allFound = false;
        }
    }
    return allFound;
}

// An entry whose file would land on the container itself would destroy it.
bool wouldReplaceContainer(const DecryptEngine& engine, const std::vector<size_t>& selected,
                           const std::string& directory, const std::string& container,
                           TerminalInteraction& ui) {
    for (size_t index : selected) {
        const std::string name = entryName(engine.entries()[index].header);
        const std::optional<std::string> safe = SafeEntryFileName(name);
        if (safe && SameFile(JoinPath(directory, *safe), container)) {
            ui.message(Box::Error, name + " would replace the container it comes from");
            return true;
        }
    }
    return false;
}

}  // namespace

int runDecrypt(const Arguments& arguments) {
    std::vector<OptionSpec> specs = {
        {'C', "directory", true},
        {0, "stdout", false},
        {0, "overwrite", true},
    };
    addCommonOptions(specs);
    addDecryptKeyOptions(specs);
    OptionParser options(specs);
    if (!options.parse(arguments)) return usageError("decrypt", options.error());
    if (options.has("help")) {
        std::fputs(kHelp, stdout);
        return kExitSuccess;
    }
    if (options.positionals().empty()) return usageError("decrypt", "FILE is needed");
    TerminalOptions terminal;
    terminal.quiet = options.has("quiet");
    if (const std::optional<std::string> mode = options.value("overwrite")) {
        if (*mode == "all") {
            terminal.overwrite = OverwriteChoice::All;
        } else if (*mode == "none") {
            terminal.overwrite = OverwriteChoice::None;
        } else if (*mode != "ask") {
            return usageError("decrypt", "--overwrite takes ask, all or none");
        }
    }
    const bool toStandardOutput = options.has("stdout");
    if (toStandardOutput && options.has("directory")) {
        return usageError("decrypt", "--stdout and --directory cannot be used together");
    }
    const std::string directory = options.value("directory").value_or(".");
    if (directory.empty()) return usageError("decrypt", "--directory needs a folder");
    std::string problem;
    std::optional<PasswordSource> passwords = passwordSourceFrom(options, problem);
    if (!passwords) return usageError("decrypt", problem);
    terminal.directory = directory;

    TerminalInteraction ui(terminal, std::move(*passwords));
    DecryptEngine engine(ui);
    DecryptKeys keys;
    keys.beforeOpen(options, engine);
    const std::string& path = options.positionals().front();
    if (!openContainer(engine, ui, path)) return kExitFailure;
    keys.afterOpen(engine, path, ui);

    DecryptRequest request;
    const std::vector<std::string> names(options.positionals().begin() + 1,
                                         options.positionals().end());
    if (!selectEntries(engine, names, ui, request.selected)) return kExitFailure;
    if (request.selected.empty()) return kExitSuccess;
    request.target = DecryptTarget::Disk;
    request.directory = directory;
    if (toStandardOutput) {
        request.sink = [](const uint8_t* data, size_t length) {
            return writeAllTo(STDOUT_FILENO, data, length);
        };
    } else if (wouldReplaceContainer(engine, request.selected, directory, path, ui)) {
        return kExitFailure;
    }
    const DecryptResult result = engine.Decrypt(request);
    const bool clean = result.status.done() && result.crcFailures == 0 &&
                       result.unusableEntries == 0 && ui.errors() == 0 && !ui.interrupted();
    return clean ? kExitSuccess : kExitFailure;
}

}  // namespace sarvel::cli
