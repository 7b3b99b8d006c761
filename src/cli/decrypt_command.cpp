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

// Printed as it stands by -h/--help. By then the options have only been parsed, not checked
// against each other.
constexpr const char* kHelp =
    "Usage: sarvel decrypt [OPTIONS] FILE [ENTRY...]\n"
    "Decrypt the entries of a QEX container (all of them unless ENTRYs are named). FILE '-'\n"
    "reads the container from standard input.\n"
    "\n"
    "  -C, --directory DIR     write the files into DIR (default: the current folder)\n"
    "      --stdout            write the plaintext of one entry (the named one, or the only\n"
    "                          one) to standard output, byte for byte\n"
    "      --overwrite=MODE    for existing files: ask (default), all or none\n"
    "      --ring RING         public-key files: the key ring with your key (default: the\n"
    "                          profile's default key ring)\n"
    "      --key LABEL         your key, when the ring holds several of the recipients\n"
    "      --trustee LABEL     open with trustee keys instead, one option per trustee;\n"
    "                          their passwords are asked in that order\n"
    "      --password-file F   read the password from F (one line per password asked)\n"
    "      --password-fd N     the same from descriptor N\n"
    "  -y, --yes               answer questions (verify the signature, ...) with yes\n"
    "      --no                answer them with no\n"
    "  -q, --quiet             no result message\n"
    "  -h, --help              show this help\n"
    "\n"
    "Examples:\n"
    "  sarvel decrypt letters.qex -C ~/letters\n"
    "  sarvel decrypt photos.qex --stdout | tar x\n"
    "  sarvel decrypt --ring my.ppk - < report.qex\n";

std::string lowerCase(std::string text) {
    // std::tolower needs an unsigned char value; casting first keeps bytes above 0x7F from
    // reaching it as negative ints.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// A long name must match exactly. A short name matches as stored or lower-cased, so a short name
// "README.TXT" is found by "readme.txt" but not by "Readme.txt".
bool entryMatches(const EntryHeader& header, const std::string& wanted) {
    if (!header.longName.empty()) return header.longName == wanted;
    return header.shortName == wanted || lowerCase(header.shortName) == wanted;
}

// The indexes of the named entries (every entry when none is named); a name that matches
// nothing is reported and fails the selection.
bool selectEntries(const DecryptEngine& engine, const std::vector<std::string>& names,
                   TerminalInteraction& ui, std::vector<size_t>& selected) {
    // With no names given, every index is taken in container order, so an empty container yields
    // an empty selection and success.
    const std::vector<ListedEntry>& entries = engine.entries();
    if (names.empty()) {
        for (size_t i = 0; i < entries.size(); ++i) selected.push_back(i);
        return true;
    }
    bool allFound = true;
    for (const std::string& name : names) {
        bool found = false;
        // Every entry that matches is taken, not just the first. A name given twice on the command
        // line adds its indexes twice.
        for (size_t i = 0; i < entries.size(); ++i) {
            if (entryMatches(entries[i].header, name)) {
                selected.push_back(i);
                found = true;
            }
        }
        // All names are checked before returning, so each unknown name gets its own error line
        // rather than only the first.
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
        // Only names that SafeEntryFileName turns into a file name are compared. The file that
        // name would make in the output folder is tested against the container with SameFile.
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
    OptionParser options(kDecryptOptions);
    // Parsing comes first, so a malformed option is a usage error even when --help is also given.
    if (!options.parse(arguments)) return usageError("decrypt", options.error());
    if (options.has(Opt::Help)) {
        std::fputs(kHelp, stdout);
        return kExitSuccess;
    }
    // The first positional is the container; any after it are entry names passed to selectEntries.
    if (options.positionals().empty()) return usageError("decrypt", "FILE is needed");
    TerminalOptions terminal;
    terminal.quiet = options.has(Opt::Quiet);
    // "ask" leaves terminal.overwrite at its default; any word other than ask, all or none is a
    // usage error.
    if (const std::optional<std::string> mode = options.value(Opt::Overwrite)) {
        if (*mode == "all") {
            terminal.overwrite = OverwriteChoice::All;
        } else if (*mode == "none") {
            terminal.overwrite = OverwriteChoice::None;
        } else if (*mode != "ask") {
            return usageError("decrypt", "--overwrite takes ask, all or none");
        }
    }
    terminal.assumeYes = options.has(Opt::Yes);
    terminal.assumeNo = options.has(Opt::No);
    if (terminal.assumeYes && terminal.assumeNo) {
        return usageError("decrypt", "--yes and --no exclude each other");
    }
    const bool toStandardOutput = options.has(Opt::Stdout);
    if (toStandardOutput && options.has(Opt::Directory)) {
        return usageError("decrypt", "--stdout and --directory cannot be used together");
    }
    // The folder defaults to ".", so only an explicit empty -C value reaches the empty check.
    const std::string directory = options.value(Opt::Directory).value_or(".");
    if (directory.empty()) return usageError("decrypt", "--directory needs a folder");
    std::string problem;
    std::optional<PasswordSource> passwords = passwordSourceFrom(options, problem);
    if (!passwords) return usageError("decrypt", problem);
    const std::string& path = options.positionals().front();
    // The optional is compared with "0" only when the option was given; an absent --password-fd
    // never matches.
    if (path == "-" && options.value(Opt::PasswordFd) == "0") {
        return usageError("decrypt",
                          "standard input cannot carry both the container and the "
                          "password");
    }
    terminal.directory = directory;

    TerminalInteraction ui(terminal, std::move(*passwords));
    DecryptEngine engine(ui);
    DecryptKeys keys;
    // The key options are applied in two steps around openContainer: beforeOpen with the options
    // before reading, afterOpen with the path once the container is open.
    keys.beforeOpen(options, engine);
    // The scratch folder passed to openContainer stays alive until runDecrypt returns.
    ScratchFolder scratch;
    if (!openContainer(engine, ui, path, scratch)) return ui.end(kExitFailure);
    keys.afterOpen(engine, path, ui);

    DecryptRequest request;
    const std::vector<std::string> names(options.positionals().begin() + 1,
                                         options.positionals().end());
    if (!selectEntries(engine, names, ui, request.selected)) return ui.end(kExitFailure);
    // This is reached only when the container has no entries and none were named. Nothing is
    // written and the run ends with status 0 without ui.end.
    if (request.selected.empty()) return kExitSuccess;
    // This check comes after selection because an unnamed run selects every entry. For example, a
    // three-entry container without ENTRY gives "3 are selected".
    if (toStandardOutput && request.selected.size() > 1) {
        return usageError("decrypt", "--stdout writes one entry, and " +
                                         std::to_string(request.selected.size()) +
                                         " are selected: name the ENTRY to write");
    }
    // The target stays Disk and the folder is set even with --stdout; in that case a sink writing
    // to STDOUT_FILENO is added as well.
    request.target = DecryptTarget::Disk;
    request.directory = directory;
    if (toStandardOutput) {
        request.sink = [](const uint8_t* data, size_t length) {
            return writeAllTo(STDOUT_FILENO, data, length);
        };
    } else if (path != "-" &&
               wouldReplaceContainer(engine, request.selected, directory, path, ui)) {
        return ui.end(kExitFailure);
    }
    const DecryptResult result = engine.Decrypt(request);
    if (!result.status.done()) return endFailedRun(ui, result.status);
    // The run counts as clean only when it finished with no CRC failures, no unusable entries, no
    // errors, no warnings and no interrupt. Any one of these makes the exit status 1.
    const bool clean = result.crcFailures == 0 && result.unusableEntries == 0 && ui.errors() == 0 &&
                       ui.warnings() == 0 && !ui.interrupted();
    return ui.end(clean ? kExitSuccess : kExitFailure);
}

}  // namespace sarvel::cli
