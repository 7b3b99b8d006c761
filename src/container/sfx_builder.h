#pragma once
// The builder side of self-extracting output: the extractor stub is copied, as opaque bytes,
// in front of a binary password container.

#include <string>

#include "crypto/cipher_context.h"
#include "platform/atomic_file.h"
#include "platform/interaction.h"

namespace sarvel {

// "QEXSFX" + algorithm id + ".DAT" beside the program, or in its installed helper folder.
std::string DefaultStubPath(Algorithm algorithm);

// True when the self-extracting target cannot be used with these choices; shows
// "Cannot use public key encryption or digital\rsignatures with Self-Extracting files."
// (information).
bool RefuseSelfExtract(bool publicKeys, bool sign, Interaction& ui);

// A self-extracting file is a program: whoever may read it may run it (r bits copied to x).
void MakeExecutable(const std::string& path);

// Copies the stub into out in 8192-byte blocks. On failure shows "Error opening " + stub
// path (unreadable stub) or "Write error, disk may be full." and returns false.
bool CopyStub(const std::string& stubPath, AtomicFile& out, Interaction& ui);

}  // namespace sarvel
