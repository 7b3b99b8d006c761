/*
 * Finds a helper program. It first checks the named file directly in the given program folder,
 * then under the build-configured helper folder reached from it. If neither exists, it returns the
 * first candidate.
 */
#include "platform/program_files.h"

#include "platform/file_paths.h"

// The build passes the helper folder relative to the programs' folder.
#ifndef SARVEL_RELATIVE_HELPER_DIR
#define SARVEL_RELATIVE_HELPER_DIR "../libexec/sarvel"
#endif

namespace sarvel {

std::string HelperProgramPathFrom(std::string_view programDirectory, std::string_view name) {
    const std::string beside = JoinPath(programDirectory, name);
    if (FileExists(beside)) return beside;
    const std::string installed =
        JoinPath(JoinPath(programDirectory, SARVEL_RELATIVE_HELPER_DIR), name);
    return FileExists(installed) ? installed : beside;
}

std::string HelperProgramPath(std::string_view name) {
    return HelperProgramPathFrom(ProgramDirectory(), name);
}

}  // namespace sarvel
