/*
 * Writes each entry of the container: the header part, the data IV, then the plaintext. The
 * plaintext goes through the CRC, the signer if there is one, LZSS if it is enabled, and padding
 * to 8-byte blocks, then the cipher encrypts it into EncryptOutput. The header is written first
 * with provisional values at a mark. It is rewritten in place once the real sizes, the CRC and the
 * next-entry position are known. When compression makes the data bigger, the output is cut back to
 * the mark and the entry is written again stored. Large files and streams go through a WriteBehind
 * queue, and behind_ points at that queue only while pumpData runs.
 */
#include "container/entry_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>

#include "container/dos_time.h"
#include "container/lzss.h"
#include "container/plaintext_reader.h"
#include "container/run_messages.h"
#include "container/write_behind.h"
#include "crypto/crc32.h"
#include "platform/file_paths.h"
#include "platform/percent.h"
#include "platform/secure_memory.h"

namespace sarvel {

EntryWriter::EntryWriter(const EncryptRequest& request, EncryptOutput& output, StreamCipher& cipher,
                         GeneralRandom& random, Interaction& ui, RunState& state,
                         std::string caption, uint64_t totalSize)
    : request_(request),
      output_(output),
      cipher_(cipher),
      random_(random),
      ui_(ui),
      state_(state),
      caption_(std::move(caption)),
      totalSize_(totalSize) {}

EntryWriter::~EntryWriter() {
    // Both buffers have held plaintext, so they are cleared when the writer ends.
    secureZero(dataBuffer_, sizeof dataBuffer_);
    secureZero(cipherBuffer_, sizeof cipherBuffer_);
}

bool EntryWriter::write(const EntrySource& source) {
    const uint64_t readBefore = totalRead_;
    bool redo = false;
    // Only the first pass feeds the signer. The stored retry passes false, so the signature covers
    // the plaintext only once.
    if (!writeOnce(source, request_.compress, true, redo)) return false;
    if (!redo) return true;
    // The overall count is wound back so the gauge counts this entry's bytes only once.
    totalRead_ = readBefore;
    return writeOnce(source, false, false, redo);
}

bool EntryWriter::progressTick(uint64_t entryRead, uint64_t entrySize) {
    return state_.showProgress(ui_,
                               GaugeProgress(caption_, currentName_, Percent(entryRead, entrySize),
                                             Percent(totalRead_, totalSize_)));
}

bool EntryWriter::writeDataBlock(uint8_t* block, size_t count) {
    if (!state_.running()) return false;
    storedCount_ += count;
    // Rounds up to an 8-byte block: 13 gives 16, with 3 random tail bytes, and 16 stays 16.
    // storedCount_ counts the bytes before padding.
    size_t padded = (count + 7) & ~size_t{7};
    if (padded > count) random_.Fill(block + count, padded - count);
    cipher_.Encrypt(block, padded);
    if (!behind_) return output_.write(block, padded);
    if (behind_->write(block, padded)) return true;
    // The queue's errno is put back so failed() reports the real reason for the failed write.
    errno = behind_->error();
    return output_.failed();
}

// Streams overlap too: their size is not known.
bool EntryWriter::overlapped(uint64_t plainSize, bool stream) {
    return stream || plainSize >= kOverlapFrom;
}

// Reads the plaintext, keeps the CRC (and the signer) up to date and sends the data stream,
// compressed or not, through the cipher into the output.
bool EntryWriter::pumpData(PlaintextReader& reader, bool compress, bool feedSigner,
                           uint64_t plainSize, bool overlap, uint64_t& read, uint32_t& crc) {
    std::optional<WriteBehind> behind;
    if (overlap) {
        ContainerOutput& out = output_.stream();
        // The queue writes into the same stream as the header. It lives only for this call, so
        // behind_ is cleared before the queue is destroyed.
        behind.emplace(
            [&out](const uint8_t* data, size_t length) { return out.write(data, length); });
        behind_ = &*behind;
    }
    const bool pumped = pump(reader, compress, feedSigner, plainSize, read, crc);
    behind_ = nullptr;
    return pumped;
}

bool EntryWriter::pump(PlaintextReader& reader, bool compress, bool feedSigner, uint64_t plainSize,
                       uint64_t& read, uint32_t& crc) {
    bool readError = false;
    int readErrno = 0;
    bool tooLarge = false;
    // pull returns 0 for the end of data, a stop, a read error or the size limit; the flags tell
    // these apart after the loop.
    auto pull = [&](uint8_t* buffer) -> size_t {
        if (!state_.running()) return 0;
        ptrdiff_t n = reader.next(buffer);
        if (n < 0) {
            readError = true;
            readErrno = errno;
            return 0;
        }
        // The limit is checked before counting, so a rejected chunk is neither added to the CRC
        // nor written.
        if (read + static_cast<uint64_t>(n) > kMaxPlaintextSize) {
            tooLarge = true;
            return 0;
        }
        read += static_cast<uint64_t>(n);
        totalRead_ += static_cast<uint64_t>(n);
        crc = Crc32Update(crc, buffer, static_cast<size_t>(n));
        if (feedSigner && request_.signer) request_.signer->update(buffer, static_cast<size_t>(n));
        // A zero-length read (end of data) does not move the gauge.
        if (n > 0) progressTick(read, plainSize);
        return static_cast<size_t>(n);
    };
    if (compress) {
        LzssCompressor lzss;
        lzss.Compress([&](uint8_t* buffer, size_t) { return pull(buffer); },
                      [&](const uint8_t* buffer, size_t count) {
                          // A zero count from the compressor writes nothing and only reports
                          // whether the run goes on.
                          if (count == 0) return state_.running();
                          // The copy is needed because writeDataBlock pads and encrypts the block
                          // in place.
                          std::memcpy(cipherBuffer_, buffer, count);
                          return writeDataBlock(cipherBuffer_, count);
                      });
    } else {
        for (;;) {
            size_t n = pull(dataBuffer_);
            if (n == 0) break;
            // A failed write ends the loop; the run state already holds the reason.
            if (!writeDataBlock(dataBuffer_, n)) break;
        }
    }
    // What was queued before the data ended or a read failed reaches the output first, as it
    // did before that point when nothing was written behind; a cancel drops it.
    if (behind_ && (state_.running() || readError || tooLarge) && !behind_->complete()) {
        errno = behind_->error();
        return output_.failed();
    }
    if (readError) {
        state_.fail(RunEnd::SourceError, currentPath_, readErrno);
        ui_.message(Box::Error, "Error reading " + currentPath_, Buttons::Ok);
        return false;
    }
    if (tooLarge) {
        state_.fail(RunEnd::TooLarge, currentPath_);
        ui_.message(Box::Error, FileTooLargeText(currentPath_), Buttons::Ok);
        return false;
    }
    // A cancel during the pump makes the entry count as not written.
    return state_.running();
}

// The header part: header IV (encrypted headers), L, then the entry header.
std::vector<uint8_t> EntryWriter::headerPart(const EntryHeader& header,
                                             const std::array<uint8_t, kIvSize>& headerIv) {
    std::vector<uint8_t> plain = EncodeEntryHeader(header);
    // Without encrypted headers no IV is written, and the part is just the 2-byte length followed
    // by the header.
    const size_t ivBytes = request_.encryptHeaders ? kIvSize : 0;
    if (request_.encryptHeaders) {
        // The header uses its own IV; the data IV restarts the cipher later for the data.
        cipher_.StartStream(headerIv.data());
        cipher_.Encrypt(plain.data(), plain.size());
    }
    std::vector<uint8_t> part(ivBytes + 2 + plain.size());
    std::memcpy(part.data(), headerIv.data(), ivBytes);
    PutU16(part.data() + ivBytes, static_cast<uint16_t>(plain.size()));
    std::memcpy(part.data() + ivBytes + 2, plain.data(), plain.size());
    return part;
}

bool EntryWriter::writeOnce(const EntrySource& source, bool compress, bool feedSigner, bool& redo) {
    redo = false;
    currentName_ = source.longName;
    currentPath_ = source.path;
    std::unique_ptr<PlaintextReader> reader;
    uint64_t plainSize = 0;
    EntryHeader header;
    header.compression = compress ? 1 : 0;
    header.shortName = source.shortName;
    header.longName = source.longName;
    // A stream has no path; its descriptor is duplicated with close-on-exec, and the reader gets
    // the copy.
    if (source.path.empty() && request_.source == EncryptSource::Stream) {
        const int fd = ::fcntl(request_.streamDescriptor, F_DUPFD_CLOEXEC, 0);
        if (fd < 0) {
            state_.fail(RunEnd::SourceError, source.longName, errno);
            ui_.message(Box::Error, "Error opening " + source.longName, Buttons::Ok);
            return false;
        }
        reader = std::make_unique<FileReader>(fd);
        header.dosDateTime = source.dosDateTime;
    } else if (source.path.empty()) {
        reader = std::make_unique<TextReader>(request_.textLines);
        // The text's size is known in advance; a stream's size stays 0.
        plainSize = TextPlaintextSize(request_.textLines);
        header.dosDateTime = source.dosDateTime;
    } else {
        int fd = ::open(source.path.c_str(), O_RDONLY | O_CLOEXEC);
        // The file is stat'ed only after it opens, so the errno reported comes from whichever call
        // failed.
        std::optional<FileFacts> facts = fd >= 0 ? StatFile(source.path) : std::nullopt;
        if (fd < 0 || !facts) {
            state_.fail(RunEnd::SourceError, source.path, errno);
            if (fd >= 0) ::close(fd);
            ui_.message(Box::Error, "Error opening " + source.path, Buttons::Ok);
            return false;
        }
        plainSize = facts->size;
        // Large files also get a read-ahead reader, so reading overlaps the queued writes.
        if (overlapped(plainSize, false)) {
            reader = std::make_unique<ReadAheadReader>(fd);
        } else {
            reader = std::make_unique<FileReader>(fd);
        }
        header.dosDateTime = ToDosDateTime(facts->modified);
    }
    // This provisional size is clamped to the limit; the real count replaces it before the
    // rewrite.
    header.plainSize = static_cast<uint32_t>(std::min<uint64_t>(plainSize, kMaxPlaintextSize));
    // A cancel at the first gauge update ends the entry before anything is written.
    if (!progressTick(0, plainSize)) return false;

    ContainerOutput& out = output_.stream();
    // The mark lies before the header part, so the header can be rewritten there or the whole
    // entry cut back.
    const OutputMark start = out.mark();
    std::array<uint8_t, kIvSize> headerIv{};
    if (request_.encryptHeaders) random_.Fill(headerIv.data(), kIvSize);
    std::vector<uint8_t> part = headerPart(header, headerIv);
    if (!output_.write(part.data(), part.size()) || !out.closeLine()) return output_.failed();

    uint8_t dataIv[kIvSize];
    random_.Fill(dataIv, kIvSize);
    // output_.write has already shown its own failure.
    if (!output_.write(dataIv, kIvSize)) return false;
    cipher_.StartStream(dataIv);
    storedCount_ = 0;
    uint64_t read = 0;
    uint32_t crc = kCrc32Start;
    const bool stream = source.path.empty() && request_.source == EncryptSource::Stream;
    if (!pumpData(*reader, compress, feedSigner, plainSize, overlapped(plainSize, stream), read,
                  crc))
        return false;
    if (!out.closeLine()) return output_.failed();

    // An entry whose stored size equals the bytes read stays compressed. For example, 100 bytes
    // read and 104 stored leads to a redo.
    if (compress && storedCount_ > read && request_.source != EncryptSource::Stream) {
        // Compression did not pay: this entry is written again, stored. A stream cannot be
        // read twice, so its entry stays compressed.
        if (!out.cutBack(start)) return output_.failed();
        redo = true;
        return true;
    }
    header.plainSize = static_cast<uint32_t>(read);
    header.storedSize = static_cast<uint32_t>(storedCount_);
    // The CRC in the header is the complement of the running value.
    header.crc = ~crc;
    // This fails when the container would grow too large for the next-entry field.
    if (!out.nextEntryPosition(header.nextEntry)) {
        state_.fail(RunEnd::TooLarge, output_.name());
        ShowContainerTooLarge(ui_);
        return false;
    }
    part = headerPart(header, headerIv);
    // The final header replaces the provisional one at the mark.
    if (!out.rewrite(start, part.data(), part.size())) return output_.failed();
    return true;
}

}  // namespace sarvel
