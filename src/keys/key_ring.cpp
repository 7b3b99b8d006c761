/*
 * Opens key rings, checking the magic before any record is read, and reads records only as whole
 * 676-byte pieces. Each change takes the ring's lock and reads what it needs. RewriteRing then
 * copies the ring record by record into an AtomicFile, lets a per-change emit callback decide what
 * to write, and commits only after every step succeeded. RingChange carries errno and the
 * separated-links flag back to callers, who may pass null for it and for status.
 */
#include "keys/key_ring.h"

#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/atomic_file.h"
#include "platform/file_lock.h"
#include "platform/input_file.h"

namespace sarvel {
namespace {

struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<FILE, FileCloser>;

// Opens a ring for reading and checks its magic.
File OpenRing(const std::string& path, RingStatus& status) {
    int fd = -1;
    if (OpenRegularInput(path, fd) != InputOpen::Opened) {
        status = RingStatus::OpenFailed;
        return nullptr;
    }
    // If fdopen fails the descriptor is still open and is closed here; once it succeeds the FILE
    // owns it.
    File file(::fdopen(fd, "rb"));
    if (!file) {
        ::close(fd);
        status = RingStatus::OpenFailed;
        return nullptr;
    }
    char magic[kKeyRingMagicSize];
    if (std::fread(magic, 1, sizeof magic, file.get()) != sizeof magic ||
        std::memcmp(magic, kKeyRingMagic, kKeyRingMagicSize) != 0) {
        status = RingStatus::BadMagic;
        return nullptr;
    }
    status = RingStatus::Ok;
    return file;
}

// Reads the next whole record; false at the end or at a trailing fragment.
bool NextRecord(FILE* file, KeyRecord& record, bool* fragment = nullptr) {
    size_t got = std::fread(record.bytes.data(), 1, kKeyRecordSize, file);
    // A read of zero bytes is a clean end; only a partial record sets the fragment flag, and that
    // piece is never returned.
    if (got != kKeyRecordSize && got != 0 && fragment != nullptr) *fragment = true;
    return got == kKeyRecordSize;
}

// Takes the ring's lock for a read-modify-write; Ok when it is held.
RingStatus LockRing(const std::string& path, FileLock& lock, RingChange& change) {
    switch (lock.lock(path, false)) {
        case LockResult::Locked:
            return RingStatus::Ok;
        case LockResult::Busy:
            return RingStatus::Busy;
        case LockResult::Failed:
            change.error = errno;
            break;
    }
    return RingStatus::OpenFailed;
}

// Copies a ring into a replacement, handing every record to `emit`, which writes what it
// wants through the replacement. The caller holds the ring's lock. A ring the user reached
// through a symbolic link is updated where the link points.
template <typename Emit>
RingStatus RewriteRing(const std::string& path, RingChange& change, Emit emit) {
    RingStatus status;
    File in = OpenRing(path, status);
    if (!in) {
        change.error = errno;
        return status;
    }
    AtomicFile out;
    const auto failed = [&](int error) {
        change.error = error;
        return RingStatus::WriteFailed;
    };
    // The replacement is opened before any record is copied, and every failure returns before
    // commit, so the old ring stays in place.
    if (!out.open(path, LinkPolicy::Follow)) return failed(out.error());
    if (!out.write(kKeyRingMagic, kKeyRingMagicSize)) return failed(out.error());
    KeyRecord record;
    size_t index = 0;
    while (NextRecord(in.get(), record)) {
        // A trailing fragment ends this loop like the end of the file and is not copied into the
        // replacement.
        if (!emit(out, index++, &record)) return failed(out.error());
    }
    // A read error must not pass for the end of the ring, or the records after it would be
    // dropped; when errno is 0, EIO is reported.
    if (std::ferror(in.get())) return failed(errno != 0 ? errno : EIO);
    // The final call has no record and an index equal to the record count, which lets an insert
    // land after the last record.
    if (!emit(out, index, nullptr)) return failed(out.error());
    in.reset();
    if (!out.commit()) return failed(out.error());
    change.separatedLinks = out.separatedLinks();
    return RingStatus::Ok;
}

}  // namespace

std::string RingErrorText(RingStatus status, const std::string& name, int error) {
    // The reason is added only for a nonzero errno; Ok gives an empty string.
    const std::string reason = error != 0 ? std::string(": ") + std::strerror(error) : "";
    switch (status) {
        case RingStatus::OpenFailed:
            return "Error opening " + name + reason;
        case RingStatus::BadMagic:
            return "Unrecognized format in " + name;
        case RingStatus::WriteFailed:
            return "Error updating key ring " + name + reason;
        case RingStatus::BadIndex:
            return "No such key in " + name;
        case RingStatus::Busy:
            return LockBusyText(name);
        case RingStatus::Ok:
            break;
    }
    return {};
}

std::string RingFileName(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool CreateKeyRing(const std::string& path, RingChange* change) {
    RingChange local;
    RingChange& result = change != nullptr ? *change : local;
    AtomicFile out;
    if (!out.open(path, LinkPolicy::Follow) || !out.write(kKeyRingMagic, kKeyRingMagicSize) ||
        !out.commit()) {
        result.error = out.error();
        return false;
    }
    result.separatedLinks = out.separatedLinks();
    return true;
}

KeyRing ReadKeyRing(const std::string& path, size_t limit) {
    KeyRing ring;
    File file = OpenRing(path, ring.status);
    if (!file) {
        if (ring.status == RingStatus::OpenFailed) ring.error = errno;
        return ring;
    }
    KeyRecord record;
    // Stops at limit without reading further, so a fragment after the limit is not noticed.
    while (ring.records.size() < limit && NextRecord(file.get(), record, &ring.trailingFragment))
        ring.records.push_back(record);
    return ring;
}

std::optional<KeyRecord> ReadKeyRecord(const std::string& path, size_t index, RingStatus* status) {
    RingStatus local;
    RingStatus& result = status != nullptr ? *status : local;
    File file = OpenRing(path, result);
    if (!file) return std::nullopt;
    KeyRecord record;
    // The index cap keeps 7 + 676 * index within a long; for example, index 2 seeks to 1359. A
    // seek past the end succeeds, so a missing or partial record is caught by NextRecord and
    // reported as BadIndex.
    if (index > (1u << 30) ||
        std::fseek(file.get(), static_cast<long>(kKeyRingMagicSize + kKeyRecordSize * index),
                   SEEK_SET) != 0 ||
        !NextRecord(file.get(), record)) {
        result = RingStatus::BadIndex;
        return std::nullopt;
    }
    return record;
}

std::optional<size_t> CountKeyRecords(const std::string& path, RingStatus* status) {
    RingStatus local;
    RingStatus& result = status != nullptr ? *status : local;
    File file = OpenRing(path, result);
    if (!file || std::fseek(file.get(), 0, SEEK_END) != 0) return std::nullopt;
    long size = std::ftell(file.get());
    if (size < static_cast<long>(kKeyRingMagicSize)) return std::nullopt;
    // Integer division drops a trailing fragment: 7 + 676 * 3 + 100 = 2135 bytes gives 3.
    return (static_cast<size_t>(size) - kKeyRingMagicSize) / kKeyRecordSize;
}

RingStatus InsertKeyRecord(const std::string& path, const KeyRecord& record, RingChange* change) {
    RingChange local;
    RingChange& result = change != nullptr ? *change : local;
    // The lock lives to the end of the function, so the scan and the rewrite see the same ring.
    FileLock lock;
    RingStatus status = LockRing(path, lock, result);
    if (status != RingStatus::Ok) return status;
    // First pass: the position after the last record, scanning from the end, whose sort key
    // does not exceed the new one.
    size_t position = 0;
    {
        File in = OpenRing(path, status);
        if (!in) {
            result.error = errno;
            return status;
        }
        const std::string newKey = OwnerSortKey(record.owner());
        KeyRecord existing;
        for (size_t i = 0; NextRecord(in.get(), existing); ++i) {
            // Every record is scanned, so ties go after existing equal keys. With keys a, c, b and
            // a new key b, position becomes 3, the end.
            if (OwnerSortKey(existing.owner()) <= newKey) position = i + 1;
        }
    }
    return RewriteRing(path, result, [&](AtomicFile& out, size_t index, const KeyRecord* existing) {
        // The new record is written just before the existing record at position, or at the final
        // null call when position equals the count; that is how an empty ring gets its first
        // record.
        if (index == position && !out.write(record.bytes.data(), kKeyRecordSize)) return false;
        return existing == nullptr || out.write(existing->bytes.data(), kKeyRecordSize);
    });
}

RingStatus DeleteKeyRecords(const std::string& path, const RecordChoice& choose,
                            RingChange* change) {
    RingChange local;
    RingChange& result = change != nullptr ? *change : local;
    FileLock lock;
    if (RingStatus status = LockRing(path, lock, result); status != RingStatus::Ok) return status;
    // Read with no limit under the lock, so the indexes chosen here match those the rewrite sees.
    const KeyRing ring = ReadKeyRing(path, SIZE_MAX);
    if (ring.status != RingStatus::Ok) {
        result.error = ring.error;
        return ring.status;
    }
    const std::optional<std::set<size_t>> selected = choose(ring.records);
    if (!selected) return RingStatus::BadIndex;
    return RewriteRing(path, result, [&](AtomicFile& out, size_t index, const KeyRecord* existing) {
        // Indexes beyond the ring are never reached and so are ignored.
        if (existing == nullptr || selected->count(index) != 0) return true;
        return out.write(existing->bytes.data(), kKeyRecordSize);
    });
}

RingStatus DeleteKeyRecords(const std::string& path, const std::set<size_t>& selected,
                            RingChange* change) {
    return DeleteKeyRecords(
        path, [&](const std::vector<KeyRecord>&) { return std::optional(selected); }, change);
}

}  // namespace sarvel
