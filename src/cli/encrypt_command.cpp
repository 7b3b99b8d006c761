// sarvel encrypt: files, or standard input as text, into a binary, ASCII or self-extracting
// container, or as armour to standard output.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "cli/command_support.h"
#include "cli/commands.h"
#include "cli/key_options.h"
#include "cli/scratch_folder.h"
#include "container/container_format.h"
#include "container/encrypt_engine.h"
#include "container/entry_name.h"
#include "container/sfx_builder.h"
#include "container/split_file.h"
#include "crypto/random.h"
#include "platform/file_paths.h"
#include "platform/scratch_folder.h"

namespace sarvel::cli {
namespace {

// Printed as it stands by -h/--help, after parsing and before readChoices checks the options
// against each other.
constexpr const char* kHelp =
    "Usage: sarvel encrypt [OPTIONS] -o OUTPUT [FILE...]\n"
    "Encrypt FILEs into a QEX container under a password or for public keys. Without FILE\n"
    "(or with '-'), standard input is encrypted byte for byte as one entry.\n"
    "\n"
    "  -o, --output OUTPUT     the container to write; '-' writes it to standard output\n"
    "  -a, --armor             write an ASCII QEX file (armour)\n"
    "  -m, --algorithm NAME    pc1, cast, blowfish (default) or cascade\n"
    "  -z, --compress          compress the data before encrypting it\n"
    "  -H, --encrypt-headers   encrypt the entry headers (names, sizes, dates) too\n"
    "      --sfx               write a self-extracting program\n"
    "      --split N           split the ASCII file into N pieces (.P01, .P02, ...)\n"
    "      --name NAME         the entry name of standard input (default message.txt)\n"
    "      --text              take standard input as text: CR LF line ends, trailing\n"
    "                          empty lines dropped\n"
    "      --case-insensitive  upper-case the password, so that any case decrypts\n"
    "      --no-minimum        accept passwords shorter than 8 characters\n"
    "  -r, --recipient LABEL   encrypt for this public key instead of a password; repeat\n"
    "                          the option for every recipient\n"
    "      --ring RING         the key ring of the recipients and of the signing key\n"
    "                          (default: the profile's default key ring)\n"
    "      --sign LABEL        sign the plaintext with this key (its password is asked first)\n"
    "  -f, --force             replace OUTPUT if it exists\n"
    "  -y, --yes               answer questions (an expired key, ...) with yes\n"
    "      --no                answer them with no\n"
    "      --password-file F   read the password from F; a second line is its confirmation\n"
    "      --password-fd N     the same from descriptor N\n"
    "  -q, --quiet             no result message\n"
    "  -h, --help              show this help\n"
    "\n"
    "Examples:\n"
    "  sarvel encrypt -z -o letters.qex letter1.txt letter2.txt\n"
    "  tar c photos | sarvel encrypt --name photos.tar -o photos.qex\n"
    "  sarvel encrypt -a -r +0123ABCD -o - report.pdf > report.asc\n";

// The text of standard input as editor lines: cut at LF, a CR before the LF dropped.
bool readStandardInputLines(std::vector<std::string>& lines) {
    // Bytes collect in line until an LF, and each LF ends a line after dropping one CR just before
    // it. What follows the last LF is always added as well, so "a\r\nb" gives "a","b" and "a\n"
    // gives "a","".
    std::string line;
    char buffer[8192];
    for (;;) {
        ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        // A read cut short by a signal is retried, unless the guard saw an interrupt. In that case
        // the loop returns false with errno still EINTR, and the caller stays silent because ui
        // reports the interrupt.
        if (n < 0 && errno == EINTR && !InterruptGuard::interrupted()) continue;
        if (n < 0) return false;
        if (n == 0) break;
        for (ssize_t i = 0; i < n; ++i) {
            if (buffer[i] != '\n') {
                line += buffer[i];
                continue;
            }
            if (!line.empty() && line.back() == '\r') line.pop_back();
            lines.push_back(std::move(line));
            // Clearing after the move puts line back into a known empty state for the next line.
            line.clear();
        }
    }
    lines.push_back(std::move(line));
    return true;
}

std::string absolutePath(const std::string& path) {
    // Relative paths are joined to the current folder. If getcwd fails, for instance because the
    // folder name exceeds PATH_MAX, the path comes back unchanged.
    if (!path.empty() && path[0] == '/') return path;
    char cwd[PATH_MAX];
    if (::getcwd(cwd, sizeof cwd) == nullptr) return path;
    return JoinPath(cwd, path);
}

// Holds what readChoices decides: the engine's request plus what runEncrypt handles itself around
// the engine, namely writing to standard output, replacing the output and splitting.
struct EncryptChoices {
    EncryptRequest request;
    bool toStandardOutput = false;
    bool force = false;
    // Set only by --split, to a count from 2 up to kMaxSplitPieces.
    std::optional<int> split;
};

// Turns the options into a request; a usage error message when they do not fit together.
std::string readChoices(const OptionParser& options, EncryptChoices& choices) {
    EncryptRequest& request = choices.request;
    const std::optional<std::string> output = options.value(Opt::Output);
    // An empty return means the options fit together. The first problem found is returned and ends
    // the checks, so later options go unchecked.
    if (!output || output->empty()) return "an output is needed (-o OUTPUT)";
    if (const std::optional<std::string> name = options.value(Opt::Algorithm)) {
        std::optional<Algorithm> algorithm = parseAlgorithm(*name);
        if (!algorithm) return "unknown algorithm '" + *name + "' (pc1, cast, blowfish, cascade)";
        request.algorithm = *algorithm;
    }
    request.compress = options.has(Opt::Compress);
    request.encryptHeaders = options.has(Opt::EncryptHeaders);
    const bool armor = options.has(Opt::Armor);
    const bool sfx = options.has(Opt::Sfx);
    choices.toStandardOutput = *output == "-";
    choices.force = options.has(Opt::Force);
    // Checked here as well as in the terminal options, so the clash is a usage error before any
    // file is touched.
    if (options.has(Opt::Yes) && options.has(Opt::No)) return "--yes and --no exclude each other";
    if (armor && sfx) return "--armor and --sfx cannot be used together";
    if (choices.toStandardOutput && sfx)
        return "a self-extracting program cannot go to standard output";
    // Only a binary container bound for a terminal is refused. Armour may go to a terminal, and a
    // pipe or file may take either kind.
    if (choices.toStandardOutput && !armor && ::isatty(STDOUT_FILENO) == 1) {
        return "a binary container is not written to a terminal; use -a/--armor for ASCII "
               "armour, or redirect standard output";
    }
    if (const std::optional<std::string> split = options.value(Opt::Split)) {
        std::optional<long> pieces = parseCount(*split, kMaxSplitPieces);
        // parseCount already caps the count at kMaxSplitPieces and refuses non-digits; 0 and 1 are
        // refused here.
        if (!pieces || *pieces < 2) return "--split needs a number of pieces from 2 to 99";
        if (!armor) return "--split needs --armor";
        if (choices.toStandardOutput) return "--split needs an output file";
        choices.split = static_cast<int>(*pieces);
    }
    request.target = sfx     ? EncryptTarget::SelfExtract
                     : armor ? EncryptTarget::AsciiFile
                             : EncryptTarget::BinaryFile;
    // Standard output gets an empty path here. runEncrypt later points it at MESSAGE.QEX inside
    // the scratch folder.
    request.outputPath = choices.toStandardOutput ? std::string() : absolutePath(*output);

    const std::vector<std::string>& files = options.positionals();
    // No FILE, or a single FILE "-", means standard input. A "-" among other files is refused in
    // the loop below.
    const bool standardInput = files.empty() || (files.size() == 1 && files[0] == "-");
    if (!standardInput) {
        for (const std::string& file : files) {
            if (file == "-") return "'-' (standard input) cannot be mixed with FILEs";
            request.files.push_back(absolutePath(file));
        }
        if (options.has(Opt::Name) || options.has(Opt::Text)) {
            return "--name and --text apply to standard input only";
        }
        request.source = EncryptSource::FileList;
        return {};
    }
    request.streamName = options.value(Opt::Name).value_or(kTextEntryName);
    // The stream name must pass SafeEntryFileName and contain no slash or backslash, so it can
    // only be a bare file name.
    if (!SafeEntryFileName(request.streamName) ||
        request.streamName.find_first_of("/\\") != std::string::npos) {
        return "--name needs a plain file name";
    }
    if (request.streamName.size() > 255) return "--name takes at most 255 characters";
    request.source = options.has(Opt::Text) ? EncryptSource::Editor : EncryptSource::Stream;
    request.streamDescriptor = STDIN_FILENO;
    // Only a literal "0" is caught: the stream reads STDIN_FILENO, so passwords from descriptor 0
    // would take part of the data.
    if (options.value(Opt::PasswordFd) == "0") {
        return "standard input cannot carry both the data and the password";
    }
    return {};
}

// Whether a new file can be made at path: an existing folder is refused with the system's
// reason, and a file is created in its folder (and removed) to prove the folder writable.
bool outputCanBeCreated(const std::string& path, TerminalInteraction& ui) {
    struct stat facts {};
    int problem = 0;
    if (::stat(path.c_str(), &facts) == 0 && S_ISDIR(facts.st_mode)) {
        problem = EISDIR;
    } else {
        // The probe goes into the output's folder: "." for "a.qex", "/" for "/a.qex", "out" for
        // "out/a.qex".
        const size_t slash = path.find_last_of('/');
        std::string probe = (slash == std::string::npos ? std::string(".")
                                                        : path.substr(0, slash == 0 ? 1 : slash)) +
                            "/.sarvel-XXXXXX";
        // mkstemp replaces the X's in the buffer itself, hence probe.data(). Its errno, such as
        // EACCES or ENOENT, becomes the reported reason.
        const int fd = ::mkstemp(probe.data());
        if (fd < 0) {
            problem = errno;
        } else {
            ::close(fd);
            ::unlink(probe.c_str());
        }
    }
    if (problem == 0) return true;
    ui.message(Box::Error, "Error creating " + path + ": " + std::strerror(problem));
    return false;
}

// Refusals that protect the user's files, checked before any password is asked for.
bool checkPaths(const EncryptChoices& choices, TerminalInteraction& ui) {
    const EncryptRequest& request = choices.request;
    std::set<std::string> seen;
    for (const std::string& file : request.files) {
        if (!StatFile(file)) {
            // When the path is readable, access succeeds and the reason becomes EINVAL, shown as
            // "Not a regular file". Otherwise access's own errno explains the failure.
            const int reason = ::access(file.c_str(), R_OK) != 0 ? errno : EINVAL;
            ui.message(Box::Error, "Error opening " + file + ": " +
                                       (reason == EINVAL ? std::string("Not a regular file")
                                                         : std::string(std::strerror(reason))));
            return false;
        }
        // Duplicates are detected on the absolute path strings, so the same name listed twice is
        // refused before anything is encrypted.
        if (!seen.insert(file).second) {
            ui.message(Box::Error, "File list contains duplicate file names.");
            return false;
        }
        // SameFile compares the files themselves, so an input reached by another path to the
        // output is refused too.
        if (!choices.toStandardOutput && SameFile(file, request.outputPath)) {
            ui.message(Box::Error, file + " is both input and output");
            return false;
        }
    }
    // With standard output the container is written inside the scratch folder, so none of the
    // output checks below apply.
    if (choices.toStandardOutput) return true;
    if (!outputCanBeCreated(request.outputPath, ui)) return false;
    // The existing-file check comes after the writability probe, so an unwritable folder is
    // reported even when the file already exists.
    if (!choices.force && FileExists(request.outputPath)) {
        ui.message(Box::Error, request.outputPath + " already exists (use --force to replace it)");
        return false;
    }
    return true;
}

}  // namespace

int runEncrypt(const Arguments& arguments) {
    OptionParser options(kEncryptOptions);
    if (!options.parse(LabelsAsArguments(arguments, kEncryptOptions))) {
        return usageError("encrypt", options.error());
    }
    if (options.has(Opt::Help)) {
        std::fputs(kHelp, stdout);
        return kExitSuccess;
    }
    EncryptChoices choices;
    // Every option clash is settled here, before a password source is built or the terminal is
    // used.
    if (std::string problem = readChoices(options, choices); !problem.empty()) {
        return usageError("encrypt", problem);
    }
    std::string problem;
    std::optional<PasswordSource> passwords = passwordSourceFrom(options, problem);
    if (!passwords) return usageError("encrypt", problem);

    TerminalOptions terminal;
    terminal.caseSensitive = !options.has(Opt::CaseInsensitive);
    // minimumLength is a flag, on unless --no-minimum is given.
    terminal.minimumLength = !options.has(Opt::NoMinimum);
    terminal.quiet = options.has(Opt::Quiet);
    terminal.assumeYes = options.has(Opt::Yes);
    terminal.assumeNo = options.has(Opt::No);
    TerminalInteraction ui(terminal, std::move(*passwords));
    EncryptRequest& request = choices.request;
    // checkPaths runs before keys.prepare, so no password is asked for when a path is refused.
    if (!checkPaths(choices, ui)) return ui.end(kExitFailure);
    // A self-extracting program cannot carry public keys or a signature: refused before the
    // signing key's password is asked for.
    if (request.target == EncryptTarget::SelfExtract &&
        RefuseSelfExtract(options.has(Opt::Recipient), options.has(Opt::Sign), ui)) {
        return ui.end(kExitFailure);
    }
    EncryptKeys keys;
    if (!keys.prepare(options, request, ui)) return ui.end(kExitFailure);

    // The split question: answered by --split (done below, where its failure counts), asked
    // only when someone sits at the terminal.
    const bool askSplit = !choices.split && !choices.toStandardOutput &&
                          ::isatty(STDIN_FILENO) == 1 && ::isatty(STDERR_FILENO) == 1;
    // When --split or standard output settles the matter, or stdin and stderr are not both
    // terminals, the split question is answered No in advance so nothing waits for input.
    if (!askSplit) ui.answer(Topic::SplitForMail, Reply::No);

    ScratchFolder scratch;
    if (choices.toStandardOutput) {
        // A reader that goes away must not end us before the scratch folder is removed.
        std::signal(SIGPIPE, SIG_IGN);
        if (!scratch.create()) {
            ui.message(Box::Error,
                       std::string("Error creating a temporary folder: ") + std::strerror(errno));
            return ui.end(kExitFailure);
        }
        // The name the armour's "Save this file as" line carries.
        request.outputPath = ScratchFile(scratch, "MESSAGE.QEX");
    }
    // The scratch file belongs to this run alone, so writing through standard output always
    // replaces without asking.
    request.replaceOutput = choices.force || choices.toStandardOutput;
    // Text mode reads all of standard input into lines before encryption begins, while stream mode
    // leaves descriptor 0 to the engine.
    if (request.source == EncryptSource::Editor && !readStandardInputLines(request.textLines)) {
        if (!ui.interrupted()) {
            ui.message(Box::Error,
                       std::string("Error reading standard input: ") + std::strerror(errno));
        }
        return ui.end(kExitFailure);
    }

    GeneralRandom random = GeneralRandom::FromClock();
    const EncryptResult result = RunEncryption(request, ui, random);
    // The lines hold plaintext, so they are zeroed once the engine returns, whether or not it
    // succeeded.
    for (std::string& line : request.textLines) secureZero(line.data(), line.size());
    // An interrupt counts as a failure even when the engine reports the run done.
    if (!result.status.done() || ui.interrupted()) return endFailedRun(ui, result.status);

    // The self-extracting program is made executable only after a successful run.
    if (request.target == EncryptTarget::SelfExtract) MakeExecutable(request.outputPath);
    // The container reaches standard output only as a copy of the finished scratch file, so a
    // failed run writes nothing there.
    if (choices.toStandardOutput && !CopyFileToStandardOutput(request.outputPath)) {
        ui.message(Box::Error,
                   std::string("Error writing standard output: ") + std::strerror(errno));
        return ui.end(kExitFailure);
    }
    if (choices.split) {
        // The piece count can be checked against the armour's line count only once the file
        // exists. A --split larger than MaxSplitPieces allows is refused with both numbers in the
        // message.
        const int most = MaxSplitPieces(result.armourDataLines);
        if (*choices.split > most) {
            ui.message(Box::Error, "cannot split into " + std::to_string(*choices.split) +
                                       " files: " + std::to_string(result.armourDataLines) +
                                       " armour lines allow at most " + std::to_string(most));
            return ui.end(kExitFailure);
        }
        RunStatus split;
        // If splitting fails, the complete armour file is already in place, yet the exit status is
        // still 1.
        if (!SplitArmourFile(request.outputPath, *choices.split, ui, result.armourDataLines,
                             &split)) {
            return endFailedRun(ui, split);
        }
    }
    // Warnings do not change the exit status here, and success returns without ui.end.
    return kExitSuccess;
}

}  // namespace sarvel::cli
