/*
 * Opens a QEX container from a file, editor text or clipboard text and reads it in format order:
 * type, header, key blocks, optional signature, then entry headers and data. open peeks at the
 * first five bytes to pick a binary or an armour source, both behind ByteSource, and readPrologue
 * checks every declared count against its table before reading tables. listEntries records where
 * each entry header starts and then releases the source, so reopen must come before
 * readEntryHeader, startData and readData, which seek to a recorded start and decrypt with the
 * cipher_ shared with verifyKey. Errors are reported through the Interaction and drop the source.
 */
#include "container/container_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "container/password_check.h"
#include "container/plaintext_reader.h"
#include "platform/file_paths.h"
#include "platform/input_file.h"

namespace sarvel {

namespace {

constexpr const char* kUnexpectedEnd = "Unexpected end of file reached.";

// A binary container in a file, read through one fixed buffer. Offsets are absolute: a
// container behind a self-extracting stub counts from the file's first byte.
class BinarySource : public ByteSource {
  public:
    BinarySource(int fd, uint64_t size, std::string name, Interaction& ui)
        : fd_(fd), size_(size), name_(std::move(name)), ui_(ui) {}
    ~BinarySource() override { ::close(fd_); }

    // hasBytes is checked first so a short file fails before anything is copied; failed_ is
    // sticky, so after one failure every read returns false at once.
    bool read(uint8_t* out, size_t length) override {
        if (failed_) return false;
        if (!hasBytes(length)) return fail();
        while (length > 0) {
            // Taken only with an empty buffer and a request of at least a full chunk, because
            // takeAhead may write up to kChunkSize bytes into out.
            if (bufferPos_ == bufferFill_ && length >= kChunkSize) {
                // A whole chunk goes straight from the read-ahead to the caller.
                if (const size_t n = takeAhead(out); n > 0) {
                    position_ += n;
                    out += n;
                    length -= n;
                    continue;
                }
            }
            // Otherwise serve from the buffer, refilling it from the read-ahead or by pread once
            // it is drained.
            if (bufferPos_ == bufferFill_ && !refill()) return fail();
            size_t take = std::min(length, bufferFill_ - bufferPos_);
            std::memcpy(out, buffer_ + bufferPos_, take);
            bufferPos_ += take;
            position_ += take;
            out += take;
            length -= take;
        }
        return true;
    }
    void endSection() override {}
    EntryStart position() const override { return EntryStart{position_, {}}; }
    // An offset equal to size_ is allowed and simply leaves nothing to read. The read-ahead and
    // buffer are dropped since both hold bytes from the old position.
    bool seek(const EntryStart& start) override {
        if (failed_) return false;
        if (start.offset > size_) return fail();
        ahead_.reset();
        position_ = start.offset;
        bufferPos_ = bufferFill_ = 0;
        return true;
    }
    bool skipTo(uint32_t nextEntry) override { return seek(EntryStart{nextEntry, {}}); }
    // nextEntry is an absolute offset; any byte at or after it means another entry follows.
    bool moreAfter(uint32_t nextEntry) override { return nextEntry < size_; }
    bool hasBytes(uint64_t length) const override {
        // position_ <= size_ is tested first so the subtraction cannot wrap.
        return position_ <= size_ && size_ - position_ >= length;
    }
    std::string currentName() const override { return name_; }
    void willReadInOrder(uint64_t length) override {
        // Below this a thread costs more than it saves.
        constexpr uint64_t kWorthReadingAhead = 1024 * 1024;
        // Only one read-ahead runs at a time, and a failed source never starts one.
        if (ahead_ || failed_ || length < kWorthReadingAhead) return;
        // The read-ahead starts where the next refill would read, behind what is buffered; it
        // reads a descriptor of its own, sharing nothing with our positioned reads.
        const int fd = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
        // If duplicating or positioning the descriptor fails, reading just goes on with pread.
        if (fd < 0) return;
        if (::lseek(fd, static_cast<off_t>(position_ + (bufferFill_ - bufferPos_)), SEEK_SET) < 0) {
            ::close(fd);
            return;
        }
        ahead_ = std::make_unique<ReadAheadReader>(fd);
    }

  private:
    // The next chunk of the read-ahead into `into` (kChunkSize bytes of room); 0 when there is
    // none: at its end or after its error it is dropped, and positioned reads take over.
    size_t takeAhead(uint8_t* into) {
        if (!ahead_) return 0;
        const ptrdiff_t n = ahead_->next(into);
        if (n > 0) return static_cast<size_t>(n);
        // A zero or negative result ends this read-ahead; only a new willReadInOrder call starts
        // another.
        ahead_.reset();
        return 0;
    }
    bool refill() {
        // The read-ahead is used first; its chunks continue exactly where the buffer ends, so both
        // paths yield the same next bytes.
        if (const size_t n = takeAhead(buffer_); n > 0) {
            bufferPos_ = 0;
            bufferFill_ = n;
            return true;
        }
        for (;;) {
            // With the buffer empty, position_ is the file offset of the next unread byte; EINTR
            // is retried, and 0 or an error counts as an unexpected end.
            ssize_t n = ::pread(fd_, buffer_, sizeof buffer_, static_cast<off_t>(position_));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            bufferPos_ = 0;
            bufferFill_ = static_cast<size_t>(n);
            return true;
        }
    }
    bool fail() {
        if (!failed_) ui_.message(Box::Error, kUnexpectedEnd, Buttons::Ok);
        failed_ = true;
        return false;
    }

    int fd_;
    uint64_t size_;
    std::string name_;
    Interaction& ui_;
    // Absolute offset of the next byte handed to the caller; bytes still in buffer_ lie beyond it.
    uint64_t position_ = 0;
    uint8_t buffer_[kChunkSize] = {};
    // bufferPos_ is the next unread byte in buffer_ and bufferFill_ the count of valid ones; equal
    // values mean empty.
    size_t bufferPos_ = 0;
    size_t bufferFill_ = 0;
    bool failed_ = false;
    std::unique_ptr<ReadAheadReader> ahead_;  // reads the file on from the buffer's end
};

// Armour, in a file (split pieces included) or in text lines.
class ArmourSource : public ByteSource {
  public:
    explicit ArmourSource(std::unique_ptr<ArmourReader> reader) : reader_(std::move(reader)) {}
    bool read(uint8_t* out, size_t length) override { return reader_->ReadBytes(out, length); }
    void endSection() override { reader_->ResetLineBuffer(); }
    // Armour positions belong to the reader; the byte offset stays 0.
    EntryStart position() const override { return EntryStart{0, reader_->Position()}; }
    bool seek(const EntryStart& start) override { return reader_->Seek(start.armour); }
    bool skipTo(uint32_t nextEntry) override { return reader_->SkipToEntry(nextEntry); }
    bool moreAfter(uint32_t nextEntry) override {
        // True only when the skip succeeds and NextLineEnds is false, so a failed skip also counts
        // as nothing more.
        return reader_->SkipToEntry(nextEntry) && !reader_->NextLineEnds();
    }
    // The length is ignored; this only reports whether the reader has failed.
    bool hasBytes(uint64_t) const override { return !reader_->Failed(); }
    std::string currentName() const override {
        // An empty piece name gives an empty result; otherwise only the file-name part is
        // returned.
        return reader_->PieceName().empty() ? std::string() : FileNameOf(reader_->PieceName());
    }

  private:
    std::unique_ptr<ArmourReader> reader_;
};

// ASCII case-insensitive test of the last four characters, so "x.p01" matches; a path under four
// characters never does.
bool endsWithP01(const std::string& path) {
    if (path.size() < 4) return false;
    std::string tail = path.substr(path.size() - 4);
    for (char& c : tail) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    return tail == ".P01";
}

}  // namespace

// Shows the message, then drops the source so later calls find no open container.
bool ContainerReader::refuse(const std::string& message) {
    ui_.message(Box::Error, message, Buttons::Ok);
    source_.reset();
    return false;
}

// The source has already reported why it stopped.
bool ContainerReader::abandon() {
    source_.reset();
    return false;
}

// Builds a fresh source from the stored request; open uses it for binary files and reopen for
// every rebuild.
bool ContainerReader::openSource() {
    source_.reset();
    if (request_.source != DecryptSource::File) {
        auto reader = ArmourReader::FromLines(request_.textLines, ui_);
        if (!reader->FindBegin()) return false;
        source_ = std::make_unique<ArmourSource>(std::move(reader));
        return true;
    }
    if (binary_) {
        int fd = -1;
        OpenRegularInput(request_.path, fd);
        struct stat st {};
        // The size from fstat bounds every later read and seek of the BinarySource.
        if (fd < 0 || ::fstat(fd, &st) != 0) {
            if (fd >= 0) ::close(fd);
            return refuse("Error opening " + request_.path);
        }
        auto source =
            std::make_unique<BinarySource>(fd, static_cast<uint64_t>(st.st_size), sourceName_, ui_);
        // Skips the four magic bytes and the type byte; startOffset lets the container sit behind
        // a self-extracting stub.
        if (!source->seek(EntryStart{request_.startOffset + 5, {}})) return false;
        source_ = std::move(source);
        return true;
    }
    auto reader = ArmourReader::OpenFile(request_.path, ui_);
    if (!reader) return refuse("Error opening " + request_.path);
    if (!reader->FindBegin()) return false;
    source_ = std::make_unique<ArmourSource>(std::move(reader));
    return true;
}

// All state from a previous container is cleared before anything can fail, so a failed open leaves
// no stale key, signature or entry starts.
bool ContainerReader::open(const OpenRequest& request) {
    request_ = request;
    keyVerified_ = false;
    signature_.reset();
    starts_.clear();
    split_ = false;
    binary_ = false;
    uint8_t typeCode = 0;
    if (request_.source == DecryptSource::File) {
        sourceName_ = FileNameOf(request_.path);
        split_ = endsWithP01(request_.path);
        // Never blocks on a FIFO or device given as the container; only regular files open.
        int fd = -1;
        OpenRegularInput(request_.path, fd);
        uint8_t start[5] = {};
        // Peeks at the five bytes at startOffset and closes the descriptor at once; the
        // BinarySource later opens its own.
        ssize_t got =
            fd >= 0 ? ::pread(fd, start, sizeof start, static_cast<off_t>(request_.startOffset))
                    : -1;
        if (fd >= 0) ::close(fd);
        if (fd < 0 || got < 0) return refuse("Error opening " + request_.path);
        // Only a full five-byte read beginning with the magic counts as binary; anything else,
        // including a file under five bytes, is tried as armour, where the split flag is kept.
        if (got == 5 && std::memcmp(start, kContainerMagic, 4) == 0) {
            binary_ = true;
            split_ = false;
            typeCode = start[4];
        }
    } else {
        sourceName_ = request_.source == DecryptSource::Editor ? "Editor" : "Clipboard";
    }
    if (!binary_) {
        // For armour the type byte comes from FindBegin, and the reader that found it becomes the
        // source.
        std::unique_ptr<ArmourReader> reader =
            request_.source == DecryptSource::File
                ? ArmourReader::OpenFile(request_.path, ui_)
                : ArmourReader::FromLines(request_.textLines, ui_);
        if (!reader) return refuse("Error opening " + request_.path);
        std::optional<uint8_t> found = reader->FindBegin();
        if (!found) {
            return refuse(request_.source == DecryptSource::File
                              ? sourceName_ + " is not a valid QEX file."
                              : sourceName_ + " does not contain a valid ASCII QEX file.");
        }
        typeCode = *found;
        source_ = std::make_unique<ArmourSource>(std::move(reader));
    } else if (!openSource()) {
        return false;
    }
    // Codes outside 3..12 are refused here, after the source is already open.
    std::optional<ContainerType> type = DescribeType(typeCode);
    if (!type) return refuse("Unrecognized format in " + sourceName_);
    type_ = *type;
    return readPrologue();
}

// Header, key blocks and signature block; every count is checked against its table first.
bool ContainerReader::readPrologue() {
    // Sized for the largest header; only type_.headerSize bytes are read, which is 19, 20 or 18.
    uint8_t header[kPasswordHeaderSize] = {};
    if (!source_->read(header, type_.headerSize)) return abandon();
    // Reset so recipients and trustees from an earlier open do not carry over.
    publicKey_ = PublicKeyContainer{};
    publicKey_.type = type_;
    bool isSignedFlag = false;
    uint16_t files = 0;
    if (type_.keySource == KeySource::Password) {
        passwordHeader_ = DecodePasswordHeader(header, type_.oldFormat);
        isSignedFlag = passwordHeader_.isSigned;
        files = passwordHeader_.fileCount;
    } else {
        PublicKeyHeader& h = publicKey_.header;
        h = DecodePublicKeyHeader(header);
        isSignedFlag = h.isSigned;
        files = h.fileCount;
        // Both counts are checked before the loop below, so an oversized count is refused before
        // that many blocks are read.
        if (h.recipientCount > kMaxRecipients) {
            return refuse(sourceName_ + " declares " + std::to_string(h.recipientCount) +
                          " recipients; a QEX file holds at most 250.");
        }
        if (h.trusteeCount > kMaxTrustees) {
            return refuse(sourceName_ + " declares " + std::to_string(h.trusteeCount) +
                          " trustees; a QEX file holds at most 10.");
        }
    }
    // A file count of zero or above 1000 is refused for both key sources.
    if (files == 0) {
        return refuse(sourceName_ + " declares no files; it is not a valid QEX file.");
    }
    if (files > kMaxEntries) {
        return refuse(sourceName_ + " declares " + std::to_string(files) +
                      " files; a QEX file holds at most 1000.");
    }
    if (type_.keySource == KeySource::PublicKey) {
        const PublicKeyHeader& h = publicKey_.header;
        size_t k = MaskedKeyLength(type_.algorithm);
        // Recipient blocks come first, then trustee blocks; with 2 recipients and 1 trustee, i = 0
        // and 1 go to recipients and i = 2 to trustees.
        size_t total = static_cast<size_t>(h.recipientCount) + h.trusteeCount;
        for (size_t i = 0; i < total; ++i) {
            KeyBlock block;
            uint8_t head[5];
            if (!source_->read(head, 5)) return abandon();
            block.sizeCode = head[0];
            block.keyId = GetU32(&head[1]);
            // Checked before the ephemeral read so at most 3 * 64 = 192 bytes reach the 192-byte
            // array; k is at most 20, the maskedKey size.
            if (block.sizeCode > 2) return refuse("Unrecognized format in " + sourceName_);
            if (!source_->read(block.maskedKey.data(), k) ||
                !source_->read(block.ephemeral.data(),
                               (static_cast<size_t>(block.sizeCode) + 1) * 64)) {
                return abandon();
            }
            (i < h.recipientCount ? publicKey_.recipients : publicKey_.trustees).push_back(block);
        }
    }
    // Closes the key-block section; for armour this resets the reader's line buffer, for binary it
    // does nothing.
    source_->endSection();
    // The signature block is present only when the header's signed flag is set, so old-format
    // containers never have one.
    if (isSignedFlag) {
        uint8_t block[kSignatureBlockSize];
        if (!source_->read(block, sizeof block)) return abandon();
        signature_ = DecodeSignatureBlock(block);
        source_->endSection();
    }
    // starts_[0] is where the first entry header begins; listEntries appends the rest.
    starts_.assign(1, source_->position());
    return true;
}

// Line sources keep an existing source as it is; files always get a new one built by openSource.
bool ContainerReader::reopen() {
    if (request_.source != DecryptSource::File) {
        if (source_) return true;
        return openSource();
    }
    return openSource();
}

bool ContainerReader::headersEncrypted() const {
    return type_.keySource == KeySource::Password ? passwordHeader_.headersEncrypted
                                                  : publicKey_.header.headersEncrypted;
}

bool ContainerReader::isSigned() const {
    return signature_.has_value();
}

uint16_t ContainerReader::fileCount() const {
    return type_.keySource == KeySource::Password ? passwordHeader_.fileCount
                                                  : publicKey_.header.fileCount;
}

// Once a key has passed its check it is not asked for again until the next open.
bool ContainerReader::verifyKey(SessionKeyUnlocker* unlocker) {
    if (keyVerified_) return true;
    if (type_.keySource == KeySource::Password) {
        keyVerified_ = RunPasswordCheck(ui_, sourceName_, type_, passwordHeader_, cipher_);
        return keyVerified_;
    }
    if (unlocker == nullptr) {
        // Every front end attaches its private-key prompt; without one there is no key.
        ui_.message(Box::Error,
                    sourceName_ + " needs a private key, and none can be asked for here.",
                    Buttons::Ok);
        return false;
    }
    std::optional<UnlockedKey> unlocked = unlocker->unlock(publicKey_, sourceName_, ui_);
    if (!unlocked) return false;
    cipher_.SetSessionKey(type_.algorithm, unlocked->key.data());
    // The unlocked key is accepted only if the cipher's result for the check IV equals the stored
    // check value; on a mismatch the message names trustee passwords when the key came from
    // trustees.
    if (cipher_.KeyCheck(publicKey_.header.checkIv.data()) != publicKey_.header.checkValue) {
        ui_.message(Box::Error,
                    unlocked->fromTrustees ? "At least 1 trustee password was incorrect"
                                           : "Password is incorrect",
                    Buttons::Ok);
        return false;
    }
    keyVerified_ = true;
    return true;
}

// Header IV (encrypted headers), L, then L bytes, deciphered when needed and decoded.
bool ContainerReader::decodeHeaderAtCurrent(EntryHeader& header) {
    uint8_t iv[kIvSize] = {};
    uint8_t length[2];
    if (headersEncrypted() && !source_->read(iv, kIvSize)) return false;
    if (!source_->read(length, 2)) return false;
    uint16_t l = GetU16(length);
    uint8_t bytes[kMaxEntryHeaderLength] = {};
    // L is bounded before the read so it fits the 296-byte stack buffer.
    if (l < kEntryHeaderFixedSize || l > kMaxEntryHeaderLength) {
        ui_.message(Box::Error, "File has a corrupted local header", Buttons::Ok);
        return false;
    }
    if (!source_->read(bytes, l)) return false;
    source_->endSection();
    if (headersEncrypted()) {
        // The stream is started at this header's own IV before deciphering L bytes in place.
        cipher_.StartStream(iv);
        cipher_.Decrypt(bytes, l);
    }
    // Every decode error shares one message.
    if (DecodeEntryHeader(bytes, l, header) != EntryHeaderError::None) {
        ui_.message(Box::Error, "File has a corrupted local header", Buttons::Ok);
        return false;
    }
    return true;
}

bool ContainerReader::listEntries(std::vector<ListedEntry>& entries) {
    entries.clear();
    // starts_ keeps only its first element and is rebuilt from there on each listing.
    starts_.resize(1);
    uint16_t count = fileCount();
    for (uint16_t i = 0; i < count; ++i) {
        // Each later start is taken before its header is read, so starts_[i] points at entry i's
        // header, IV included.
        if (i > 0) starts_.push_back(source_->position());
        EntryHeader header;
        if (!decodeHeaderAtCurrent(header)) {
            source_.reset();
            return false;
        }
        entries.push_back(ListedEntry{header, FormatListLine(header)});
        // nextEntry is an absolute offset in binary and a line count from Begin in armour; the
        // source interprets it.
        if (i + 1 < count && !source_->skipTo(header.nextEntry)) {
            source_.reset();
            return false;
        }
        // The last declared entry must end the container: anything after it means the count
        // was changed and entries would silently go missing.
        if (i + 1 == count && source_->moreAfter(header.nextEntry)) {
            return refuse(sourceName_ + " is damaged: it holds more than the " +
                          std::to_string(count) + (count == 1 ? " file" : " files") +
                          " it declares.");
        }
    }
    // The source is released on success as well; reopen is needed before reading headers or data.
    source_.reset();
    return true;
}

// Needs an open source and an index that listEntries recorded; seeking to the recorded start lets
// entries be read in any order.
bool ContainerReader::readEntryHeader(size_t index, EntryHeader& header) {
    if (!source_ || index >= starts_.size()) return false;
    if (!source_->seek(starts_[index])) return false;
    return decodeHeaderAtCurrent(header);
}

bool ContainerReader::startData(uint32_t storedSize) {
    uint8_t iv[kIvSize];
    // The IV and the padded data are checked up front, e.g. a stored size of 13 needs 8 + 16 = 24
    // bytes; for armour this only checks that the reader has not failed.
    if (!source_->hasBytes(kIvSize + PaddedDataLength(storedSize))) {
        ui_.message(Box::Error, kUnexpectedEnd, Buttons::Ok);
        return false;
    }
    if (!source_->read(iv, kIvSize)) return false;
    cipher_.StartStream(iv);
    // A binary source may start its read-ahead here when the padded length is 1 MiB or more.
    source_->willReadInOrder(PaddedDataLength(storedSize));
    return true;
}

bool ContainerReader::readData(uint8_t* buffer, size_t length) {
    if (!source_->read(buffer, length)) return false;
    // Deciphered in place on the stream that startData began, so calls must follow the data order.
    cipher_.Decrypt(buffer, length);
    return true;
}

// Builds display strings only, e.g. a count of 1 gives "1 file in " followed by the source name.
ContainerInfo ContainerReader::info() const {
    ContainerInfo info;
    uint16_t count = fileCount();
    info.fileCountLabel =
        std::to_string(count) + " file" + (count == 1 ? "" : "s") + " in " + sourceName_;
    info.algorithmLabel = AlgorithmName(type_.algorithm);
    info.formatLabel =
        std::string(binary_ ? "Binary format" : "ASCII format") + (split_ ? " (split)" : "");
    info.keyLabel = type_.keySource == KeySource::PublicKey ? "Public Key" : "Private Key";
    info.signatureLabel =
        signature_ ? "Sig: " + KeyLabel(signature_->sizeCode, signature_->keyId) : "Not signed";
    return info;
}

}  // namespace sarvel
