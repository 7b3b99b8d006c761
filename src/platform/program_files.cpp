#include "platform/program_files.h"

#include "platform/file_paths.h"

// The build passes the install folders relative to the programs' folder.
#ifndef SARVEL_RELATIVE_HELPER_DIR
#define SARVEL_RELATIVE_HELPER_DIR "../libexec/sarvel"
#endif
#ifndef SARVEL_RELATIVE_DATA_DIR
#define SARVEL_RELATIVE_DATA_DIR "../share/sarvel"
#endif

namespace sarvel {

std::string ProgramFilePathFrom(std::string_view programDirectory, std::string_view name,
                                ProgramFileKind kind) {
    const std::string beside = JoinPath(programDirectory, name);
    if (FileExists(beside)) return beside;
    const char* relative =
        kind == ProgramFileKind::Helper ? SARVEL_RELATIVE_HELPER_DIR : SARVEL_RELATIVE_DATA_DIR;
    const std::string installed = JoinPath(JoinPath(programDirectory, relative), name);
    return FileExists(installed) ? installed : beside;
}

std::string ProgramFilePath(std::string_view name, ProgramFileKind kind) {
    return ProgramFilePathFrom(ProgramDirectory(), name, kind);
}

}  // namespace sarvel
