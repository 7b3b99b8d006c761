#pragma once
// An open container as the decryption engine sees it: the source (binary file, armour in a
// file, armour in text lines, split pieces), everything before the entries, the key, and
// positioned reads of entry headers and data. Every declared count and length is checked
// against the tables and the input before it is used.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "container/armour_reader.h"
#include "container/container_format.h"
#include "container/entry_listing.h"
#include "container/open_request.h"
#include "container/public_key_hooks.h"
#include "crypto/stream_cipher.h"
#include "platform/interaction.h"

namespace sarvel {

// Where an entry starts: a byte offset (binary) or an armour position (line and piece).
struct EntryStart {
    uint64_t offset = 0;
    ArmourPosition armour;
};

// Reads the container's byte stream from a binary file or through the armour reader.
class ByteSource {
  public:
    virtual ~ByteSource() = default;
    // Reads exactly length bytes; false at the end of the input or after an error (the
    // message has been shown).
    virtual bool read(uint8_t* out, size_t length) = 0;
    // Ends a section (armour: drops the rest of the line).
    virtual void endSection() = 0;
    virtual EntryStart position() const = 0;
    virtual bool seek(const EntryStart& start) = 0;
    virtual bool skipTo(uint32_t nextEntry) = 0;
    // Whether the container holds more after the last entry's next-entry position than its
    // end (binary: bytes after it; armour: lines before the "End QEX" line). A container that
    // ends early is not "more": that shows, as before, when the entry is decrypted. Moves the
    // read position.
    virtual bool moreAfter(uint32_t nextEntry) = 0;
    // Binary: whether length more bytes exist from the current position. Armour: true (the
    // reader reports a short text itself).
    virtual bool hasBytes(uint64_t length) const = 0;
    // The next length bytes will be read in order: a binary file may read them ahead on a
    // thread of its own until the next seek.
    virtual void willReadInOrder(uint64_t) {}
    // The name for the progress caption (split pieces: the current piece's file name).
    virtual std::string currentName() const = 0;
};

class ContainerReader {
  public:
    explicit ContainerReader(Interaction& ui) : ui_(ui) {}

    // Opens the source and reads the type, header, key blocks and signature block. Shows the
    // message and returns false when that fails.
    bool open(const OpenRequest& request);
    // Opens the file source again for a decryption run (text sources stay as they are).
    bool reopen();
    void closeSource() { source_.reset(); }

    // The key check (password prompt or the unlocker); shows its messages.
    bool verifyKey(SessionKeyUnlocker* unlocker);
    bool keyVerified() const { return keyVerified_; }

    // Lists every entry; on a corrupted header shows "File has a corrupted local header".
    bool listEntries(std::vector<ListedEntry>& entries);

    // Goes to an entry and decodes its header. Shows the message on failure.
    bool readEntryHeader(size_t index, EntryHeader& header);
    // Reads the data IV and starts the stream. False when the data would run past the input.
    bool startData(uint32_t storedSize);
    // Reads length bytes (a multiple of 8) of data and deciphers them in place.
    bool readData(uint8_t* buffer, size_t length);
    void endSection() {
        if (source_) source_->endSection();
    }

    const std::string& sourceName() const { return sourceName_; }
    std::string currentPieceName() const { return source_ ? source_->currentName() : sourceName_; }
    const OpenRequest& request() const { return request_; }
    const ContainerType& type() const { return type_; }
    bool isBinary() const { return binary_; }
    bool isSplit() const { return split_; }
    bool headersEncrypted() const;
    bool isSigned() const;
    uint16_t fileCount() const;
    const std::optional<SignatureBlock>& signature() const { return signature_; }
    const PasswordHeader& passwordHeader() const { return passwordHeader_; }
    const PublicKeyContainer& publicKey() const { return publicKey_; }
    ContainerInfo info() const;

  private:
    bool openSource();
    bool readPrologue();
    bool refuse(const std::string& message);
    bool abandon();
    bool decodeHeaderAtCurrent(EntryHeader& header);

    Interaction& ui_;
    OpenRequest request_;
    std::string sourceName_;
    std::unique_ptr<ByteSource> source_;
    bool binary_ = false;
    bool split_ = false;
    ContainerType type_;
    PasswordHeader passwordHeader_;
    PublicKeyContainer publicKey_;
    std::optional<SignatureBlock> signature_;
    StreamCipher cipher_;
    bool keyVerified_ = false;
    std::vector<EntryStart> starts_;
};

}  // namespace sarvel
