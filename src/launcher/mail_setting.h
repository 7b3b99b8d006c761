#pragma once
// The e-mail program the user configured in the workbench ("EMailProgram" of the profile).

#include <string>

namespace sarvel {

// The command line as the workbench stored it; empty when none is configured.
std::string ConfiguredMailProgram();

}  // namespace sarvel
