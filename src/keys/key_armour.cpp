/*
 * Turns key records into text blocks and back. Export packs the expiry, prime counter, q, y and
 * CRC into bytes and encodes them as armour lines between a Begin line and an End line. Import
 * counts the ring, and then Importer walks the lines for Begin headers. For each one it reads the
 * data through DataReader, rebuilds p and g, checks the CRC and the record, and inserts the record
 * into the ring file. A bad block is skipped, while a bad key id, a ring error or a cancelled
 * generator ends the whole import.
 */
#include "keys/key_armour.h"

#include <algorithm>
#include <cerrno>
#include <optional>

#include "crypto/group_parameters.h"
#include "keys/armour_code.h"
#include "keys/key_ring.h"
#include "keys/signature_text.h"
#include "platform/atomic_file.h"

namespace sarvel {
namespace {

// "Begin QexKey30 " is 15 characters, so in a header the size letter sits at index 15 and the
// eight hex digits of the key id at 16-23.
constexpr char kBeginKey[] = "Begin QexKey30 ";
constexpr char kEndKey[] = "End QexKey ";

// Reads the data bytes of a block across its lines, 48 bytes to a line.
class DataReader {
  public:
    DataReader(const std::vector<std::string>& lines, size_t first) : lines_(lines), line_(first) {}

    // pos_ starts at kArmourLineBytes, so the first byte requested decodes the first line without
    // moving past it; each later refill advances one line, and a byte wanted past the last line
    // gives false.
    bool read(uint8_t* out, size_t count) {
        for (size_t i = 0; i < count; ++i) {
            if (pos_ == kArmourLineBytes) {
                if (started_) ++line_;
                if (line_ >= lines_.size()) return false;
                std::vector<uint8_t> decoded = DecodeArmourText(lines_[line_]);
                // Zeroing first means a line that decodes short yields zeros for its missing
                // bytes.
                std::fill(buffer_, buffer_ + kArmourLineBytes, 0);
                std::copy(decoded.begin(), decoded.end(), buffer_);
                started_ = true;
                pos_ = 0;
            }
            out[i] = buffer_[pos_++];
        }
        return true;
    }
    // The line holding the last byte read.
    size_t line() const { return line_; }

  private:
    const std::vector<std::string>& lines_;
    size_t line_;
    uint8_t buffer_[kArmourLineBytes] = {};
    size_t pos_ = kArmourLineBytes;
    bool started_ = false;
};

// Anything but eight characters fails; otherwise the key id comes from ParseKeyLabel given a dash
// and the digits.
std::optional<uint32_t> HexId(std::string_view digits) {
    if (digits.size() != 8) return std::nullopt;
    auto label = ParseKeyLabel("-" + std::string(digits));
    if (!label) return std::nullopt;
    return label->keyId;
}

enum class BlockResult { Added, Skipped, Cancelled, Stopped };

class Importer {
  public:
    Importer(const std::vector<std::string>& lines, const std::string& ringPath, Interaction& ui)
        : lines_(lines), ringPath_(ringPath), ui_(ui) {}

    ImportResult run(size_t ringCount) {
        size_t i = 0;
        // The ring's count plus the keys added so far caps the loop: a ring holding 998 keys takes
        // at most two more.
        while (ringCount + result_.added < kMaxKeysInRing && i < lines_.size()) {
            while (i < lines_.size() && UpperAscii(lines_[i].substr(0, 14)) != "BEGIN QEXKEY30")
                ++i;
            if (i >= lines_.size()) break;
            // A block that returns before setting next leaves the scan resuming on the line after
            // its header.
            size_t next = i + 1;
            const BlockResult block = importBlock(i, next);
            if (block == BlockResult::Added) ++result_.added;
            if (block == BlockResult::Cancelled) {
                result_.cancelled = true;
                break;
            }
            if (block == BlockResult::Stopped) {
                result_.stopped = true;
                break;
            }
            i = next;
        }
        return result_;
    }

    const std::string& lastOwner() const { return lastOwner_; }

  private:
    BlockResult importBlock(size_t begin, size_t& next) {
        const std::string& header = lines_[begin];
        if (header.size() < 16) return BlockResult::Skipped;
        const auto code = SizeCodeFromLetter(header[15]);
        if (!code) return BlockResult::Skipped;
        // A header shorter than 24 characters gives an empty id, which stops the import rather
        // than skipping the block.
        const auto id = HexId(header.size() >= 24 ? std::string_view(header).substr(16, 8) : "");
        if (!id) {
            ui_.message(Box::Error, "Invalid key ID in line: " + header.substr(0, 64));
            return BlockResult::Stopped;
        }
        const std::string label = KeyLabel(*code, *id);
        if (begin + 2 >= lines_.size()) return BlockResult::Skipped;

        KeyRecord record;
        record.setOwner(lines_[begin + 1]);
        record.setSizeCode(*code);
        record.setKeyId(*id);
        DataReader data(lines_, begin + 2);
        uint8_t head[5];
        if (!data.read(head, sizeof head)) return BlockResult::Skipped;
        // Year takes 12 bits: head[0] holds its top 8 and the high nibble of head[1] its low 4,
        // with the month in the low nibble. May 2027 (0x7EB) gives head[0] = 0x7E and head[1] =
        // 0xB5.
        const CivilDate expiry{head[0] << 4 | head[1] >> 4, head[1] & 15, head[2]};
        if (!IsValidDate(expiry)) {
            ui_.message(Box::Error, "Key: " + label + " has invalid expiration date.");
            return BlockResult::Skipped;
        }
        record.setExpiry(expiry);
        record.setPrimeCounter(static_cast<uint16_t>(head[3] | head[4] << 8));
        const size_t bytes = record.numberBytes();
        uint8_t crc[4];
        if (!data.read(record.field(key_offset::kQ), kKeyQSize) ||
            !data.read(record.field(key_offset::kY), bytes) || !data.read(crc, sizeof crc))
            return BlockResult::Skipped;
        // The End line must be the one right after the line holding the CRC's last byte.
        next = data.line() + 1;

        // p and g are not in the armour; they are filled in before computeCrc, so the check runs
        // on the complete record.
        if (!rebuildGroup(record)) return BlockResult::Cancelled;
        // Assembled low byte first, the same order in which the four bytes are copied into the
        // record's CRC field below.
        const uint32_t sent = static_cast<uint32_t>(crc[0]) | static_cast<uint32_t>(crc[1]) << 8 |
                              static_cast<uint32_t>(crc[2]) << 16 |
                              static_cast<uint32_t>(crc[3]) << 24;
        std::copy(crc, crc + 4, record.field(key_offset::kCrc));
        if (record.computeCrc() != sent) {
            ui_.message(Box::Error, "CRC failure for key: " + label);
            // On a CRC failure the scan resumes on the line after this header, not after the
            // block.
            next = begin + 1;
            return BlockResult::Skipped;
        }
        if (auto problem = KeyRecordProblem(record)) {
            ui_.message(Box::Error, DamagedKeyMessage(record, *problem));
            return BlockResult::Skipped;
        }
        if (next >= lines_.size() || UpperAscii(lines_[next].substr(0, 10)) != "END QEXKEY")
            return BlockResult::Skipped;
        ++next;
        RingChange change;
        // A ring error ends the whole import rather than just this block.
        const RingStatus status = InsertKeyRecord(ringPath_, record, &change);
        if (status != RingStatus::Ok) {
            ui_.message(Box::Error, RingErrorText(status, ringPath_, change.error));
            return BlockResult::Stopped;
        }
        if (change.separatedLinks) TellSeparatedLinks(ui_, ringPath_);
        lastOwner_ = record.owner();
        return BlockResult::Added;
    }

    // p from q and the counter, g = 2^k mod p; false when the user cancelled.
    bool rebuildGroup(KeyRecord& record) {
        const int bits = record.bits();
        const size_t words = static_cast<size_t>(bits / 32);
        const MpNumber q = MpFromBytes(record.field(key_offset::kQ), kKeyQSize);
        MpNumber k{}, p{}, g{};
        RebuildModulus(q, record.primeCounter(), words, k, p);
        InteractionMeter meter(ui_,
                               "Creating generator for key: " + std::to_string(result_.added + 1),
                               std::to_string(bits) + "-bit g");
        const GeneratorResult made = MakeGenerator(p, k, bits, g, &meter);
        // The meter window is closed whatever MakeGenerator returned; only Cancelled stops the
        // import.
        ui_.progressEnd();
        if (made == GeneratorResult::Cancelled) return false;
        MpToBytes(p, record.field(key_offset::kP), record.numberBytes());
        MpToBytes(g, record.field(key_offset::kG), record.numberBytes());
        return true;
    }

    const std::vector<std::string>& lines_;
    const std::string& ringPath_;
    Interaction& ui_;
    ImportResult result_;
    std::string lastOwner_;
};

}  // namespace

// Packs the five head bytes the way the importer unpacks them, then q, y and the CRC, all encoded
// as armour lines.
std::vector<std::string> ExportKeyBlock(const KeyRecord& record) {
    const CivilDate expiry = record.expiry();
    std::vector<uint8_t> data(5);
    data[0] = static_cast<uint8_t>((expiry.year >> 4) & 255);
    data[1] = static_cast<uint8_t>(((expiry.year & 15) << 4) | (expiry.month & 15));
    data[2] = static_cast<uint8_t>(expiry.day);
    data[3] = record.bytes[key_offset::kPrimeCounter];
    data[4] = record.bytes[key_offset::kPrimeCounter + 1];
    const uint8_t* q = record.field(key_offset::kQ);
    data.insert(data.end(), q, q + kKeyQSize);
    // Only size codes 0-2 get y bytes; other codes export none.
    const size_t bytes = record.sizeCode() <= 2 ? record.numberBytes() : 0;
    const uint8_t* y = record.field(key_offset::kY);
    data.insert(data.end(), y, y + bytes);
    const uint8_t* crc = record.field(key_offset::kCrc);
    data.insert(data.end(), crc, crc + 4);

    std::vector<std::string> lines{"", kBeginKey + KeyLabel(record), record.owner()};
    for (auto& line : EncodeArmourText(data.data(), data.size())) lines.push_back(std::move(line));
    // The End line carries the expiry, for example "End QexKey Jan-5-2027"; the importer checks
    // only its first 10 characters.
    lines.push_back(kEndKey + DateText(expiry));
    return lines;
}

std::string ExportedMessage(size_t count) {
    return std::to_string(count) + " key" + (count == 1 ? "" : "s") + " copied to editor.";
}

ImportResult ImportKeys(const std::vector<std::string>& lines, const std::string& ringPath,
                        Interaction& ui) {
    RingStatus status;
    auto count = CountKeyRecords(ringPath, &status);
    if (!count) {
        // errno is handed on as the reason only when the ring could not be opened; other failures
        // pass 0.
        const int reason = status == RingStatus::OpenFailed ? errno : 0;
        ui.message(Box::Error, RingErrorText(status, ringPath, reason));
        return {};
    }
    Importer importer(lines, ringPath, ui);
    const ImportResult result = importer.run(*count);
    if (result.added == 1) {
        ui.message(Box::Information, "Key for " + importer.lastOwner() + " added to key ring.");
    } else {
        ui.message(Box::Information, std::to_string(result.added) + " keys added to key ring.");
    }
    // The full message also appears when this import is what filled the ring.
    if (*count + result.added >= kMaxKeysInRing)
        ui.message(Box::Information, "This key ring is full: 1000 keys maximum.");
    return result;
}

}  // namespace sarvel
