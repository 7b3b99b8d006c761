/*
 * Supplies the pieces of a self-extracting build: the default stub path for an algorithm, the
 * refusal of public-key or signing choices, the copying of the stub's bytes into the caller's
 * AtomicFile ahead of whatever the caller writes next, and the execute bits on the finished file.
 * MakeExecutable only has an effect once a file exists at the path.
 */
#include "container/sfx_builder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "container/container_format.h"
#include "platform/program_files.h"

namespace sarvel {

std::string DefaultStubPath(Algorithm algorithm) {
    // The algorithm's numeric value names the stub, so algorithm value 2 gives "QEXSFX2.DAT",
    // which HelperProgramPath then places.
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

bool CopyStub(const std::string& stubPath, AtomicFile& out, Interaction& ui) {
    int fd = ::open(stubPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        ui.message(Box::Error, "Error opening " + stubPath, Buttons::Ok);
        return false;
    }
    uint8_t block[kChunkSize];
    bool ok = true;
    for (;;) {
        ssize_t n = ::read(fd, block, sizeof block);
        // A read interrupted by a signal is retried, not reported as a failure.
        if (n < 0 && errno == EINTR) continue;
        // A failed read reports the same "Error opening" text as a failed open.
        if (n < 0) {
            ui.message(Box::Error, "Error opening " + stubPath, Buttons::Ok);
            ok = false;
            break;
        }
        if (n == 0) break;
        if (!out.write(block, static_cast<size_t>(n))) {
            ui.message(Box::Error, "Write error, disk may be full.", Buttons::Ok);
            ok = false;
            break;
        }
    }
    ::close(fd);
    // The descriptor is closed on every path out of the loop, so a false return never leaks it.
    return ok;
}

void MakeExecutable(const std::string& path) {
    struct stat facts {};
    // When stat fails, the file is left as it is and nothing is reported.
    if (::stat(path.c_str(), &facts) != 0) return;
    // Each read bit shifted right by 2 becomes the matching execute bit, so 0644 gives 0111 and
    // ends as 0755, and 0640 ends as 0750; the 07777 mask keeps the special bits as well.
    const mode_t mode = facts.st_mode & 07777;
    ::chmod(path.c_str(), mode | ((mode & 0444) >> 2));
}

}  // namespace sarvel
