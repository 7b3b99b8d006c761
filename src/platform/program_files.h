#pragma once
// Programs that come with ours, such as the extractor stubs. In the build tree (and in a copy
// of the programs kept in one folder) they lie beside the program; an installed program
// finds them in the helper folder <bindir>/../libexec/sarvel, reached from its own folder,
// so that the whole installation can be moved to another prefix.

#include <string>
#include <string_view>

namespace sarvel {

// The path of a helper program: beside the program when it is there, else in the installed
// helper folder when it is there. When neither exists the path beside the program is
// returned, so that a message names where the file was expected first.
std::string HelperProgramPath(std::string_view name);

// The same, starting from a given program folder.
std::string HelperProgramPathFrom(std::string_view programDirectory, std::string_view name);

}  // namespace sarvel
