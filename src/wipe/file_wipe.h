#pragma once
// The multi-pass wipe of listed files: each file is overwritten with keystream up to the end
// of its last cluster, flushed after every pass, cut to length 0, renamed to "pwiped$$.tmp"
// in its own directory and deleted.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "wipe/wipe_run.h"

namespace sarvel {

// A pass writes this many bytes at a time and looks at the Cancel button between them:
// large enough that the system calls cost little beside the disk.
inline constexpr size_t kFileWipeChunk = 64 * 1024;

// Which list a file wipe works on; it decides the confirmation and the duplicate check.
enum class WipeSource { WipeList, EncryptList };

// The running totals a list keeps of its files.
struct ListTotals {
    int64_t bytes = 0;  // sizes
    int64_t slack = 0;  // bytes from each file's end to the end of its last cluster
};

// Bytes from the end of a file of the given size to the end of its last cluster.
uint64_t SlackOf(uint64_t size, uint32_t clusterSize);

// The size of path as a directory listing shows it (a link's own size); 0 when it is gone.
int64_t FileSizeOf(const std::string& path);

// True when an entry equals the one before it (the lists keep equal names together).
bool HasDuplicateNames(std::span<const std::string> files);

// The totals of a list of paths, taken from the files.
ListTotals TotalsOf(std::span<const std::string> files);

// Wipes the files of a list, always the first remaining one, until the list is done, a
// file cannot be opened, or the run is cancelled. The result says how many entries from the
// front were wiped and how much to take off the list's totals.
WipeResult WipeFiles(std::span<const std::string> files, const ListTotals& totals,
                     WipeSource source, WipeContext& context);

// The wipe that follows an encryption of the file list: the same run with the "Wipe
// plaintext file(s)?" confirmation, and totals taken from the files themselves.
WipeResult WipePlaintextFiles(std::span<const std::string> files, WipeContext& context);

}  // namespace sarvel
