/*
 * Packs the container's byte stream into 48-byte armour lines and sends them either to a
 * descriptor, through a pending block written with pwrite at pendingOffset_, or to a caller's list
 * of lines. WriteBytes and CloseLine fill lineBuffer_, and EmitLine encodes it and either appends
 * it or, in rewrite mode, overwrites the line at rewriteLine_. LineOffset turns a line number into
 * a file offset from dataOffset_, which depends on every armour line being 66 bytes. failed_ is
 * set by the first error and checked by the writing calls, so a failure sticks.
 */
#include "container/armour_writer.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "container/armour_alphabet.h"
#include "platform/secure_memory.h"

namespace sarvel {

namespace {

// Pending file output is kept to whole lines in one block of just under 8 KiB.
constexpr size_t kPendingLines = 124;

constexpr std::string_view kEndLine = "End QEX";

// Writes all of data at offset; false on any error (a short write that makes no progress
// counts as one: the disk is full).
bool WriteAllAt(int fd, const char* data, size_t count, uint64_t offset) {
    while (count > 0) {
        // A return of 0 makes no progress and is treated as a full disk, so the loop cannot spin
        // forever.
        const ssize_t n = ::pwrite(fd, data, count, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        count -= static_cast<size_t>(n);
        offset += static_cast<uint64_t>(n);
    }
    return true;
}

}  // namespace

ArmourWriter::ArmourWriter(int fd, GeneralRandom& random)
    : fd_(fd), random_(random), pending_(kPendingLines * kArmourFileLineBytes) {
    const off_t start = ::lseek(fd, 0, SEEK_CUR);
    if (start < 0) {
        failed_ = true;
    } else {
        startOffset_ = static_cast<uint64_t>(start);
    }
    dataOffset_ = startOffset_;
    pendingOffset_ = startOffset_;
}

ArmourWriter::ArmourWriter(std::vector<std::string>& lines, GeneralRandom& random)
    : lines_(&lines), random_(random), lineBase_(lines.size()) {}

ArmourWriter::~ArmourWriter() {
    // No flush here: by now the caller may have closed the descriptor (and its number may
    // belong to another file), or abandoned the output.
    secureZero(lineBuffer_.data(), lineBuffer_.size());
}

bool ArmourWriter::WritePreamble(std::string_view fileName, uint8_t type) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string first = "Save this file as ";
    first.append(fileName);
    if (!PutText(first) || !PutText("")) return false;
    beginLine_ = lineNumber_;
    std::string begin = "Begin QEXX";
    begin += kHex[type >> 4];
    begin += kHex[type & 15];
    if (!PutText(begin)) return false;
    dataOffset_ = pendingOffset_ + pendingSize_;
    return true;
}

bool ArmourWriter::WriteBytes(const uint8_t* data, size_t count) {
    if (failed_) return false;
    while (count > 0) {
        const size_t take = std::min(count, kArmourLineBytes - lineFill_);
        std::memcpy(lineBuffer_.data() + lineFill_, data, take);
        lineFill_ += take;
        data += take;
        count -= take;
        if (lineFill_ == kArmourLineBytes && !EmitLine()) return false;
    }
    return true;
}

bool ArmourWriter::CloseLine() {
    if (failed_) return false;
    if (lineFill_ == 0) return true;
    // With 20 bytes in the line, the other 28 are random, so every emitted line is a full 48
    // bytes.
    random_.Fill(lineBuffer_.data() + lineFill_, kArmourLineBytes - lineFill_);
    lineFill_ = kArmourLineBytes;
    return EmitLine();
}

bool ArmourWriter::WriteEndLine() {
    if (rewriting_) {
        failed_ = true;
        return false;
    }
    if (!CloseLine() || !PutText(kEndLine)) return false;
    // Keeping lineNumber_ on the End line also lets TruncateFromLine(LineNumber()) cut the End
    // line off the file.
    if (fd_ >= 0) --lineNumber_;  // the file's line count stays at the data lines
    return Flush();
}

bool ArmourWriter::Flush() {
    if (fd_ < 0) return !failed_;
    return FlushFile();
}

uint32_t ArmourWriter::DataLineCount() const {
    if (beginLine_ == 0) return 0;
    return lineNumber_ - (beginLine_ + 1);
}

bool ArmourWriter::BeginRewrite(uint32_t lineNumber) {
    if (failed_) return false;
    if (rewriting_ || beginLine_ == 0 || lineFill_ != 0 || lineNumber <= beginLine_ ||
        lineNumber >= lineNumber_) {
        failed_ = true;
        return false;
    }
    // Lines still pending would be written over the rewritten ones later.
    if (!Flush()) return false;
    rewriting_ = true;
    rewriteLine_ = lineNumber;
    return true;
}

bool ArmourWriter::EndRewrite() {
    if (!rewriting_) {
        failed_ = true;
        return false;
    }
    const bool ok = CloseLine();
    // Rewrite mode ends even when closing the line fails. The failure stays recorded in failed_.
    rewriting_ = false;
    return ok;
}

bool ArmourWriter::TruncateFromLine(uint32_t lineNumber) {
    if (failed_) return false;
    if (rewriting_ || beginLine_ == 0 || lineNumber <= beginLine_ || lineNumber > lineNumber_) {
        failed_ = true;
        return false;
    }
    // A partial line is dropped without being emitted.
    lineFill_ = 0;
    if (fd_ >= 0) {
        if (!FlushFile()) return false;
        const uint64_t offset = LineOffset(lineNumber);
        int rc;
        do {
            rc = ::ftruncate(fd_, static_cast<off_t>(offset));
        } while (rc != 0 && errno == EINTR);
        if (rc != 0) {
            failed_ = true;
            return false;
        }
        // Later output is written from the cut point, so the next lines replace the removed ones.
        pendingOffset_ = offset;
    } else {
        lines_->resize(lineBase_ + lineNumber - 1);
    }
    lineNumber_ = lineNumber;
    return true;
}

bool ArmourWriter::EmitLine() {
    lineFill_ = 0;
    if (rewriting_) {
        // A rewritten section must stay within the lines it first occupied.
        if (rewriteLine_ >= lineNumber_) {
            failed_ = true;
            return false;
        }
        char text[kArmourFileLineBytes];
        EncodeArmourLine(lineBuffer_.data(), text);
        if (fd_ >= 0) {
            text[64] = '\r';
            text[65] = '\n';
            // Writes straight to the file at the line's offset without touching the pending block.
            // BeginRewrite flushed that block first.
            if (!WriteAllAt(fd_, text, sizeof text, LineOffset(rewriteLine_))) {
                failed_ = true;
                return false;
            }
        } else {
            (*lines_)[lineBase_ + rewriteLine_ - 1].assign(text, kArmourLineChars);
        }
        ++rewriteLine_;
        return true;
    }
    if (fd_ >= 0) {
        // Flushes when another 66-byte line would not fit, so a line is never split across two
        // writes.
        if (pendingSize_ + kArmourFileLineBytes > pending_.size() && !FlushFile()) return false;
        char* text = pending_.data() + pendingSize_;
        EncodeArmourLine(lineBuffer_.data(), text);
        text[64] = '\r';
        text[65] = '\n';
        pendingSize_ += kArmourFileLineBytes;
    } else {
        char text[kArmourLineChars];
        EncodeArmourLine(lineBuffer_.data(), text);
        lines_->emplace_back(text, kArmourLineChars);
    }
    ++lineNumber_;
    return true;
}

bool ArmourWriter::PutText(std::string_view text) {
    if (failed_) return false;
    if (fd_ >= 0) {
        if (!AppendFileBytes(text.data(), text.size()) || !AppendFileBytes("\r\n", 2)) {
            return false;
        }
    } else {
        lines_->emplace_back(text);
    }
    ++lineNumber_;
    return true;
}

bool ArmourWriter::AppendFileBytes(const char* data, size_t count) {
    while (count > 0) {
        // Framing lines can be of any length, so these bytes may fill the block to its end and
        // continue after a flush.
        if (pendingSize_ == pending_.size() && !FlushFile()) return false;
        const size_t take = std::min(count, pending_.size() - pendingSize_);
        std::memcpy(pending_.data() + pendingSize_, data, take);
        pendingSize_ += take;
        data += take;
        count -= take;
    }
    return true;
}

bool ArmourWriter::FlushFile() {
    if (failed_) return false;
    if (pendingSize_ == 0) return true;
    if (!WriteAllAt(fd_, pending_.data(), pendingSize_, pendingOffset_)) {
        failed_ = true;
        return false;
    }
    pendingOffset_ += pendingSize_;
    pendingSize_ = 0;
    return true;
}

uint64_t ArmourWriter::LineOffset(uint32_t lineNumber) const {
    return dataOffset_ + uint64_t{lineNumber - (beginLine_ + 1)} * kArmourFileLineBytes;
}

}  // namespace sarvel
