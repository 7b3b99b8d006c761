#pragma once
// Opening a container for list, decrypt and test.

#include <string>

#include "cli/terminal_interaction.h"
#include "container/decrypt_engine.h"

namespace sarvel::cli {

// Opens and lists the container at path ("NAME.P01" opens a split set). The notice that the
// headers are encrypted is answered with OK without showing it: the password prompt follows.
bool openContainer(DecryptEngine& engine, TerminalInteraction& ui, const std::string& path);

// The name an entry is listed and written under: the long name, else the short name.
std::string entryName(const EntryHeader& header);

}  // namespace sarvel::cli
