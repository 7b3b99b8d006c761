/*
 * Encrypts a file list, editor or clipboard text, or a stream into a QEX container, written as a
 * binary, ASCII-armoured or self-extracting file or as armour lines for the editor or clipboard.
 * RunEncryption drives one EncryptionRun through a fixed order: request checks, size and output
 * checks, keying, opening the output, header and key blocks, the entries, commit or discard, then
 * the post-run steps. Each entry's header is written with placeholder sizes, followed by its IV
 * and padded encrypted data, then rewritten in place. The failed_ and cancelled_ flags are shared
 * by every step and stop the rest of the pipeline once set.
 */
#include "container/encrypt_engine.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <memory>

#include "container/container_format.h"
#include "container/container_output.h"
#include "container/dos_time.h"
#include "container/lzss.h"
#include "container/sfx_builder.h"
#include "container/split_file.h"
#include "crypto/crc32.h"
#include "crypto/stream_cipher.h"
#include "platform/atomic_file.h"
#include "platform/file_paths.h"
#include "wipe/file_wipe.h"

namespace sarvel {

namespace {

constexpr const char* kWriteError = "Write error, disk may be full.";

// Targets written to outputPath; Editor and Clipboard targets collect armour lines in memory
// instead.
bool isFileTarget(EncryptTarget target) {
    return target == EncryptTarget::BinaryFile || target == EncryptTarget::AsciiFile ||
           target == EncryptTarget::SelfExtract;
}

// Editor, Clipboard and Stream sources each give exactly one entry; only FileList gives one entry
// per file.
bool isTextSource(EncryptSource source) {
    return source != EncryptSource::FileList;
}

// The text lines that count: trailing empty lines are dropped, but one line always stays.
size_t countedLines(const std::vector<std::string>& lines) {
    // Example: {"a", "", ""} counts 1 line, because trailing empties are dropped but the first
    // line is kept.
    size_t n = lines.size();
    while (n > 1 && lines[n - 1].empty()) --n;
    // An empty vector still counts as one line, so empty text encodes as a lone CR LF.
    return n == 0 ? 1 : n;
}

uint64_t textSize(const std::vector<std::string>& lines) {
    size_t n = countedLines(lines);
    uint64_t size = 0;
    // Each counted line adds two bytes for CR LF, matching what TextReader emits: {"ab", "c", ""}
    // gives 4 + 3 = 7. An index past the vector, which happens only for an empty one, adds just
    // the 2.
    for (size_t i = 0; i < n; ++i) size += (i < lines.size() ? lines[i].size() : 0) + 2;
    return size;
}

std::string plural(uint64_t count, const char* word) {
    // Gives "1 file", "3 files" and "0 files".
    return std::to_string(count) + " " + word + (count == 1 ? "" : "s");
}

int percent(uint64_t done, uint64_t total) {
    if (total == 0) return 0;
    // Rounded to the nearest value and capped at 100: 1 of 3 gives (100 + 1) / 3 = 33, and 2 of 3
    // gives 67. A zero total gives 0.
    uint64_t p = (done * 100 + total / 2) / total;
    return static_cast<int>(p > 100 ? 100 : p);
}

// Hands out a plaintext as 8192-byte chunks: every chunk is full except the last.
class PlaintextReader {
  public:
    // The virtual destructor lets the unique_ptr in writeEntry close a FileReader's descriptor.
    virtual ~PlaintextReader() = default;
    // Returns the count placed in buffer (0 = end); -1 on a read error.
    virtual ptrdiff_t next(uint8_t* buffer) = 0;
};

class FileReader : public PlaintextReader {
  public:
    // Takes ownership of fd and closes it on destruction.
    explicit FileReader(int fd) : fd_(fd) {}
    ~FileReader() override { ::close(fd_); }
    ptrdiff_t next(uint8_t* buffer) override {
        size_t filled = 0;
        // Loops until the chunk is full or the file ends, so short reads from a pipe still give
        // full chunks. EINTR is retried; any other error drops a partial fill and returns -1.
        while (filled < kChunkSize) {
            ssize_t n = ::read(fd_, buffer + filled, kChunkSize - filled);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return -1;
            if (n == 0) break;
            filled += static_cast<size_t>(n);
        }
        return static_cast<ptrdiff_t>(filled);
    }

  private:
    int fd_;
};

// The text as one stream of its lines, each followed by CR LF.
class TextReader : public PlaintextReader {
  public:
    // Keeps a reference, so the lines must outlive the reader; count_ is fixed here from
    // countedLines.
    explicit TextReader(const std::vector<std::string>& lines)
        : lines_(lines), count_(countedLines(lines)) {}
    ptrdiff_t next(uint8_t* buffer) override {
        size_t filled = 0;
        // line_ and offset_ carry a line cut off by the chunk end into the next call: with 2 bytes
        // left, "abc" yields "ab" now and "c\r\n" next time.
        while (filled < kChunkSize && line_ < count_) {
            std::string_view text =
                line_ < lines_.size() ? std::string_view(lines_[line_]) : std::string_view();
            size_t total = text.size() + 2;
            size_t take = std::min(kChunkSize - filled, total - offset_);
            for (size_t i = 0; i < take; ++i) {
                size_t at = offset_ + i;
                // Byte text.size() of a line is CR, and the byte after it is LF.
                buffer[filled + i] = at < text.size() ? static_cast<uint8_t>(text[at])
                                                      : (at == text.size() ? '\r' : '\n');
            }
            filled += take;
            offset_ += take;
            if (offset_ == total) {
                ++line_;
                offset_ = 0;
            }
        }
        return static_cast<ptrdiff_t>(filled);
    }

  private:
    const std::vector<std::string>& lines_;
    size_t count_;
    // Index of the line being emitted; offset_ is the byte within that line and its CR LF.
    size_t line_ = 0;
    size_t offset_ = 0;
};

// Writes key blocks as the public-key run produces them.
class KeyBlockWriter : public KeyBlockSink {
  public:
    // Encodes each block with the run's algorithm. After the first failed write it shows one error
    // and refuses every later block, so written() counts only blocks actually written, which
    // writeStart compares against the expected count.
    KeyBlockWriter(ContainerOutput& out, Algorithm algorithm, Interaction& ui)
        : out_(out), algorithm_(algorithm), ui_(ui) {}
    bool writeKeyBlock(const KeyBlock& block) override {
        if (failed_) return false;
        std::vector<uint8_t> bytes = EncodeKeyBlock(block, algorithm_);
        if (!out_.write(bytes.data(), bytes.size())) {
            failed_ = true;
            ui_.message(Box::Error, kWriteError, Buttons::Ok);
            return false;
        }
        ++written_;
        return true;
    }
    size_t written() const { return written_; }

  private:
    ContainerOutput& out_;
    Algorithm algorithm_;
    Interaction& ui_;
    bool failed_ = false;
    size_t written_ = 0;
};

// One entry to write. dosDateTime is set here for text and left 0 for files; writeEntry stamps a
// file from its modification time.
struct EntrySource {
    std::string path;  // empty for text
    std::string longName;
    std::string shortName;
    uint32_t dosDateTime = 0;
};

// One encryption, used once through run(). Copying is deleted because the run holds references and
// data buffers, and the destructor wipes both chunk buffers.
class EncryptionRun {
  public:
    EncryptionRun(const EncryptRequest& request, Interaction& ui, GeneralRandom& random)
        : request_(request), ui_(ui), random_(random) {}
    ~EncryptionRun() {
        secureZero(dataBuffer_, sizeof dataBuffer_);
        secureZero(cipherBuffer_, sizeof cipherBuffer_);
    }
    EncryptionRun(const EncryptionRun&) = delete;
    EncryptionRun& operator=(const EncryptionRun&) = delete;

    EncryptResult run();

  private:
    bool checkSizes();
    bool checkOutputIsNoInput();
    bool prepareKey();
    bool openOutput();
    bool writeStart();
    bool writeEntries();
    bool writeEntry(const EntrySource& source, bool compress, bool feedSigner, bool& redo);
    bool pumpData(PlaintextReader& reader, bool compress, bool feedSigner, uint64_t plainSize,
                  uint64_t& read, uint32_t& crc);
    bool writeDataBlock(uint8_t* block, size_t count);
    bool writeOrFail(const uint8_t* data, size_t length);
    bool writeFailed();
    bool progressTick(uint64_t entryRead, uint64_t entrySize);
    void finishOutput(bool keep);
    void afterSuccess(EncryptResult& result);
    std::vector<EntrySource> entrySources() const;
    uint8_t typeCode() const {
        return request_.publicKey ? PublicKeyTypeCode(request_.algorithm)
                                  : PasswordTypeCode(request_.algorithm);
    }
    void drawRandom(uint8_t* out, size_t count) { random_.Fill(out, count); }

    const EncryptRequest& request_;
    Interaction& ui_;
    GeneralRandom& random_;

    std::string displayName_;
    // Keyed once in prepareKey; every header and data stream restarts it with its own IV.
    StreamCipher cipher_;
    // Only the header matching the key kind is filled and written.
    std::array<uint8_t, kPasswordHeaderSize> passwordHeader_{};
    std::array<uint8_t, kPublicKeyHeaderSize> publicHeader_{};
    SessionKey sessionKey_;
    bool caseSensitive_ = true;

    // The output file; finishOutput commits or discards it.
    AtomicFile file_;
    // Armour lines for the Editor and Clipboard targets, moved into the result on success.
    std::vector<std::string> lines_;
    std::unique_ptr<ContainerOutput> out_;
    // Position of the zero-filled signature block, rewritten once the signer finishes.
    OutputMark signatureMark_;

    // Latched by a cancel from the progress window and by every write failure; nothing clears it.
    bool cancelled_ = false;
    bool failed_ = false;       // a write error or an unreadable source ended the run
    bool sourceError_ = false;  // the run stopped on an unreadable or oversized source
    // Sum of all plaintext sizes from checkSizes, the base of the overall gauge.
    uint64_t totalSize_ = 0;
    // Advances with every byte read and is rolled back when an entry is written again.
    uint64_t totalRead_ = 0;
    uint32_t storedBytes_ = 0;
    // Plaintext or compressed bytes handed to writeDataBlock for the current entry, counted before
    // padding.
    uint64_t storedCount_ = 0;
    std::string currentName_;
    // Path of the file being read, empty for text and stream entries; used in read-error messages.
    std::string currentPath_;
    // Chunk buffer for the uncompressed path, while cipherBuffer_ takes the compressor's output;
    // both are padded and encrypted in place.
    uint8_t dataBuffer_[kChunkSize] = {};
    uint8_t cipherBuffer_[kChunkSize] = {};
};

std::vector<EntrySource> EncryptionRun::entrySources() const {
    std::vector<EntrySource> out;
    if (isTextSource(request_.source)) {
        EntrySource text;
        // A text source becomes one entry named streamName, or kTextEntryName when that is empty,
        // stamped with the current time.
        text.longName =
            request_.streamName.empty() ? std::string(kTextEntryName) : request_.streamName;
        text.shortName = text.longName;
        text.dosDateTime = ToDosDateTime(std::time(nullptr));
        out.push_back(text);
        return out;
    }
    for (const auto& path : request_.files) {
        EntrySource file;
        file.path = path;
        file.longName = FileNameOf(path);
        file.shortName = kNoAlias;  // no 8.3 aliases here
        out.push_back(file);
    }
    return out;
}

// Refuses, before anything is written, what the 32-bit fields of the format cannot hold:
// a plaintext of 4 GiB or more, or a binary container whose positions would pass 4 GiB.
bool EncryptionRun::checkSizes() {
    // A running estimate of the binary container: the 5 start bytes, a header and the signature
    // block, plus for each file two IVs, the 2-byte length, the largest entry header and the
    // padded data.
    uint64_t containerSize = 5 + kPasswordHeaderSize + kSignatureBlockSize;
    if (request_.source == EncryptSource::FileList) {
        for (const auto& path : request_.files) {
            std::optional<FileFacts> facts = StatFile(path);
            if (!facts) {
                ui_.message(Box::Error, "Error opening " + path, Buttons::Ok);
                return false;
            }
            // Sizes are read before any data is read; a file that grows later is still stopped by
            // the limit in pumpData.
            if (facts->size > kMaxPlaintextSize) {
                ui_.message(
                    Box::Error,
                    path + " is 4 GB or larger.\rA QEX file cannot hold files of that size.",
                    Buttons::Ok);
                return false;
            }
            totalSize_ += facts->size;
            // The cast stays in range because the size was just checked against kMaxPlaintextSize.
            containerSize += 2 * kIvSize + 2 + kMaxEntryHeaderLength +
                             PaddedDataLength(static_cast<uint32_t>(facts->size));
        }
    } else {
        totalSize_ = textSize(request_.textLines);
        if (totalSize_ > kMaxPlaintextSize) {
            ui_.message(Box::Error,
                        "The text is 4 GB or larger.\rA QEX file cannot hold text of that size.",
                        Buttons::Ok);
            return false;
        }
    }
    if (request_.target == EncryptTarget::SelfExtract) {
        std::optional<FileFacts> stub = StatFile(
            request_.stubPath.empty() ? DefaultStubPath(request_.algorithm) : request_.stubPath);
        // A stub that cannot be read adds nothing to the estimate.
        if (stub) containerSize += stub->size;
    }
    bool binary = request_.target == EncryptTarget::BinaryFile ||
                  request_.target == EncryptTarget::SelfExtract;
    // Only binary and self-extracting file-list runs are refused on this estimate.
    if (binary && request_.source == EncryptSource::FileList && containerSize > kMaxPlaintextSize) {
        ui_.message(Box::Error,
                    "The QEX file would be 4 GB or larger, which the format cannot describe.\r"
                    "Encrypt fewer files at a time.",
                    Buttons::Ok);
        return false;
    }
    return true;
}

bool EncryptionRun::checkOutputIsNoInput() {
    // Only file targets can overwrite an input. Each source file and, for a self-extractor, the
    // stub are compared with the output through SameFile; once one matches, the short-circuit
    // skips the rest.
    if (!isFileTarget(request_.target)) return true;
    const std::string& output = request_.outputPath;
    bool clash = false;
    if (request_.source == EncryptSource::FileList) {
        for (const auto& path : request_.files) clash = clash || SameFile(path, output);
    }
    if (request_.target == EncryptTarget::SelfExtract) {
        std::string stub =
            request_.stubPath.empty() ? DefaultStubPath(request_.algorithm) : request_.stubPath;
        clash = clash || SameFile(stub, output);
    }
    if (clash) {
        ui_.message(Box::Error, "Cannot write " + output + ":\rit is one of the files being read.",
                    Buttons::Ok);
        return false;
    }
    return true;
}

bool EncryptionRun::prepareKey() {
    if (request_.publicKey) {
        SessionKeyWrapper& keys = *request_.publicKey;
        // Checked before any key is drawn: at least one recipient, counts within the format
        // limits, and a threshold no larger than the trustee count.
        if (keys.recipientCount() == 0 || keys.recipientCount() > kMaxRecipients ||
            keys.trusteeCount() > kMaxTrustees || keys.trusteeThreshold() > keys.trusteeCount()) {
            ui_.message(Box::Error, "The recipient or trustee list does not fit a QEX file.",
                        Buttons::Ok);
            return false;
        }
        keys.drawSessionKey(request_.algorithm, sessionKey_);
        PublicKeyHeader header;
        // The uint16_t cast holds because CheckEncryptRequest caps a file list at kMaxEntries.
        header.fileCount =
            static_cast<uint16_t>(isTextSource(request_.source) ? 1 : request_.files.size());
        header.headersEncrypted = request_.encryptHeaders;
        drawRandom(header.checkIv.data(), kIvSize);
        cipher_.SetSessionKey(request_.algorithm, sessionKey_.data());
        // The check value is computed from a fresh random IV under the session key.
        header.checkValue = cipher_.KeyCheck(header.checkIv.data());
        header.recipientCount = keys.recipientCount();
        header.trusteeCount = keys.trusteeCount();
        header.trusteeThreshold = keys.trusteeThreshold();
        header.isSigned = request_.signer != nullptr;
        publicHeader_ = EncodePublicKeyHeader(header);
        return true;
    }
    // nullopt ends the run with no message, and the result keeps its defaults.
    std::optional<NewPassword> password = ui_.askNewPassword();
    if (!password) return false;
    PasswordHeader header;
    header.fileCount =
        static_cast<uint16_t>(isTextSource(request_.source) ? 1 : request_.files.size());
    header.headersEncrypted = request_.encryptHeaders;
    header.caseSensitive = password->caseSensitive;
    drawRandom(header.salt.data(), kSaltSize);
    drawRandom(header.checkIv.data(), kIvSize);
    Sha1Digest digest =
        DerivePasswordKey(password->password.view(), header.caseSensitive, header.salt.data());
    // The password is cleared right after derivation and the digest once it has keyed the cipher,
    // so neither stays in memory for the rest of the run.
    password->password.clear();
    cipher_.SetPasswordKey(request_.algorithm, digest);
    secureZero(digest.data(), digest.size());
    header.checkValue = cipher_.KeyCheck(header.checkIv.data());
    header.isSigned = request_.signer != nullptr;
    passwordHeader_ = EncodePasswordHeader(header);
    return true;
}

bool EncryptionRun::openOutput() {
    switch (request_.target) {
        case EncryptTarget::Editor:
        case EncryptTarget::Clipboard:
            // Text targets collect armour lines in lines_ and open no file.
            out_ = MakeArmourLinesOutput(lines_, random_, "MESSAGE.QEX", typeCode());
            return true;
        default:
            break;
    }
    if (!file_.open(request_.outputPath, LinkPolicy::Follow)) {
        ui_.message(Box::Error, "Error creating " + request_.outputPath, Buttons::Ok);
        return false;
    }
    // The stub is copied first so the container follows it in the same file; every failure after
    // the open discards the unfinished file.
    if (request_.target == EncryptTarget::SelfExtract) {
        std::string stub =
            request_.stubPath.empty() ? DefaultStubPath(request_.algorithm) : request_.stubPath;
        if (!CopyStub(stub, file_, ui_)) {
            file_.discard();
            return false;
        }
    }
    if (request_.target == EncryptTarget::AsciiFile) {
        bool ok = false;
        out_ = MakeArmourFileOutput(file_, random_, displayName_, typeCode(), ok);
        if (!ok) {
            ui_.message(Box::Error, kWriteError, Buttons::Ok);
            file_.discard();
            return false;
        }
        return true;
    }
    out_ = MakeBinaryOutput(file_);
    // Binary and self-extracting outputs start with "QEXX" and the type code; the ASCII output is
    // made by MakeArmourFileOutput instead.
    uint8_t start[5] = {'Q', 'E', 'X', 'X', typeCode()};
    if (!out_->write(start, sizeof start)) {
        ui_.message(Box::Error, kWriteError, Buttons::Ok);
        file_.discard();
        return false;
    }
    return true;
}

bool EncryptionRun::writeOrFail(const uint8_t* data, size_t length) {
    // The first failure latches failed_ and cancelled_ and shows the only write-error box; later
    // calls write nothing and return false quietly.
    if (failed_) return false;
    if (out_->write(data, length)) return true;
    failed_ = true;
    cancelled_ = true;
    ui_.message(Box::Error, kWriteError, Buttons::Ok);
    return false;
}

// Header and key blocks. For a public-key run the key blocks come from the key subsystem.
bool EncryptionRun::writeStart() {
    if (request_.publicKey) {
        // The header comes first, then one key block for each recipient and trustee. If the key
        // subsystem fails, or the sink wrote a count other than recipientCount() + trusteeCount(),
        // the progress window is closed, the output discarded and "Encryption cancelled." shown
        // here.
        if (!writeOrFail(publicHeader_.data(), publicHeader_.size())) return false;
        KeyBlockWriter sink(*out_, request_.algorithm, ui_);
        bool ok = request_.publicKey->writeKeyBlocks(request_.algorithm, sessionKey_, sink, ui_);
        size_t expected = static_cast<size_t>(request_.publicKey->recipientCount()) +
                          request_.publicKey->trusteeCount();
        if (!ok || sink.written() != expected) {
            ui_.progressEnd();
            finishOutput(false);
            ui_.message(Box::Information, "Encryption cancelled.", Buttons::Ok);
            return false;
        }
        return true;
    }
    return writeOrFail(passwordHeader_.data(), passwordHeader_.size());
}

bool EncryptionRun::progressTick(uint64_t entryRead, uint64_t entrySize) {
    Progress p;
    p.window = ProgressWindow::Gauge;
    p.caption = "Encrypting to " + displayName_;
    p.line = currentName_;
    // current and overall are percentages of the entry and of the whole run. A false from
    // ui_.progress latches cancelled_ for the rest of the run.
    p.current = percent(entryRead, entrySize);
    p.overall = percent(totalRead_, totalSize_);
    if (!ui_.progress(p)) cancelled_ = true;
    return !cancelled_;
}

bool EncryptionRun::writeDataBlock(uint8_t* block, size_t count) {
    // Example: 13 bytes pad to 16 with 3 random bytes, and storedCount_ gains only the 13. The
    // block is encrypted in place, so the buffer must hold the padded length.
    if (failed_ || cancelled_) return false;
    storedCount_ += count;
    size_t padded = (count + 7) & ~size_t{7};
    if (padded > count) drawRandom(block + count, padded - count);
    cipher_.Encrypt(block, padded);
    return writeOrFail(block, padded);
}

// Reads the plaintext, keeps the CRC (and the signer) up to date and sends the data stream,
// compressed or not, through the cipher into the output.
bool EncryptionRun::pumpData(PlaintextReader& reader, bool compress, bool feedSigner,
                             uint64_t plainSize, uint64_t& read, uint32_t& crc) {
    bool readError = false;
    bool tooLarge = false;
    // pull is the only reader for both paths, and a 0 return ends the data. It stops on cancel or
    // failure, flags a read error, and flags tooLarge when the entry would pass kMaxPlaintextSize,
    // which also bounds input whose size was not known in advance.
    auto pull = [&](uint8_t* buffer) -> size_t {
        if (cancelled_ || failed_) return 0;
        ptrdiff_t n = reader.next(buffer);
        if (n < 0) {
            readError = true;
            return 0;
        }
        if (read + static_cast<uint64_t>(n) > kMaxPlaintextSize) {
            tooLarge = true;
            return 0;
        }
        read += static_cast<uint64_t>(n);
        totalRead_ += static_cast<uint64_t>(n);
        crc = Crc32Update(crc, buffer, static_cast<size_t>(n));
        // feedSigner is false on the stored rewrite, so the signer sees each entry's plaintext
        // once.
        if (feedSigner && request_.signer) request_.signer->update(buffer, static_cast<size_t>(n));
        if (n > 0) progressTick(read, plainSize);
        return static_cast<size_t>(n);
    };
    if (compress) {
        LzssCompressor lzss;
        // The compressor's size argument is unused, since pull always asks the reader for a full
        // chunk. A call with count 0 only reports whether writing has failed.
        lzss.Compress([&](uint8_t* buffer, size_t) { return pull(buffer); },
                      [&](const uint8_t* buffer, size_t count) {
                          if (count == 0) return !failed_;
                          // Copied because writeDataBlock pads and encrypts in place; this leaves
                          // the compressor's buffer untouched.
                          std::memcpy(cipherBuffer_, buffer, count);
                          return writeDataBlock(cipherBuffer_, count);
                      });
    } else {
        for (;;) {
            size_t n = pull(dataBuffer_);
            if (n == 0) break;
            if (!writeDataBlock(dataBuffer_, n)) break;
        }
    }
    // Reported after the loop rather than inside pull, so the compressor unwinds first.
    // sourceError_ makes run() report Stopped instead of a cancel.
    if (readError || tooLarge) {
        failed_ = true;
        sourceError_ = true;
        std::string message =
            readError
                ? "Error reading " + currentPath_
                : currentPath_ + " is 4 GB or larger.\rA QEX file cannot hold files of that size.";
        ui_.message(Box::Error, message, Buttons::Ok);
        return false;
    }
    return !failed_ && !cancelled_;
}

bool EncryptionRun::writeEntry(const EntrySource& source, bool compress, bool feedSigner,
                               bool& redo) {
    // redo is set only when compression made the entry larger; the caller then calls again with
    // compress false.
    redo = false;
    currentName_ = source.longName;
    currentPath_ = source.path;
    std::unique_ptr<PlaintextReader> reader;
    uint64_t plainSize = 0;
    EntryHeader header;
    header.compression = compress ? 1 : 0;
    header.shortName = source.shortName;
    header.longName = source.longName;
    if (source.path.empty() && request_.source == EncryptSource::Stream) {
        // A duplicate of the caller's descriptor, so the FileReader closing it leaves the original
        // open. plainSize stays 0 because a stream's length is unknown.
        const int fd = ::fcntl(request_.streamDescriptor, F_DUPFD_CLOEXEC, 0);
        if (fd < 0) {
            failed_ = true;
            sourceError_ = true;
            ui_.message(Box::Error, "Error opening " + source.longName, Buttons::Ok);
            return false;
        }
        reader = std::make_unique<FileReader>(fd);
        header.dosDateTime = source.dosDateTime;
    } else if (source.path.empty()) {
        reader = std::make_unique<TextReader>(request_.textLines);
        plainSize = textSize(request_.textLines);
        header.dosDateTime = source.dosDateTime;
    } else {
        int fd = ::open(source.path.c_str(), O_RDONLY | O_CLOEXEC);
        // The stat runs only after a successful open, and the descriptor is closed if the stat
        // fails.
        std::optional<FileFacts> facts = fd >= 0 ? StatFile(source.path) : std::nullopt;
        if (fd < 0 || !facts) {
            if (fd >= 0) ::close(fd);
            failed_ = true;
            sourceError_ = true;
            ui_.message(Box::Error, "Error opening " + source.path, Buttons::Ok);
            return false;
        }
        reader = std::make_unique<FileReader>(fd);
        plainSize = facts->size;
        header.dosDateTime = ToDosDateTime(facts->modified);
    }
    // The first header holds the expected size, clamped to fit 32 bits; the rewrite stores the
    // count actually read.
    header.plainSize = static_cast<uint32_t>(std::min<uint64_t>(plainSize, kMaxPlaintextSize));
    // Checked before any byte of the entry is written, so a cancel here leaves nothing to cut
    // back.
    if (!progressTick(0, plainSize)) return false;

    // Header part: header IV (encrypted headers), L, the entry header with its sizes, CRC and
    // next-entry position still 0. It is written again, same length, once they are known.
    const OutputMark start = out_->mark();
    // Stays zero and is not written when headers are not encrypted.
    uint8_t headerIv[kIvSize] = {};
    if (request_.encryptHeaders) drawRandom(headerIv, kIvSize);
    // Layout: the header IV (encrypted headers only), a 16-bit length, then the header. The cipher
    // restarts from the same headerIv on both calls, so the rewrite encrypts from the same
    // keystream position as the first write.
    auto headerPart = [&](const EntryHeader& h) {
        std::vector<uint8_t> plain = EncodeEntryHeader(h);
        if (request_.encryptHeaders) {
            cipher_.StartStream(headerIv);
            cipher_.Encrypt(plain.data(), plain.size());
        }
        std::vector<uint8_t> part;
        if (request_.encryptHeaders) part.insert(part.end(), headerIv, headerIv + kIvSize);
        uint8_t length[2];
        PutU16(length, static_cast<uint16_t>(plain.size()));
        part.insert(part.end(), length, length + 2);
        part.insert(part.end(), plain.begin(), plain.end());
        return part;
    };
    std::vector<uint8_t> part = headerPart(header);
    // closeLine failures do not pass through writeOrFail, so writeFailed reports them.
    if (!writeOrFail(part.data(), part.size()) || !out_->closeLine()) return writeFailed();

    uint8_t dataIv[kIvSize];
    // Each entry's data gets its own random IV, written in clear ahead of the data. The cipher
    // restarts from it only after the header was encrypted, and the rewrite restarts from
    // headerIv, so header and data use separate streams.
    drawRandom(dataIv, kIvSize);
    if (!writeOrFail(dataIv, kIvSize)) return false;
    cipher_.StartStream(dataIv);
    storedCount_ = 0;
    uint64_t read = 0;
    // The CRC runs over the plaintext and is stored inverted below.
    uint32_t crc = kCrc32Start;
    if (!pumpData(*reader, compress, feedSigner, plainSize, read, crc)) return false;
    if (!out_->closeLine()) return writeFailed();

    if (compress && storedCount_ > read && request_.source != EncryptSource::Stream) {
        // Compression did not pay: this entry is written again, stored. A stream cannot be
        // read twice, so its entry stays compressed.
        if (!out_->cutBack(start)) return writeFailed();
        // writeEntries rolls back totalRead_ so the gauge does not count the entry twice, and the
        // signer is not fed again.
        redo = true;
        return true;
    }
    header.plainSize = static_cast<uint32_t>(read);
    header.storedSize = static_cast<uint32_t>(storedCount_);
    header.crc = ~crc;
    // A next-entry position past the 32-bit fields is treated as a source error, so run() reports
    // Stopped without a cancel message.
    if (!out_->nextEntryPosition(header.nextEntry)) {
        failed_ = true;
        sourceError_ = true;
        ui_.message(Box::Error,
                    "The QEX file would be 4 GB or larger, which the format cannot describe.\r"
                    "Encrypt fewer files at a time.",
                    Buttons::Ok);
        return false;
    }
    part = headerPart(header);
    if (!out_->rewrite(start, part.data(), part.size())) return writeFailed();
    return true;
}

bool EncryptionRun::writeFailed() {
    // Shows the write-error box only if no failure was reported yet, then latches both flags.
    if (!failed_) {
        failed_ = true;
        cancelled_ = true;
        ui_.message(Box::Error, kWriteError, Buttons::Ok);
    }
    return false;
}

bool EncryptionRun::writeEntries() {
    // The first progressTick shows the gauge at 0. Its result is ignored because a cancel latches
    // cancelled_, which the loop checks.
    if (!out_->closeLine()) return writeFailed();
    progressTick(0, 0);
    if (request_.signer) {
        // A zero block of the signature's size holds its place. The signer begins only after that,
        // so it sees just the entries' plaintext.
        signatureMark_ = out_->mark();
        uint8_t zeros[kSignatureBlockSize] = {};
        if (!writeOrFail(zeros, sizeof zeros) || !out_->closeLine()) return writeFailed();
        request_.signer->begin();
    }
    for (const EntrySource& source : entrySources()) {
        if (cancelled_ || failed_) break;
        uint64_t readBefore = totalRead_;
        bool redo = false;
        if (!writeEntry(source, request_.compress, true, redo)) break;
        if (redo) {
            // The first pass already counted this entry, so the total is rolled back before the
            // stored rewrite.
            totalRead_ = readBefore;
            if (!writeEntry(source, false, false, redo)) break;
        }
    }
    ui_.pause(250);
    ui_.progressEnd();
    if (cancelled_ || failed_) return false;
    if (request_.signer) {
        std::optional<SignatureBlock> block = request_.signer->finish(ui_);
        // If the signer returns no block, the zero block stays in the container.
        if (block) {
            auto bytes = EncodeSignatureBlock(*block);
            if (!out_->rewrite(signatureMark_, bytes.data(), bytes.size())) return writeFailed();
        }
    }
    if (!out_->finish()) return writeFailed();
    return true;
}

void EncryptionRun::finishOutput(bool keep) {
    // The output is released before the file is committed or discarded. Text targets keep lines_
    // only on success.
    out_.reset();
    if (!isFileTarget(request_.target)) {
        if (!keep) lines_.clear();
        return;
    }
    if (!keep) {
        file_.discard();
        return;
    }
    // replaceOutput overwrites an existing file; otherwise commitNew refuses one that already
    // exists. A failed commit sets failed_, and run() then treats the run as cancelled.
    const CommitResult placed = request_.replaceOutput
                                    ? (file_.commit() ? CommitResult::Done : CommitResult::Failed)
                                    : file_.commitNew();
    if (placed == CommitResult::Exists) {
        failed_ = true;
        ui_.message(Box::Error, request_.outputPath + " already exists.", Buttons::Ok);
    } else if (placed != CommitResult::Done) {
        failed_ = true;
        ui_.message(Box::Error, "Error creating " + request_.outputPath, Buttons::Ok);
    } else if (file_.separatedLinks()) {
        ui_.message(Box::Warning, SeparatedLinksText(request_.outputPath));
    }
}

// Text delivery comes first; its failure clears the armour and reports Stopped before any message,
// split or wipe. Completed is set only after every earlier step has run.
void EncryptionRun::afterSuccess(EncryptResult& result) {
    bool textTarget =
        request_.target == EncryptTarget::Editor || request_.target == EncryptTarget::Clipboard;
    if (textTarget && request_.deliverText && !request_.deliverText(result.armourLines)) {
        if (request_.target == EncryptTarget::Clipboard) {
            ui_.message(Box::Error, "Error placing text onto clipboard.\rFile may be too large.",
                        Buttons::Ok);
        }
        result.armourLines.clear();
        result.outcome = EncryptOutcome::Stopped;
        return;
    }
    ui_.message(Box::Information, EncryptResultMessage(request_, displayName_), Buttons::Ok);
    if (request_.target == EncryptTarget::AsciiFile) {
        uint32_t lines = result.armourDataLines;
        // The byte figure is the armour data line count times 66. A choice outside 2..most leaves
        // the file whole.
        std::string question = displayName_ + " contains " + std::to_string(uint64_t{lines} * 66) +
                               " bytes of data.\rWould you like to split it for e-mail delivery?";
        if (ui_.message(Box::Confirmation, question, Buttons::YesNo) == Reply::Yes) {
            int most = MaxSplitPieces(lines);
            std::optional<int> pieces = most >= 2 ? ui_.askSplitPieces(most, lines) : std::nullopt;
            if (pieces && *pieces >= 2 && *pieces <= most) {
                SplitArmourFile(request_.outputPath, *pieces, ui_, lines);
            }
        }
    }
    if (request_.wipePlaintext) {
        if (request_.source == EncryptSource::FileList) {
            if (request_.wipeFiles) {
                request_.wipeFiles(request_.files, ui_);
            } else {
                WipeContext context{ui_, random_, WipeSettings{}};
                context.settings.passes = request_.wipePasses;
                WipePlaintextFiles(request_.files, context);
            }
        } else if (request_.source == EncryptSource::Editor) {
            if (request_.target == EncryptTarget::Editor) {
                // Editor-to-editor clears without asking, since the ciphertext replaces the text.
                result.clearEditor = true;
            } else if (ui_.message(Box::Confirmation, "Wipe plaintext from editor?",
                                   Buttons::OkCancel) == Reply::Ok) {
                result.clearEditor = true;
            }
        } else {
            if (request_.target == EncryptTarget::Clipboard) {
                result.clearClipboard = true;
            } else if (ui_.message(Box::Confirmation, "Wipe plaintext from clipboard?",
                                   Buttons::OkCancel) == Reply::Ok) {
                result.clearClipboard = true;
            }
        }
    }
    result.outcome = EncryptOutcome::Completed;
    result.completed = true;
}

EncryptResult EncryptionRun::run() {
    EncryptResult result;
    // A refused request returns the default result with no output opened.
    if (!CheckEncryptRequest(request_, ui_)) return result;
    switch (request_.target) {
        case EncryptTarget::Editor:
            displayName_ = "Editor";
            break;
        case EncryptTarget::Clipboard:
            displayName_ = "Clipboard";
            break;
        default:
            displayName_ = FileNameOf(request_.outputPath);
            break;
    }
    // Every check and the keying step come before openOutput, so a refusal here leaves no file
    // behind.
    if (!checkSizes() || !checkOutputIsNoInput()) return result;
    if (!prepareKey()) return result;
    if (!openOutput()) return result;
    if (!writeStart()) {
        finishOutput(false);
        if (failed_) ui_.message(Box::Information, "Encryption cancelled", Buttons::Ok);
        result.outcome = EncryptOutcome::Cancelled;
        return result;
    }
    bool ok = writeEntries();
    // Read before finishOutput resets out_.
    result.armourDataLines = out_ ? ArmourDataLines(*out_) : 0;
    finishOutput(ok);
    if (!ok || failed_) {
        // A source error already showed its own message, so only a cancel or a write failure gets
        // "Encryption cancelled".
        if (sourceError_) {
            result.outcome = EncryptOutcome::Stopped;
        } else {
            ui_.message(Box::Information, "Encryption cancelled", Buttons::Ok);
            result.outcome = EncryptOutcome::Cancelled;
        }
        return result;
    }
    // Empty for file targets; for text targets it holds the armour that afterSuccess delivers.
    result.armourLines = std::move(lines_);
    afterSuccess(result);
    return result;
}

}  // namespace

bool CheckEncryptRequest(const EncryptRequest& request, Interaction& ui) {
    // Checks run in this order and stop at the first refusal; each shows its own message except an
    // empty file list.
    if (!request.publicKey && request.passwordEncryptionDisabled) {
        ui.message(Box::Information, "Password encryption has been disabled in Configure/Trustees.",
                   Buttons::Ok);
        return false;
    }
    if (request.target == EncryptTarget::SelfExtract &&
        RefuseSelfExtract(request.publicKey != nullptr, request.signer != nullptr, ui)) {
        return false;
    }
    switch (request.source) {
        case EncryptSource::FileList: {
            // Duplicates are found by exact string comparison on a sorted copy, which leaves the
            // caller's order intact.
            std::vector<std::string> sorted(request.files);
            std::sort(sorted.begin(), sorted.end());
            if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end()) {
                ui.message(Box::Error, "File list contains duplicate file names.", Buttons::Ok);
                return false;
            }
            if (sorted.empty()) return false;  // the Encrypt button is disabled then
            if (sorted.size() > kMaxEntries) {
                ui.message(Box::Error, "1000 file limit has been reached.", Buttons::Ok);
                return false;
            }
            return true;
        }
        case EncryptSource::Editor:
            // An editor with no lines, or with a single empty line, has nothing to encrypt.
            if (request.textLines.empty() ||
                (request.textLines.size() == 1 && request.textLines[0].empty())) {
                ui.message(Box::Information, "Nothing to encrypt, the editor is empty.",
                           Buttons::Ok);
                return false;
            }
            return true;
        case EncryptSource::Stream:
            return true;
        case EncryptSource::Clipboard:
            if (!request.clipboardHasText || request.textLines.empty()) {
                ui.message(Box::Information,
                           "Nothing to encrypt, there is no text on the clipboard.", Buttons::Ok);
                return false;
            }
            return true;
    }
    // Reached only for a source value outside the enumerators.
    return false;
}

std::string EncryptResultMessage(const EncryptRequest& request, const std::string& displayName) {
    std::string what;
    switch (request.source) {
        case EncryptSource::FileList:
            what = plural(request.files.size(), "file");
            break;
        case EncryptSource::Stream:
            what = plural(1, "file");
            break;
        case EncryptSource::Editor:
            what = "Editor";
            break;
        case EncryptSource::Clipboard:
            what = "Clipboard";
            break;
    }
    // Example: two files to notes.qex give "2 files encrypted to notes.qex with the " followed by
    // AlgorithmName and " algorithm."; a stream counts as one file.
    return what + " encrypted to " + displayName + " with the " + AlgorithmName(request.algorithm) +
           " algorithm.";
}

EncryptResult RunEncryption(const EncryptRequest& request, Interaction& ui, GeneralRandom& random) {
    // One EncryptionRun per call; its destructor wipes the chunk buffers when this returns.
    EncryptionRun run(request, ui, random);
    return run.run();
}

}  // namespace sarvel
