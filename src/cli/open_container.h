#pragma once
// Opening a container for list, decrypt and test.

#include <optional>
#include <string>

#include "cli/commands.h"
#include "cli/option_parser.h"
#include "cli/password_source.h"
#include "cli/terminal_interaction.h"
#include "container/decrypt_engine.h"

namespace sarvel::cli {

// The options of a command that reads one container (list, test): the common ones and the
// public-key ones.
std::vector<OptionSpec> readOptionDefinitions();

// Parses them and takes the password source. Returns an exit status when the command is
// already finished (help, usage error); otherwise nothing.
std::optional<int> parseReadOptions(const char* command, const char* help,
                                    const Arguments& arguments, OptionParser& options,
                                    std::optional<PasswordSource>& passwords);

// Opens and lists the container at path ("NAME.P01" opens a split set). The notice that the
// headers are encrypted is answered with OK without showing it: the password prompt follows.
bool openContainer(DecryptEngine& engine, TerminalInteraction& ui, const std::string& path);

// The name an entry is listed and written under: the long name, else the short name.
std::string entryName(const EntryHeader& header);

}  // namespace sarvel::cli
