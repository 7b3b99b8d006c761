#include "wipe/local_drive.h"

#include <climits>
#include <cstdlib>

#include "platform/drive_info.h"

namespace sarvel {

std::optional<std::string> LocalDriveRoot(const std::string& drive, Interaction& ui) {
    // A drive is named by a directory; a link to one names the drive it leads to.
    char resolved[PATH_MAX];
    const auto mount = MountOf(::realpath(drive.c_str(), resolved) != nullptr ? resolved : drive);
    if (!mount) {
        ui.message(Box::Error, drive + " does not exist.", Buttons::Ok);
        return std::nullopt;
    }
    if (IsNetworkFileSystem(mount->type)) {
        ui.message(
            Box::Error,
            mount->mountPoint + ": is a remote drive.  Only" + "\r" + "local drives can be wiped.",
            Buttons::Ok);
        return std::nullopt;
    }
    return mount->mountPoint;
}

}  // namespace sarvel
