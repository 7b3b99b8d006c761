#include "container/decrypt_engine.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "container/container_reader.h"
#include "container/dos_time.h"
#include "container/entry_name.h"
#include "container/lzss.h"
#include "crypto/crc32.h"
#include "platform/atomic_file.h"
#include "platform/file_paths.h"

namespace sarvel {

namespace {

constexpr const char* kWriteError = "Write error, disk may be full.";

int percent(uint64_t done, uint64_t total) {
    if (total == 0) return 0;
    uint64_t p = (done * 100 + total / 2) / total;
    return static_cast<int>(p > 100 ? 100 : p);
}

// Collects emitted plaintext as editor lines: LF ends a line, a CR right before it goes too.
class LineCollector {
  public:
    void add(const uint8_t* data, size_t length) {
        for (size_t i = 0; i < length; ++i) {
            char c = static_cast<char>(data[i]);
            if (c == '\n') {
                if (!pending_.empty() && pending_.back() == '\r') pending_.pop_back();
                lines_.push_back(std::move(pending_));
                pending_.clear();
            } else {
                pending_ += c;
            }
        }
    }
    std::vector<std::string> finish() {
        if (!pending_.empty()) lines_.push_back(std::move(pending_));
        pending_.clear();
        return std::move(lines_);
    }

  private:
    std::vector<std::string> lines_;
    std::string pending_;
};

// One Decrypt press.
class DecryptionRun {
  public:
    DecryptionRun(ContainerReader& reader, const std::vector<ListedEntry>& entries,
                  const DecryptRequest& request, Interaction& ui, SessionKeyUnlocker* unlocker,
                  SignatureVerifier* verifier)
        : reader_(reader),
          entries_(entries),
          request_(request),
          ui_(ui),
          unlocker_(unlocker),
          verifier_(verifier) {}
    ~DecryptionRun() { secureZero(buffer_, sizeof buffer_); }
    DecryptionRun(const DecryptionRun&) = delete;
    DecryptionRun& operator=(const DecryptionRun&) = delete;

    DecryptResult run();
    // A corrupted entry header or an output that cannot be created closes the container.
    bool pageReset() const { return pageReset_; }

  private:
    enum class EntryOutcome { Done, Skipped, Stop };
    bool askVerification();
    EntryOutcome decryptEntry(size_t index);
    bool emitData(const EntryHeader& header);
    bool emit(const uint8_t* data, size_t length);
    bool tick();

    ContainerReader& reader_;
    const std::vector<ListedEntry>& entries_;
    const DecryptRequest& request_;
    Interaction& ui_;
    SessionKeyUnlocker* unlocker_;
    SignatureVerifier* verifier_;

    DecryptResult result_;
    bool verifying_ = false;
    bool overwriteAll_ = false;
    bool cancelled_ = false;
    bool failed_ = false;
    bool pageReset_ = false;
    uint64_t total_ = 0;
    uint64_t doneAll_ = 0;
    uint64_t doneEntry_ = 0;
    uint64_t entrySize_ = 0;
    std::string caption_;
    std::string name_;
    uint32_t crc_ = kCrc32Start;
    AtomicFile file_;
    LineCollector lines_;
    uint8_t buffer_[kChunkSize] = {};
};

bool DecryptionRun::tick() {
    Progress p;
    p.window = ProgressWindow::Gauge;
    p.caption = caption_;
    p.line = name_;
    p.current = percent(doneEntry_, entrySize_);
    p.overall = percent(doneAll_, total_);
    if (!ui_.progress(p)) cancelled_ = true;
    return !cancelled_;
}

bool DecryptionRun::emit(const uint8_t* data, size_t length) {
    if (length == 0) return !cancelled_ && !failed_;
    crc_ = Crc32Update(crc_, data, length);
    if (verifying_) verifier_->update(data, length);
    if (request_.sink) {
        if (!request_.sink(data, length)) {
            ui_.message(Box::Error, kWriteError, Buttons::Ok);
            failed_ = cancelled_ = true;
            return false;
        }
    } else if (request_.target == DecryptTarget::Disk) {
        if (!file_.write(data, length)) {
            ui_.message(Box::Error, kWriteError, Buttons::Ok);
            failed_ = cancelled_ = true;
            return false;
        }
    } else {
        lines_.add(data, length);
    }
    doneEntry_ += length;
    doneAll_ += length;
    return tick();
}

// The data stream of one entry: deciphered in 8192-byte steps, expanded when compressed.
bool DecryptionRun::emitData(const EntryHeader& header) {
    uint32_t remaining = header.storedSize;
    if (header.compression == 0) {
        while (remaining > 0 && !cancelled_) {
            size_t n = std::min<size_t>(remaining, kChunkSize);
            size_t padded = (n + 7) & ~size_t{7};
            if (!reader_.readData(buffer_, padded)) {
                failed_ = cancelled_ = true;
                return false;
            }
            remaining -= static_cast<uint32_t>(n);
            if (!emit(buffer_, n)) return false;
        }
        return !cancelled_;
    }
    uint8_t in[kChunkSize];
    bool readFailed = false;
    bool ok = Decompress(
        [&](uint8_t* out, size_t) -> size_t {
            if (remaining == 0 || cancelled_) return 0;
            size_t n = std::min<size_t>(remaining, kChunkSize);
            size_t padded = (n + 7) & ~size_t{7};
            if (!reader_.readData(in, padded)) {
                readFailed = true;
                return 0;
            }
            std::memcpy(out, in, n);
            remaining -= static_cast<uint32_t>(n);
            return n;
        },
        [&](const uint8_t* data, size_t length) { return emit(data, length); });
    secureZero(in, sizeof in);
    if (readFailed) failed_ = cancelled_ = true;
    return ok && !cancelled_;
}

DecryptionRun::EntryOutcome DecryptionRun::decryptEntry(size_t index) {
    if (reader_.isSplit()) caption_ = "Decrypting from " + reader_.currentPieceName();
    EntryHeader header;
    if (!reader_.readEntryHeader(index, header)) {
        pageReset_ = true;
        return EntryOutcome::Stop;
    }
    if (reader_.isSplit()) caption_ = "Decrypting from " + reader_.currentPieceName();
    const std::string& stored = header.longName.empty() ? header.shortName : header.longName;
    std::optional<std::string> safe = SafeEntryFileName(stored);
    bool textTarget = !request_.sink && request_.target != DecryptTarget::Disk;
    if (!safe && !request_.sink && !textTarget) {
        ui_.message(Box::Warning,
                    "Entry " + std::to_string(index + 1) +
                        " has no usable file name; it was not decrypted.",
                    Buttons::Ok);
        total_ -= std::min<uint64_t>(total_, header.plainSize);
        return EntryOutcome::Skipped;
    }
    name_ = safe ? *safe : std::string(kTextEntryName);
    if (header.compression > 1) {
        ui_.message(Box::Error, "Unknown compression method for " + name_, Buttons::Ok);
        total_ -= std::min<uint64_t>(total_, header.plainSize);
        return EntryOutcome::Skipped;
    }
    std::string path;
    // Whether the user agreed to replace a file of this name; without that, the output is
    // put in place only where nothing exists, even a file that appears while we decrypt.
    bool mayReplace = overwriteAll_;
    if (!request_.sink && request_.target == DecryptTarget::Disk) {
        path = JoinPath(result_.directory, name_);
        if (FileExists(path)) {
            if (reader_.request().source == DecryptSource::File &&
                SameFile(path, reader_.request().path)) {
                ui_.message(Box::Error,
                            "Cannot write " + path + ":\rit is the QEX file being read.",
                            Buttons::Ok);
                return EntryOutcome::Stop;
            }
            if (!overwriteAll_) {
                Reply reply = ui_.message(Box::Confirmation, name_ + " already exists.  Overwrite?",
                                          Buttons::YesNoCancelAll);
                if (reply == Reply::Cancel) {
                    cancelled_ = true;
                    return EntryOutcome::Stop;
                }
                if (reply == Reply::No) {
                    total_ -= std::min<uint64_t>(total_, header.plainSize);
                    return EntryOutcome::Skipped;
                }
                if (reply == Reply::All) overwriteAll_ = true;
                mayReplace = true;
            }
        }
    }
    if (!reader_.startData(header.storedSize)) {
        failed_ = true;
        return EntryOutcome::Stop;
    }
    doneEntry_ = 0;
    entrySize_ = header.plainSize;
    if (!tick()) return EntryOutcome::Stop;
    if (!path.empty() && !file_.open(path)) {
        ui_.message(Box::Error, "Error creating " + name_, Buttons::Ok);
        failed_ = true;
        pageReset_ = true;
        return EntryOutcome::Stop;
    }
    crc_ = kCrc32Start;
    bool ok = emitData(header);
    reader_.endSection();
    crc_ = ~crc_;
    if (!path.empty()) {
        if (ok) {
            file_.setModificationTime(static_cast<int64_t>(FromDosDateTime(header.dosDateTime)));
            CommitResult placed = mayReplace
                                      ? (file_.commit() ? CommitResult::Done : CommitResult::Failed)
                                      : file_.commitNew();
            if (placed == CommitResult::Exists) {
                // Someone else created the name meanwhile: the same question as for a file
                // that was there from the start.
                Reply reply = overwriteAll_ ? Reply::Yes
                                            : ui_.message(Box::Confirmation,
                                                          name_ + " already exists.  Overwrite?",
                                                          Buttons::YesNoCancelAll);
                if (reply == Reply::All) overwriteAll_ = true;
                if (reply == Reply::Cancel || reply == Reply::No) {
                    file_.discard();
                    if (reply == Reply::Cancel) {
                        cancelled_ = true;
                        return EntryOutcome::Stop;
                    }
                    return EntryOutcome::Skipped;
                }
                placed = file_.commit() ? CommitResult::Done : CommitResult::Failed;
            }
            if (placed != CommitResult::Done) {
                ui_.message(Box::Error, "Error creating " + name_, Buttons::Ok);
                failed_ = true;
                return EntryOutcome::Stop;
            }
            if (file_.separatedLinks()) ui_.message(Box::Warning, SeparatedLinksText(path));
        } else {
            file_.discard();
        }
    }
    if (!ok) return EntryOutcome::Stop;
    if (textTarget) {
        result_.textLines = lines_.finish();
        result_.outputName = name_;
        if (request_.deliverText && !request_.deliverText(result_.textLines, name_)) {
            ui_.message(Box::Error, "Error placing text onto clipboard.\rFile may be too large.",
                        Buttons::Ok);
            cancelled_ = true;
            return EntryOutcome::Stop;
        }
    }
    ++result_.decryptedCount;
    if (crc_ != header.crc) ui_.message(Box::Warning, "CRC-32 failure for " + name_, Buttons::Ok);
    return EntryOutcome::Done;
}

bool DecryptionRun::askVerification() {
    const std::optional<SignatureBlock>& signature = reader_.signature();
    if (!signature || !verifier_ || request_.selected.size() != entries_.size()) return true;
    std::string question = "Plaintext was signed with public key " +
                           KeyLabel(signature->sizeCode, signature->keyId) +
                           ".\rWould you like to verify the signature?";
    if (ui_.message(Box::Confirmation, question, Buttons::YesNo) != Reply::Yes) return true;
    std::optional<SignerIdentity> key = verifier_->pickKey(ui_);
    if (!key) return false;
    if (key->sizeCode != signature->sizeCode || key->keyId != signature->keyId) {
        ui_.message(Box::Error, "Selected key id does not match signer's key id.", Buttons::Ok);
        return false;
    }
    verifying_ = true;
    return true;
}

DecryptResult DecryptionRun::run() {
    bool textTarget = !request_.sink && request_.target != DecryptTarget::Disk;
    std::vector<size_t> selected;
    for (size_t index : request_.selected) {
        if (index < entries_.size()) selected.push_back(index);
    }
    std::sort(selected.begin(), selected.end());
    selected.erase(std::unique(selected.begin(), selected.end()), selected.end());
    if (textTarget && selected.size() > 1) {
        ui_.message(Box::Error,
                    "Only 1 file at a time can be decrypted\rinto the editor or clipboard.",
                    Buttons::Ok);
        return result_;
    }
    if (!reader_.verifyKey(unlocker_)) return result_;
    if (!askVerification()) return result_;
    if (!request_.sink && request_.target == DecryptTarget::Disk) {
        result_.directory = request_.directory;
        if (result_.directory.empty()) {
            std::optional<std::string> chosen =
                ui_.chooseDirectory("Select Destination Directory", request_.startDirectory);
            if (!chosen) return result_;
            result_.directory = *chosen;
        }
    }
    for (size_t index : selected) total_ += entries_[index].header.plainSize;
    caption_ = "Decrypting from " + reader_.sourceName();
    name_.clear();
    if (!reader_.reopen()) return result_;
    tick();
    if (verifying_) verifier_->begin();
    bool stopped = false;
    for (size_t index : selected) {
        EntryOutcome outcome = decryptEntry(index);
        if (outcome == EntryOutcome::Stop) {
            stopped = true;
            break;
        }
    }
    reader_.closeSource();
    ui_.pause(250);
    ui_.progressEnd();
    if (stopped && !cancelled_) return result_;  // failure already reported
    if (!textTarget) {
        ui_.message(Box::Information,
                    std::to_string(result_.decryptedCount) + " file" +
                        (result_.decryptedCount == 1 ? "" : "s") + " decrypted.",
                    Buttons::Ok);
    } else if (!cancelled_) {
        ui_.message(
            Box::Information,
            name_ + (request_.target == DecryptTarget::Editor ? " decrypted into editor."
                                                              : " decrypted onto clipboard."),
            Buttons::Ok);
    }
    if (verifying_ && !cancelled_) {
        if (result_.decryptedCount != entries_.size()) {
            ui_.message(Box::Information,
                        "Signature verification was not performed\rbecause not all of the files "
                        "were decrypted.",
                        Buttons::Ok);
        } else {
            verifier_->verify(*reader_.signature(), ui_);
        }
    }
    result_.outcome = cancelled_ ? DecryptOutcome::Cancelled : DecryptOutcome::Completed;
    result_.completed = !cancelled_;
    return result_;
}

}  // namespace

std::string FormatListLine(const EntryHeader& header) {
    std::string name = header.longName;
    if (name.empty()) {
        name = header.shortName;
        for (char& c : name) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    for (char& c : name) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    }
    if (name.size() < 20) name.append(20 - name.size(), ' ');
    int64_t plain = header.plainSize;
    int64_t ratio =
        plain == 0 ? 0 : (plain - static_cast<int64_t>(header.storedSize)) * 100 / plain;
    char size[16];
    std::snprintf(size, sizeof size, "%8lld", static_cast<long long>(plain));
    char crc[16];
    std::snprintf(crc, sizeof crc, "%08X", static_cast<unsigned>(header.crc));
    std::string line = name + size + " " + (ratio < 10 ? " " : "") + std::to_string(ratio) + "% " +
                       FormatListDateTime(header.dosDateTime) + " " + crc;
    return line;
}

DecryptEngine::DecryptEngine(Interaction& ui) : ui_(ui) {}
DecryptEngine::~DecryptEngine() = default;

bool DecryptEngine::Open(const OpenRequest& request) {
    Close();
    completed_ = false;
    auto reader = std::make_unique<ContainerReader>(ui_);
    if (!reader->open(request)) return false;
    if (reader->headersEncrypted()) {
        Reply reply =
            ui_.message(Box::Information,
                        reader->sourceName() + " headers are encrypted, select OK to decrypt.",
                        Buttons::OkCancel);
        if (reply != Reply::Ok || !reader->verifyKey(unlocker_)) return false;
    }
    if (!reader->listEntries(entries_)) {
        entries_.clear();
        return false;
    }
    reader_ = std::move(reader);
    completed_ = true;
    return true;
}

DecryptResult DecryptEngine::Decrypt(const DecryptRequest& request) {
    completed_ = false;
    if (!reader_) return DecryptResult{};
    DecryptionRun run(*reader_, entries_, request, ui_, unlocker_, verifier_);
    DecryptResult result = run.run();
    completed_ = result.completed;
    if (run.pageReset()) Close();
    return result;
}

void DecryptEngine::Close() {
    reader_.reset();
    entries_.clear();
}

bool DecryptEngine::isOpen() const {
    return reader_ != nullptr;
}
bool DecryptEngine::keyVerified() const {
    return reader_ && reader_->keyVerified();
}
const std::vector<ListedEntry>& DecryptEngine::entries() const {
    return entries_;
}
ContainerInfo DecryptEngine::info() const {
    return reader_ ? reader_->info() : ContainerInfo{};
}
const ContainerType& DecryptEngine::type() const {
    static const ContainerType kNone{};
    return reader_ ? reader_->type() : kNone;
}
std::optional<SignatureBlock> DecryptEngine::signature() const {
    return reader_ ? reader_->signature() : std::nullopt;
}

}  // namespace sarvel
