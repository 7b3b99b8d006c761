/*
 * Shared steps of the commands that read a container: checking their options and password source,
 * then opening the container with the engine. parseReadOptions runs first; only when it returns
 * nothing is the password source set and exactly one FILE given. openContainer then copies
 * standard input into a scratch file when FILE is "-". It opens the container with a temporary
 * answerer and removes that answerer again afterwards.
 */
#include "cli/open_container.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "cli/command_support.h"
#include "cli/key_options.h"

namespace sarvel::cli {

std::optional<int> parseReadOptions(const char* command, const char* help,
                                    const Arguments& arguments, OptionParser& options,
                                    std::optional<PasswordSource>& passwords) {
    if (!options.parse(arguments)) return usageError(command, options.error());
    if (options.has(Opt::Help)) {
        std::fputs(help, stdout);
        return kExitSuccess;
    }
    if (options.positionals().size() != 1) return usageError(command, "one FILE is needed");
    if (options.has(Opt::Yes) && options.has(Opt::No)) {
        return usageError(command, "--yes and --no exclude each other");
    }
    std::string problem;
    passwords = passwordSourceFrom(options, problem);
    if (!passwords) return usageError(command, problem);
    // FILE "-" together with --password-fd 0 would read both the container and the password from
    // one descriptor, so the pair is refused.
    if (options.positionals().front() == "-" && options.value(Opt::PasswordFd) == "0") {
        return usageError(command,
                          "standard input cannot carry both the container and the "
                          "password");
    }
    return std::nullopt;
}

bool openContainer(DecryptEngine& engine, TerminalInteraction& ui, const std::string& path,
                   ScratchFolder& scratch) {
    OpenRequest request;
    request.source = DecryptSource::File;
    request.path = path;
    // A named file is checked for reading up front so that the system's error is shown; "-" skips
    // the check.
    if (path != "-" && ::access(path.c_str(), R_OK) != 0) {
        ui.fail("Error opening " + path + ": " + std::strerror(errno));
        return false;
    }
    if (path == "-") {
        // create runs before ScratchFile builds the path. A failed create or a failed copy gives
        // one message carrying errno.
        const bool created = scratch.create();
        request.path = ScratchFile(scratch, "standard input");
        if (!created || !SaveStandardInput(request.path)) {
            ui.message(Box::Error,
                       std::string("Error reading standard input: ") + std::strerror(errno));
            return false;
        }
    }
    // The answerer is installed only for the Open call and cleared right after, so later questions
    // reach the user. Any other text gets nothing and is handled the usual way.
    ui.setAnswerer([](Box, std::string_view text, Buttons) -> std::optional<Reply> {
        if (text.ends_with(" headers are encrypted, select OK to decrypt.")) return Reply::Ok;
        return std::nullopt;
    });
    const bool opened = engine.Open(request);
    ui.setAnswerer(nullptr);
    // An interrupt during Open counts as a failure even when Open returned true.
    return opened && !ui.interrupted();
}

std::string entryName(const EntryHeader& header) {
    return header.longName.empty() ? header.shortName : header.longName;
}

}  // namespace sarvel::cli
