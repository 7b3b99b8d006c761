#pragma once
// Opening a container for list, decrypt and test.

#include <optional>
#include <string>

#include "cli/commands.h"
#include "cli/option_parser.h"
#include "cli/password_source.h"
#include "cli/scratch_folder.h"
#include "cli/terminal_interaction.h"
#include "container/decrypt_engine.h"

namespace sarvel::cli {

// Parses them and takes the password source. Returns an exit status when the command is
// already finished (help, usage error); otherwise nothing.
std::optional<int> parseReadOptions(const char* command, const char* help,
                                    const Arguments& arguments, OptionParser& options,
                                    std::optional<PasswordSource>& passwords);

// Opens and lists the container at path ("NAME.P01" opens a split set; "-" reads it from
// standard input into the scratch folder first). The notice that the headers are encrypted is
// answered with OK without showing it: the password prompt follows.
bool openContainer(DecryptEngine& engine, TerminalInteraction& ui, const std::string& path,
                   ScratchFolder& scratch);

// The name an entry is listed and written under: the long name, else the short name.
std::string entryName(const EntryHeader& header);

}  // namespace sarvel::cli
