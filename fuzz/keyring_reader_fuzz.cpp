// Fuzz harness for key ring files: the input is read as a ring, every record is checked the
// way outside records are before use, and the sound ones are listed, exported and inserted
// into a scratch ring. Nothing may read or write out of bounds or hang, whatever the file holds.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "keys/key_armour.h"
#include "keys/key_ring.h"

namespace {

std::string ScratchPath(const char* tag) {
    return "/tmp/sarvel-fuzz-" + std::string(tag) + "-" + std::to_string(::getpid()) + ".ppk";
}

bool WriteFile(const std::string& path, const uint8_t* data, size_t size) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    const bool ok = size == 0 || std::fwrite(data, 1, size, file) == size;
    return std::fclose(file) == 0 && ok;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace sarvel;
    const std::string path = ScratchPath("ring");
    if (!WriteFile(path, data, size)) return 0;
    KeyRing ring = ReadKeyRing(path);
    const std::string scratch = ScratchPath("copy");
    CreateKeyRing(scratch);
    for (const KeyRecord& record : ring.records) {
        (void)ListLine(record);
        (void)OwnerSortKey(record.owner());
        if (KeyRecordProblem(record)) continue;
        (void)ExportKeyBlock(record);
        InsertKeyRecord(scratch, record);
    }
    if (!ring.records.empty()) {
        (void)ReadKeyRecord(path, ring.records.size() - 1);
        DeleteKeyRecords(path, std::set<size_t>{0});
    }
    (void)CountKeyRecords(path);
    std::remove(path.c_str());
    std::remove(scratch.c_str());
    return 0;
}
