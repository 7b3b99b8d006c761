#pragma once
// Writes the entries of a container, one at a time: the plaintext read in 8192-byte chunks,
// its CRC-32 and (in a signed run) the signer fed, compressed or stored, enciphered and
// written behind its header. The header goes out first with sizes, CRC and next-entry position
// still 0 and is written again, same length, once they are known. An entry that compression
// made larger is written again, stored (except a stream, which cannot be read twice).
// The data of a large entry (or a stream) is read ahead and written behind the cipher on
// threads of their own, so that reading, ciphering and writing overlap.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "container/encrypt_engine.h"
#include "container/encrypt_output.h"
#include "crypto/stream_cipher.h"
#include "platform/interaction.h"
#include "platform/run_end.h"

namespace sarvel {

class PlaintextReader;
class WriteBehind;

// What an entry is made from: a file, or (no path) the request's text lines or stream.
struct EntrySource {
    std::string path;
    std::string longName;
    std::string shortName;
    uint32_t dosDateTime = 0;  // text only; a file's comes from its modification time
};

class EntryWriter {
  public:
    // totalSize: every entry's plaintext together, for the "All files" meter.
    EntryWriter(const EncryptRequest& request, EncryptOutput& output, StreamCipher& cipher,
                GeneralRandom& random, Interaction& ui, RunState& state, std::string caption,
                uint64_t totalSize);
    ~EntryWriter();
    EntryWriter(const EntryWriter&) = delete;
    EntryWriter& operator=(const EntryWriter&) = delete;

    // Writes one entry; false once the run has ended (the reason is in the run state and has
    // been shown).
    bool write(const EntrySource& source);

    // Updates the gauge for the current entry; false once the user has cancelled.
    bool progressTick(uint64_t entryRead, uint64_t entrySize);

  private:
    bool writeOnce(const EntrySource& source, bool compress, bool feedSigner, bool& redo);
    static bool overlapped(uint64_t plainSize, bool stream);
    bool pumpData(PlaintextReader& reader, bool compress, bool feedSigner, uint64_t plainSize,
                  bool overlap, uint64_t& read, uint32_t& crc);
    bool pump(PlaintextReader& reader, bool compress, bool feedSigner, uint64_t plainSize,
              uint64_t& read, uint32_t& crc);
    bool writeDataBlock(uint8_t* block, size_t count);
    std::vector<uint8_t> headerPart(const EntryHeader& header,
                                    const std::array<uint8_t, kIvSize>& headerIv);

    const EncryptRequest& request_;
    EncryptOutput& output_;
    StreamCipher& cipher_;
    GeneralRandom& random_;
    Interaction& ui_;
    RunState& state_;
    std::string caption_;
    uint64_t totalSize_;
    uint64_t totalRead_ = 0;
    uint64_t storedCount_ = 0;
    std::string currentName_;
    std::string currentPath_;
    WriteBehind* behind_ = nullptr;  // the entry's data goes through it while it is set
    uint8_t dataBuffer_[kChunkSize] = {};
    uint8_t cipherBuffer_[kChunkSize] = {};
};

}  // namespace sarvel
