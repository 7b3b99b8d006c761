#pragma once
// Files that come with the programs: the extractor stubs and the shared data. In the build
// tree (and in a copy of the programs kept in one folder) they lie beside the program; an
// installed program finds them in the install folders, reached from its own folder, so that
// the whole installation can be moved to another prefix.

#include <string>
#include <string_view>

namespace sarvel {

enum class ProgramFileKind {
    Helper,  // programs run or copied by ours: <bindir>/../libexec/sarvel
    Data,    // read-only data: <bindir>/../share/sarvel
};

// The path of a file that comes with the program: beside the program when it is there, else
// in the install folder of its kind when it is there. When neither exists the path beside
// the program is returned, so that a message names where the file was expected first.
std::string ProgramFilePath(std::string_view name, ProgramFileKind kind);

// The same, starting from a given program folder.
std::string ProgramFilePathFrom(std::string_view programDirectory, std::string_view name,
                                ProgramFileKind kind);

}  // namespace sarvel
