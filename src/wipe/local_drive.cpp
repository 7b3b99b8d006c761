#include "wipe/local_drive.h"

#include "platform/drive_info.h"

namespace sarvel {

std::optional<std::string> LocalDriveRoot(const std::string& drive, Interaction& ui) {
    const auto mount = MountOf(drive);
    if (!mount) {
        ui.message(Box::Error, drive + " does not exist.", Buttons::Ok);
        return std::nullopt;
    }
    if (IsNetworkFileSystem(mount->type)) {
        ui.message(Box::Error,
                   mount->mountPoint + ": is a remote drive.  Only" + "\r" +
                       "local drives can be wiped.",
                   Buttons::Ok);
        return std::nullopt;
    }
    return mount->mountPoint;
}

}  // namespace sarvel
