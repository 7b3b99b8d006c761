#pragma once
// The drive test of the slack-on-drive and free-space wipes.

#include <optional>
#include <string>

#include "platform/interaction.h"

namespace sarvel {

// The mount point of the local file system that holds drive. A network file system is
// refused with the remote-drive message, a path that does not exist with its own message.
std::optional<std::string> LocalDriveRoot(const std::string& drive, Interaction& ui);

}  // namespace sarvel
