#pragma once
// The free-space wipe: the free space of a file system is filled with keystream through
// filler files "PWIPED$$.1", "PWIPED$$.2", ... in its root, which are deleted at the end.

#include <string>

#include "wipe/wipe_run.h"

namespace sarvel {

// Fills the free space of the file system that holds drive. Fillers left behind by a run
// that was killed are removed first; every filler of this run is removed at its end, also
// after Cancel or an error.
WipeResult WipeFreeSpace(const std::string& drive, WipeContext& context);

// Removes the regular files named "PWIPED$$." + a decimal number from the directory root;
// returns how many went.
int RemoveLeftoverFillers(const std::string& root);

}  // namespace sarvel
