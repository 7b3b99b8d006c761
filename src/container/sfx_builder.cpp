#include "container/sfx_builder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "container/container_format.h"
#include "container/run_messages.h"
#include "platform/file_paths.h"
#include "platform/program_files.h"

namespace sarvel {

std::string DefaultStubPath(Algorithm algorithm) {
    return HelperProgramPath("QEXSFX" + std::to_string(static_cast<int>(algorithm)) + ".DAT");
}

bool RefuseSelfExtract(bool publicKeys, bool sign, Interaction& ui) {
    if (!publicKeys && !sign) return false;
    ui.message(
        Box::Information,
        "Cannot use public key encryption or digital\rsignatures with Self-Extracting files.",
        Buttons::Ok);
    return true;
}

RunStatus CopyStub(const std::string& stubPath, AtomicFile& out, Interaction& ui) {
    int fd = ::open(stubPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        RunStatus failure = RunStatus::Failure(RunEnd::SourceError, stubPath, errno);
        ui.message(Box::Error, "Error opening " + stubPath, Buttons::Ok);
        return failure;
    }
    uint8_t block[kChunkSize];
    RunStatus status{RunEnd::Done, {}, {}};
    for (;;) {
        ssize_t n = ::read(fd, block, sizeof block);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            status = RunStatus::Failure(RunEnd::SourceError, stubPath, errno);
            ui.message(Box::Error, "Error opening " + stubPath, Buttons::Ok);
            break;
        }
        if (n == 0) break;
        if (!out.write(block, static_cast<size_t>(n))) {
            status = RunStatus::Failure(RunEnd::WriteError, out.target(), errno);
            ShowWriteError(ui);
            break;
        }
    }
    ::close(fd);
    return status;
}

void MakeExecutable(const std::string& path) {
    struct stat facts {};
    if (::stat(path.c_str(), &facts) != 0) return;
    const mode_t mode = facts.st_mode & 07777;
    ::chmod(path.c_str(), mode | ((mode & 0444) >> 2));
}

}  // namespace sarvel
