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
#include "container/encrypt_engine.h"
#include "container/split_file.h"
#include "crypto/random.h"
#include "platform/file_paths.h"

namespace sarvel::cli {
namespace {

constexpr const char* kHelp =
    "Usage: sarvel encrypt [OPTIONS] -o OUTPUT [FILE...]\n"
    "Encrypt FILEs into a QEX container under a password. Without FILE, standard input is\n"
    "encrypted as the text \"message.txt\".\n"
    "\n"
    "  -o, --output OUTPUT     the container to write; '-' writes ASCII armour to standard output\n"
    "  -a, --algorithm NAME    pc1, cast, blowfish (default) or cascade\n"
    "  -z, --compress          compress the data before encrypting it\n"
    "  -H, --encrypt-headers   encrypt the entry headers (names, sizes, dates) too\n"
    "      --armor             write an ASCII QEX file\n"
    "      --sfx               write a self-extracting program\n"
    "      --split N           split the ASCII file into N pieces (.P01, .P02, ...)\n"
    "      --case-insensitive  upper-case the password, so that any case decrypts\n"
    "      --no-minimum        accept passwords shorter than 8 characters\n"
    "  -r, --recipient LABEL   encrypt for this public key instead of a password; repeat\n"
    "                          the option for every recipient\n"
    "      --ring RING         the key ring of the recipients and of the signing key\n"
    "                          (default: the profile's default key ring)\n"
    "      --sign LABEL        sign the plaintext with this key (its password is asked first)\n"
    "  -f, --force             replace OUTPUT if it exists\n"
    "      --password-file F   read the password from F; a second line is its confirmation\n"
    "      --password-fd N     the same from descriptor N\n"
    "  -q, --quiet             no result message\n"
    "  -h, --help              show this help\n";

// The text of standard input as editor lines: cut at LF, a CR before the LF dropped.
bool readStandardInputLines(std::vector<std::string>& lines) {
    std::string line;
    char buffer[8192];
    for (;;) {
        ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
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
            line.clear();
        }
    }
    lines.push_back(std::move(line));
    return true;
}

std::string absolutePath(const std::string& path) {
    if (!path.empty() && path[0] == '/') return path;
    char cwd[PATH_MAX];
    if (::getcwd(cwd, sizeof cwd) == nullptr) return path;
    return JoinPath(cwd, path);
}

// Armour for standard output is written to a private folder first, then copied out.
class ScratchFolder {
  public:
    bool create() {
        const char* base = std::getenv("TMPDIR");
        std::string pattern =
            std::string(base != nullptr && *base != 0 ? base : "/tmp") + "/sarvel-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) return false;
        path_ = pattern;
        return true;
    }
    ~ScratchFolder() {
        if (path_.empty()) return;
        ::unlink(file().c_str());
        ::rmdir(path_.c_str());
    }
    // The name the armour's "Save this file as" line carries.
    std::string file() const { return path_ + "/MESSAGE.QEX"; }

  private:
    std::string path_;
};

bool copyFileToStandardOutput(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char buffer[8192];
    bool ok = true;
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ok = false;
        if (n <= 0) break;
        if (!writeAllTo(STDOUT_FILENO, buffer, static_cast<size_t>(n))) {
            ok = false;
            break;
        }
    }
    ::close(fd);
    return ok;
}

// A self-extracting file is a program: whoever may read it may run it.
void makeExecutable(const std::string& path) {
    struct stat facts {};
    if (::stat(path.c_str(), &facts) != 0) return;
    const mode_t mode = facts.st_mode & 07777;
    ::chmod(path.c_str(), mode | ((mode & 0444) >> 2));
}

struct EncryptChoices {
    EncryptRequest request;
    bool toStandardOutput = false;
    bool force = false;
    std::optional<int> split;
};

// Turns the options into a request; a usage error message when they do not fit together.
std::string readChoices(const OptionParser& options, EncryptChoices& choices) {
    EncryptRequest& request = choices.request;
    const std::optional<std::string> output = options.value("output");
    if (!output || output->empty()) return "an output is needed (-o OUTPUT)";
    if (const std::optional<std::string> name = options.value("algorithm")) {
        std::optional<Algorithm> algorithm = parseAlgorithm(*name);
        if (!algorithm) return "unknown algorithm '" + *name + "' (pc1, cast, blowfish, cascade)";
        request.algorithm = *algorithm;
    }
    request.compress = options.has("compress");
    request.encryptHeaders = options.has("encrypt-headers");
    const bool armor = options.has("armor");
    const bool sfx = options.has("sfx");
    choices.toStandardOutput = *output == "-";
    choices.force = options.has("force");
    if (armor && sfx) return "--armor and --sfx cannot be used together";
    if (choices.toStandardOutput && sfx)
        return "a self-extracting program cannot go to standard output";
    if (const std::optional<std::string> split = options.value("split")) {
        std::optional<long> pieces = parseCount(*split, kMaxSplitPieces);
        if (!pieces || *pieces < 2) return "--split needs a number of pieces from 2 to 99";
        if (!armor) return "--split needs --armor";
        if (choices.toStandardOutput) return "--split needs an output file";
        choices.split = static_cast<int>(*pieces);
    }
    request.target = sfx ? EncryptTarget::SelfExtract
                         : (armor || choices.toStandardOutput ? EncryptTarget::AsciiFile
                                                              : EncryptTarget::BinaryFile);
    request.outputPath = choices.toStandardOutput ? std::string() : absolutePath(*output);
    for (const std::string& file : options.positionals()) {
        request.files.push_back(absolutePath(file));
    }
    request.source = request.files.empty() ? EncryptSource::Editor : EncryptSource::FileList;
    if (request.files.empty() && options.value("password-fd") == "0") {
        return "standard input cannot carry both the text and the password";
    }
    return {};
}

// Refusals that protect the user's files before anything is written.
bool checkPaths(const EncryptChoices& choices, TerminalInteraction& ui) {
    const EncryptRequest& request = choices.request;
    std::set<std::string> seen;
    for (const std::string& file : request.files) {
        // Checked before the password is asked for, so nobody types it twice for nothing.
        if (!StatFile(file)) {
            ui.message(Box::Error, "Error opening " + file);
            return false;
        }
        if (!seen.insert(file).second) {
            ui.message(Box::Error, "File list contains duplicate file names.");
            return false;
        }
        if (!choices.toStandardOutput && SameFile(file, request.outputPath)) {
            ui.message(Box::Error, file + " is both input and output");
            return false;
        }
    }
    if (!choices.toStandardOutput && !choices.force && FileExists(request.outputPath)) {
        ui.message(Box::Error, request.outputPath + " already exists (use --force to replace it)");
        return false;
    }
    return true;
}

}  // namespace

int runEncrypt(const Arguments& arguments) {
    std::vector<OptionSpec> specs = {
        {'o', "output", true},    {'a', "algorithm", true},
        {'z', "compress", false}, {'H', "encrypt-headers", false},
        {0, "armor", false},      {0, "sfx", false},
        {0, "split", true},       {0, "case-insensitive", false},
        {0, "no-minimum", false}, {'f', "force", false},
    };
    addCommonOptions(specs);
    addEncryptKeyOptions(specs);
    OptionParser options(specs);
    if (!options.parse(arguments)) return usageError("encrypt", options.error());
    if (options.has("help")) {
        std::fputs(kHelp, stdout);
        return kExitSuccess;
    }
    EncryptChoices choices;
    if (std::string problem = readChoices(options, choices); !problem.empty()) {
        return usageError("encrypt", problem);
    }
    std::string problem;
    std::optional<PasswordSource> passwords = passwordSourceFrom(options, problem);
    if (!passwords) return usageError("encrypt", problem);

    TerminalOptions terminal;
    terminal.caseSensitive = !options.has("case-insensitive");
    terminal.minimumLength = !options.has("no-minimum");
    terminal.quiet = options.has("quiet");
    TerminalInteraction ui(terminal, std::move(*passwords));
    EncryptRequest& request = choices.request;
    if (!checkPaths(choices, ui)) return kExitFailure;
    EncryptKeys keys;
    if (!keys.prepare(options, request, ui)) return kExitFailure;

    // The split question: answered by --split (done below, where its failure counts), asked
    // only when someone sits at the terminal.
    const bool askSplit = !choices.split && !choices.toStandardOutput &&
                          ::isatty(STDIN_FILENO) == 1 && ::isatty(STDERR_FILENO) == 1;
    ui.setAnswerer([askSplit](Box, std::string_view text, Buttons) -> std::optional<Reply> {
        if (text.find("Would you like to split it for e-mail delivery?") ==
            std::string_view::npos) {
            return std::nullopt;
        }
        return askSplit ? std::nullopt : std::optional<Reply>(Reply::No);
    });

    ScratchFolder scratch;
    if (choices.toStandardOutput) {
        // A reader that goes away must not end us before the scratch folder is removed.
        std::signal(SIGPIPE, SIG_IGN);
        if (!scratch.create()) {
            ui.message(Box::Error, "cannot create a temporary folder");
            return kExitFailure;
        }
        request.outputPath = scratch.file();
    }
    request.replaceOutput = choices.force || choices.toStandardOutput;
    if (request.source == EncryptSource::Editor && !readStandardInputLines(request.textLines)) {
        if (!ui.interrupted()) ui.message(Box::Error, "cannot read standard input");
        return kExitFailure;
    }

    GeneralRandom random = GeneralRandom::FromClock();
    const EncryptResult result = RunEncryption(request, ui, random);
    for (std::string& line : request.textLines) secureZero(line.data(), line.size());
    if (result.outcome != EncryptOutcome::Completed || ui.interrupted()) return kExitFailure;

    if (request.target == EncryptTarget::SelfExtract) makeExecutable(request.outputPath);
    if (choices.toStandardOutput && !copyFileToStandardOutput(request.outputPath)) {
        ui.message(Box::Error,
                   std::string("cannot write to standard output: ") + std::strerror(errno));
        return kExitFailure;
    }
    if (choices.split) {
        const int most = MaxSplitPieces(result.armourDataLines);
        if (*choices.split > most) {
            ui.message(Box::Error, "cannot split into " + std::to_string(*choices.split) +
                                       " files: " + std::to_string(result.armourDataLines) +
                                       " armour lines allow at most " + std::to_string(most));
            return kExitFailure;
        }
        if (!SplitArmourFile(request.outputPath, *choices.split, ui, result.armourDataLines)) {
            return kExitFailure;
        }
    }
    return kExitSuccess;
}

}  // namespace sarvel::cli
