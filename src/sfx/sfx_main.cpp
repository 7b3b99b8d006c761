// The self-extracting stub: a binary password container follows this program's own image.
// Run, it asks for the password and extracts every entry into the current folder (or -C).
// One stub is built per algorithm; SARVEL_SFX_ALGORITHM is its algorithm id.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <string>

#include "cli/option_parser.h"
#include "cli/terminal_interaction.h"
#include "container/container_format.h"
#include "container/decrypt_engine.h"
#include "platform/process_setup.h"
#include "sfx/self_image.h"

#ifndef SARVEL_SFX_ALGORITHM
#error "SARVEL_SFX_ALGORITHM must name the stub's algorithm id"
#endif

namespace sarvel::sfx {
namespace {

// The algorithm id fixed at build time; only containers whose type byte equals this algorithm's
// password type code are accepted.
constexpr Algorithm kAlgorithm = static_cast<Algorithm>(SARVEL_SFX_ALGORITHM);

constexpr const char* kHelp =
    "Usage: %s [-C DIR] [--overwrite=ask|all|none]\n"
    "Extract the files encrypted into this program. The password is asked on the terminal,\n"
    "or read as one line from standard input when that is not a terminal.\n"
    "\n"
    "  -C, --directory DIR     extract into DIR (default: the current folder)\n"
    "      --overwrite=MODE    for existing files: ask (default), all or none\n"
    "  -h, --help              show this help\n";

// The resolved path of the running executable, used in messages and by the decrypt engine; when
// readlink fails the link path itself is returned.
std::string ownPath() {
    char path[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return "/proc/self/exe";
    return std::string(path, static_cast<size_t>(n));
}

// The offset of the container behind our image, checked to be one this stub can open.
std::optional<uint64_t> locateContainer(cli::TerminalInteraction& ui) {
    // Reads the executable through /proc/self/exe, so the image being run is inspected whatever
    // name it was started under.
    const int fd = ::open("/proc/self/exe", O_RDONLY | O_CLOEXEC);
    struct stat facts {};
    if (fd < 0 || ::fstat(fd, &facts) != 0) {
        if (fd >= 0) ::close(fd);
        ui.message(Box::Error, "Error opening " + ownPath());
        return std::nullopt;
    }
    const uint64_t size = static_cast<uint64_t>(facts.st_size);
    std::optional<uint64_t> offset;
    // When the file is not a readable ELF image no search is made and offset stays empty.
    if (const std::optional<uint64_t> end = ElfImageEnd(fd, size)) {
        offset = FindContainer(fd, size, *end);
    }
    unsigned char type = 0;
    // The type byte sits right after the four magic bytes, at offset + 4.
    const bool typeRead = offset && ::pread(fd, &type, 1, static_cast<off_t>(*offset + 4)) == 1;
    ::close(fd);
    if (!offset || !typeRead) {
        ui.message(Box::Error, "No encrypted files follow this program.");
        return std::nullopt;
    }
    if (type != PasswordTypeCode(kAlgorithm)) {
        ui.message(Box::Error, std::string("This program extracts only password containers "
                                           "of the ") +
                                   AlgorithmName(kAlgorithm) + " algorithm.");
        return std::nullopt;
    }
    return offset;
}

int run(int argc, char** argv) {
    cli::OptionParser options(cli::kStubOptions);
    // Usage errors exit with status 2; any positional argument counts as one, since the stub takes
    // none.
    if (!options.parse(cli::Arguments(argv + 1, argv + argc)) || !options.positionals().empty()) {
        std::fprintf(stderr, "%s: %s\n", argv[0],
                     options.error().empty() ? "unexpected argument" : options.error().c_str());
        std::fprintf(stderr, kHelp, argv[0]);
        return 2;
    }
    if (options.has(cli::Opt::Help)) {
        std::printf(kHelp, argv[0]);
        return 0;
    }
    cli::TerminalOptions terminal;
    const std::string program = argv[0];
    // Keeps the part after the last slash; with no slash find_last_of gives npos, npos + 1 wraps
    // to 0, and the whole name is kept.
    terminal.programName = program.substr(program.find_last_of('/') + 1);
    terminal.directory = options.value(cli::Opt::Directory).value_or(".");
    if (const std::optional<std::string> mode = options.value(cli::Opt::Overwrite)) {
        if (*mode == "all") {
            terminal.overwrite = cli::OverwriteChoice::All;
        } else if (*mode == "none") {
            terminal.overwrite = cli::OverwriteChoice::None;
        } else if (*mode != "ask") {
            std::fprintf(stderr, "%s: --overwrite takes ask, all or none\n", argv[0]);
            return 2;
        }
    }
    // A terminal gets an interactive password prompt; otherwise the password is read from standard
    // input, so a piped line works.
    cli::PasswordSource passwords = ::isatty(STDIN_FILENO) == 1
                                        ? cli::PasswordSource()
                                        : cli::PasswordSource::fromDescriptor(STDIN_FILENO);
    cli::TerminalInteraction ui(terminal, std::move(passwords));
    const std::optional<uint64_t> offset = locateContainer(ui);
    if (!offset) return 1;

    DecryptEngine engine(ui);
    OpenRequest open;
    open.source = DecryptSource::File;
    open.path = ownPath();
    // The engine reads the stub's own file starting at the container, skipping the extractor image
    // in front of it.
    open.startOffset = *offset;
    // While opening, the engine's question about encrypted headers is answered OK automatically;
    // every other question gets no automatic reply.
    ui.setAnswerer([](Box, std::string_view text, Buttons) -> std::optional<Reply> {
        if (text.ends_with(" headers are encrypted, select OK to decrypt.")) return Reply::Ok;
        return std::nullopt;
    });
    if (!engine.Open(open) || ui.interrupted()) return 1;
    // Cleared so no question during extraction is answered automatically.
    ui.setAnswerer(nullptr);

    DecryptRequest request;
    // Every entry is selected; the stub offers no way to choose a subset.
    for (size_t i = 0; i < engine.entries().size(); ++i) request.selected.push_back(i);
    request.target = DecryptTarget::Disk;
    request.directory = terminal.directory;
    const DecryptResult result = engine.Decrypt(request);
    // Exit status 0 only when extraction completed with no errors, no warnings and no
    // interruption; otherwise 1.
    const bool clean = result.outcome == DecryptOutcome::Completed && ui.errors() == 0 &&
                       ui.warnings() == 0 && !ui.interrupted();
    return clean ? 0 : 1;
}

}  // namespace
}  // namespace sarvel::sfx

int main(int argc, char** argv) {
    // Process-wide setup runs before any argument parsing or file access.
    sarvel::PrepareProcess();
    return sarvel::sfx::run(argc, argv);
}
