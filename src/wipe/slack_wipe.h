#pragma once
// Slack wipes: the bytes between a file's end and the end of its last cluster are
// overwritten with keystream, and the file keeps its length, modification time and mode.

#include <span>
#include <string>

#include "wipe/wipe_run.h"

namespace sarvel {

// Wipes the slack of every file of the wipe list (entries stay in the list).
WipeResult WipeSlackInList(std::span<const std::string> files, WipeContext& context);

// Wipes the slack of every visible file on the file system that holds drive (a mount point
// or any directory on it), without leaving that file system and without following links.
WipeResult WipeSlackOnDrive(const std::string& drive, WipeContext& context);

}  // namespace sarvel
