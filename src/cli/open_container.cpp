#include "cli/open_container.h"

#include <cstdio>

#include "cli/command_support.h"
#include "cli/key_options.h"

namespace sarvel::cli {

std::vector<OptionSpec> readOptionDefinitions() {
    std::vector<OptionSpec> specs;
    addCommonOptions(specs);
    addDecryptKeyOptions(specs);
    return specs;
}

std::optional<int> parseReadOptions(const char* command, const char* help,
                                    const Arguments& arguments, OptionParser& options,
                                    std::optional<PasswordSource>& passwords) {
    if (!options.parse(arguments)) return usageError(command, options.error());
    if (options.has("help")) {
        std::fputs(help, stdout);
        return kExitSuccess;
    }
    if (options.positionals().size() != 1) return usageError(command, "one FILE is needed");
    std::string problem;
    passwords = passwordSourceFrom(options, problem);
    if (!passwords) return usageError(command, problem);
    return std::nullopt;
}

bool openContainer(DecryptEngine& engine, TerminalInteraction& ui, const std::string& path) {
    ui.answer(Topic::HeadersEncrypted, Reply::Ok);
    OpenRequest request;
    request.source = DecryptSource::File;
    request.path = path;
    const bool opened = engine.Open(request);
    ui.forget(Topic::HeadersEncrypted);
    return opened && !ui.interrupted();
}

std::string entryName(const EntryHeader& header) {
    return header.longName.empty() ? header.shortName : header.longName;
}

}  // namespace sarvel::cli
