/*
 * Finds the container's Begin line and turns the armour lines after it back into bytes, reading
 * either a file through Source or a caller's list of lines. ReadLine fetches one line into line_
 * and advances lineNumber_. NextArmourLine adds the piece switch at "End QEX". DecodeLine fills
 * decoded_, which ReadBytes drains 48 bytes at a time. Position and Seek save and restore
 * lineNumber_, piece_ and the file offset together. Fail records the first error in failed_ and
 * shows it once, and every public read checks that flag first.
 */
#include "container/armour_reader.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "container/armour_alphabet.h"
#include "platform/input_file.h"

namespace sarvel {

namespace {

constexpr std::string_view kEndLine = "End QEX";
constexpr std::string_view kPieceBegin = "Begin QEX";
constexpr std::string_view kBeginPrefix = "Begin QEXX";
constexpr uint32_t kBeginSearchLines = 100;
constexpr char kUnexpectedEnd[] = "Unexpected end of file reached.";

// Returns -1 for any character that is not a hex digit, so FindBegin can reject the line.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Compares the last four characters upper-cased, so "data.p01" also marks a split container.
bool EndsWithP01(const std::string& path) {
    if (path.size() < 4) return false;
    std::string tail = path.substr(path.size() - 4);
    for (auto& c : tail) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return tail == ".P01";
}

}  // namespace

// A file read through one fixed block, remembering the file offset of the block.
struct ArmourReader::Source {
    static constexpr size_t kBlock = 8192;

    ~Source() { Close(); }

    // Closes any descriptor held from an earlier piece before opening, and restarts the block at
    // offset 0 with nothing loaded.
    bool Open(const std::string& path) {
        Close();
        int fd = -1;
        if (OpenRegularInput(path, fd) != InputOpen::Opened) return false;
        this->fd = fd;
        blockStart = 0;
        length = 0;
        pos = 0;
        return true;
    }

    void Close() {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }

    // Loads the block after the current one; false at the end of the file or on an error.
    bool Refill() {
        // Moving blockStart past the bytes just used keeps Offset() a true file offset. After
        // SeekTo outside the block, length is 0, so the read starts exactly at the sought offset.
        blockStart += length;
        length = 0;
        pos = 0;
        ssize_t n;
        do {
            n = ::pread(fd, block, kBlock, static_cast<off_t>(blockStart));
        } while (n < 0 && errno == EINTR);
        if (n <= 0) return false;
        length = static_cast<size_t>(n);
        return true;
    }

    uint64_t Offset() const { return blockStart + pos; }

    void SeekTo(uint64_t offset) {
        // Inside the loaded block only pos moves and no read is needed. Anywhere else the block is
        // emptied and the next ReadFileLine refills from the new offset.
        if (offset >= blockStart && offset <= blockStart + length) {
            pos = static_cast<size_t>(offset - blockStart);
        } else {
            blockStart = offset;
            length = 0;
            pos = 0;
        }
    }

    int fd = -1;
    uint8_t block[kBlock];
    uint64_t blockStart = 0;
    size_t length = 0;
    size_t pos = 0;
};

ArmourReader::ArmourReader(Interaction& ui, const std::vector<std::string>* lines)
    : ui_(ui), lines_(lines) {}

ArmourReader::~ArmourReader() = default;

std::unique_ptr<ArmourReader> ArmourReader::OpenFile(const std::string& path, Interaction& ui) {
    std::unique_ptr<ArmourReader> reader(new ArmourReader(ui, nullptr));
    reader->file_ = std::make_unique<Source>();
    if (!reader->file_->Open(path)) return nullptr;
    reader->name_ = path;
    reader->firstName_ = path;
    reader->split_ = EndsWithP01(path);
    return reader;
}

std::unique_ptr<ArmourReader> ArmourReader::FromLines(const std::vector<std::string>& lines,
                                                      Interaction& ui) {
    return std::unique_ptr<ArmourReader>(new ArmourReader(ui, &lines));
}

std::optional<uint8_t> ArmourReader::FindBegin() {
    if (failed_) return std::nullopt;
    if (file_) {
        if (piece_ != 1 && !OpenPiece(1)) return std::nullopt;
        file_->SeekTo(0);
    }
    lineNumber_ = 1;
    beginLine_ = 0;
    ResetLineBuffer();
    for (uint32_t n = 0; n < kBeginSearchLines; ++n) {
        if (!ReadLine()) return std::nullopt;
        const std::string_view line(line_, lineLength_);
        // The line must hold at least the 10 prefix characters and the 2 hex digits. For example
        // "Begin QEXX1F" gives 1*16+15 = 31.
        if (line.size() < 12 || line.substr(0, kBeginPrefix.size()) != kBeginPrefix) continue;
        const int high = HexValue(line[10]);
        const int low = HexValue(line[11]);
        if (high < 0 || low < 0) continue;
        // ReadLine has already advanced lineNumber_, so the Begin line's own number is one less.
        beginLine_ = lineNumber_ - 1;
        return static_cast<uint8_t>(high * 16 + low);
    }
    return std::nullopt;
}

bool ArmourReader::ReadBytes(uint8_t* dest, size_t count) {
    if (failed_) return false;
    while (count > 0) {
        // decodedPos_ equal to 48 means the decoded line is used up. Reading 100 bytes from an
        // empty buffer takes 48, 48 and then 4, leaving decodedPos_ at 4.
        if (decodedPos_ == kArmourLineBytes) {
            if (!NextArmourLine() || !DecodeLine()) return false;
        }
        const size_t take = std::min(count, kArmourLineBytes - decodedPos_);
        std::memcpy(dest, decoded_ + decodedPos_, take);
        decodedPos_ += take;
        dest += take;
        count -= take;
    }
    return true;
}

void ArmourReader::ResetLineBuffer() {
    decodedPos_ = kArmourLineBytes;
}

bool ArmourReader::SkipToEntry(uint32_t nextEntryPosition) {
    if (failed_) return false;
    ResetLineBuffer();
    const uint64_t target = uint64_t{beginLine_} + nextEntryPosition;
    // A position behind us would have the reader run to the end of the text.
    if (target < lineNumber_) return Fail(kUnexpectedEnd);
    // Uses NextArmourLine so that an "End QEX" in a split container switches pieces instead of
    // ending the skip.
    while (lineNumber_ < target) {
        if (!NextArmourLine()) return false;
    }
    return true;
}

bool ArmourReader::NextLineEnds() {
    ResetLineBuffer();
    return !failed_ && ReadLine() && std::string_view(line_, lineLength_) == kEndLine;
}

ArmourPosition ArmourReader::Position() const {
    ArmourPosition position;
    position.line = lineNumber_;
    position.piece = piece_;
    // For a line list the offset is unused and stays 0; Seek then restores only the line number.
    position.offset = file_ ? file_->Offset() : 0;
    return position;
}

bool ArmourReader::Seek(const ArmourPosition& position) {
    if (failed_) return false;
    if (file_) {
        if (position.piece != piece_ && !OpenPiece(position.piece)) return false;
        file_->SeekTo(position.offset);
    }
    lineNumber_ = position.line;
    ResetLineBuffer();
    return true;
}

bool ArmourReader::ReadLine() {
    if (file_) {
        if (!ReadFileLine()) return false;
    } else {
        // Line N of the list is index N-1. A line longer than 82 characters is cut short here, not
        // split into parts.
        const size_t index = lineNumber_ - 1;
        if (index >= lines_->size()) return false;
        std::string_view line = (*lines_)[index];
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lineLength_ = std::min(line.size(), kMaxLine);
        std::memcpy(line_, line.data(), lineLength_);
    }
    ++lineNumber_;
    return true;
}

bool ArmourReader::ReadFileLine() {
    Source& f = *file_;
    // Checked once before the loop so that only a true end of file returns false. A last line
    // without LF is still returned.
    if (f.pos == f.length && !f.Refill()) return false;
    size_t n = 0;
    bool sawLineFeed = false;
    while (n < kMaxLine) {
        if (f.pos == f.length && !f.Refill()) break;
        const uint8_t* start = f.block + f.pos;
        // memchr looks only within the bytes the line can still take. A line longer than 82 bytes
        // is therefore returned in parts of up to 82.
        const size_t available = std::min(f.length - f.pos, kMaxLine - n);
        const void* lf = std::memchr(start, '\n', available);
        if (lf != nullptr) {
            const size_t k = static_cast<size_t>(static_cast<const uint8_t*>(lf) - start);
            std::memcpy(line_ + n, start, k);
            n += k;
            f.pos += k + 1;
            sawLineFeed = true;
            break;
        }
        std::memcpy(line_ + n, start, available);
        n += available;
        f.pos += available;
    }
    // A CR is dropped only when an LF ended this part of the line.
    if (sawLineFeed && n > 0 && line_[n - 1] == '\r') --n;
    lineLength_ = n;
    return true;
}

bool ArmourReader::NextArmourLine() {
    if (!ReadLine()) return Fail(kUnexpectedEnd);
    if (std::string_view(line_, lineLength_) == kEndLine) {
        // In an unsplit text an "End QEX" met while armour bytes are still needed means the data
        // ran out.
        if (!split_) return Fail(kUnexpectedEnd);
        return SwitchPiece();
    }
    return true;
}

bool ArmourReader::SwitchPiece() {
    // The end line, the next piece's framing lines and its Begin line take no numbers.
    const uint32_t remembered = lineNumber_;
    // remembered is one past the End line's number. After the skip, the new piece's first armour
    // line takes the End line's number, so numbering runs on unbroken: an End line at 500 is
    // followed by an armour line also counted as 500.
    if (!OpenPiece(piece_ + 1)) return false;
    for (;;) {
        if (!ReadLine()) return Fail(kUnexpectedEnd);
        if (std::string_view(line_, lineLength_) == kPieceBegin) break;
    }
    // This line is handed back to NextArmourLine as the armour line in place of the End line.
    if (!ReadLine()) return Fail(kUnexpectedEnd);
    lineNumber_ = remembered;
    return true;
}

bool ArmourReader::OpenPiece(int piece) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%02d", piece);
    // Swaps the last two characters of the first piece's name for the piece number, so "DATA.P01"
    // with piece 2 gives "DATA.P02".
    std::string name = firstName_.substr(0, firstName_.size() - 2) + digits;
    if (piece < 1 || piece > 99 || !file_->Open(name)) {
        return Fail("Error opening split file:\r" + name);
    }
    name_ = std::move(name);
    piece_ = piece;
    return true;
}

bool ArmourReader::DecodeLine() {
    // Characters after the 64th are ignored. The line number reported is that of the line just
    // read.
    if (lineLength_ < kArmourLineChars || !DecodeArmourLine(line_, decoded_)) {
        return Fail("Line " + std::to_string(lineNumber_ - 1) +
                    " of the ASCII QEX file is damaged.");
    }
    decodedPos_ = 0;
    return true;
}

bool ArmourReader::Fail(const std::string& message) {
    failed_ = true;
    // Emptying the decoded buffer stops ReadBytes from handing out leftover bytes after an error.
    ResetLineBuffer();
    ui_.message(Box::Error, message, Buttons::Ok);
    return false;
}

}  // namespace sarvel
