#include "container/decrypt_engine.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

#include "container/container_reader.h"
#include "container/dos_time.h"
#include "container/entry_name.h"
#include "container/lzss.h"
#include "container/run_messages.h"
#include "container/write_behind.h"
#include "crypto/crc32.h"
#include "platform/atomic_file.h"
#include "platform/file_paths.h"
#include "platform/percent.h"

namespace sarvel {

namespace {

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
    // Stopped: the entry's failure is reported and the run ends there, without the result
    // message. Interrupted: the run ends there (a cancel, a failed read or write in the data)
    // and the result message tells how far it got.
    enum class EntryOutcome { Done, Skipped, Stopped, Interrupted };
    bool askVerification(size_t chosen);
    // The container for a failure report: its path, or the editor / clipboard name.
    const std::string& sourcePath() const {
        return reader_.request().source == DecryptSource::File ? reader_.request().path
                                                               : reader_.sourceName();
    }
    EntryOutcome decryptEntry(size_t index);
    std::optional<EntryOutcome> chooseOutput(size_t index, const EntryHeader& header,
                                             std::string& path);
    EntryOutcome writeData(const EntryHeader& header, const std::string& path);
    EntryOutcome deliver(const EntryHeader& header);
    // Plaintext goes to files in the destination folder (not to a sink, the editor or the
    // clipboard).
    bool toDisk() const { return !request_.sink && request_.target == DecryptTarget::Disk; }
    bool emitData(const EntryHeader& header);
    bool emitDataToFile(const EntryHeader& header);
    bool emit(const uint8_t* data, size_t length);
    bool writeFailed(int error);
    bool tick();

    ContainerReader& reader_;
    const std::vector<ListedEntry>& entries_;
    const DecryptRequest& request_;
    Interaction& ui_;
    SessionKeyUnlocker* unlocker_;
    SignatureVerifier* verifier_;

    DecryptResult result_;
    bool verifying_ = false;
    // A signed container of which only some entries were chosen: the run says afterwards why
    // its signature was not checked.
    bool unverifiable_ = false;
    bool overwriteAll_ = false;
    // Whether the user agreed to replace a file of the entry's name; without that, the output
    // is put in place only where nothing exists, even a file that appears while we decrypt.
    bool mayReplace_ = false;
    RunState state_;
    bool pageReset_ = false;
    uint64_t total_ = 0;
    uint64_t doneAll_ = 0;
    uint64_t doneEntry_ = 0;
    uint64_t entrySize_ = 0;
    std::string caption_;
    std::string name_;
    std::string outputPath_;  // the file being written, for a failure report
    uint32_t crc_ = kCrc32Start;
    AtomicFile file_;
    WriteBehind* behind_ = nullptr;  // the entry's file is written through it while it is set
    LineCollector lines_;
    uint8_t buffer_[kChunkSize] = {};
};

bool DecryptionRun::tick() {
    return state_.showProgress(ui_, GaugeProgress(caption_, name_, Percent(doneEntry_, entrySize_),
                                                  Percent(doneAll_, total_)));
}

bool DecryptionRun::emit(const uint8_t* data, size_t length) {
    if (length == 0) return state_.running();
    if (!behind_) crc_ = Crc32Update(crc_, data, length);  // else the writing thread keeps it
    if (verifying_) verifier_->update(data, length);
    const bool toFile = !request_.sink && request_.target == DecryptTarget::Disk;
    if (behind_) {
        if (!behind_->write(data, length)) return writeFailed(behind_->error());
    } else if (request_.sink || toFile) {
        if (!(toFile ? file_.write(data, length) : request_.sink(data, length)))
            return writeFailed(errno != 0 ? errno : EIO);
    } else {
        lines_.add(data, length);
    }
    doneEntry_ += length;
    doneAll_ += length;
    return tick();
}

bool DecryptionRun::writeFailed(int error) {
    state_.fail(RunEnd::WriteError, outputPath_, error);
    ShowWriteError(ui_);
    return false;
}

// A large entry's file is written behind the deciphering, on a thread of its own. When the
// data came through (or did not expand), what was queued reaches the file before the entry
// ends; a run that stopped (cancel, a failed read or write) drops it with the file.
bool DecryptionRun::emitDataToFile(const EntryHeader& header) {
    if (header.plainSize < kOverlapFrom) return emitData(header);
    // The writing thread also keeps the CRC, off the deciphering's path; it is complete once
    // everything queued was written.
    std::optional<WriteBehind> behind;
    behind.emplace([this](const uint8_t* data, size_t length) {
        crc_ = Crc32Update(crc_, data, length);
        return file_.write(data, length);
    });
    behind_ = &*behind;
    bool ok = emitData(header);
    behind_ = nullptr;
    if (state_.running() && !behind->complete()) ok = writeFailed(behind->error());
    return ok;
}

// The data stream of one entry: deciphered in 8192-byte steps, expanded when compressed.
bool DecryptionRun::emitData(const EntryHeader& header) {
    uint32_t remaining = header.storedSize;
    if (header.compression == 0) {
        while (remaining > 0 && state_.running()) {
            size_t n = std::min<size_t>(remaining, kChunkSize);
            size_t padded = (n + 7) & ~size_t{7};
            if (!reader_.readData(buffer_, padded)) {
                state_.fail(RunEnd::SourceError, sourcePath(), errno);
                return false;
            }
            remaining -= static_cast<uint32_t>(n);
            if (!emit(buffer_, n)) return false;
        }
        return state_.running();
    }
    uint8_t in[kChunkSize];
    bool ok = Decompress(
        [&](uint8_t* out, size_t) -> size_t {
            if (remaining == 0 || !state_.running()) return 0;
            size_t n = std::min<size_t>(remaining, kChunkSize);
            size_t padded = (n + 7) & ~size_t{7};
            if (!reader_.readData(in, padded)) {
                state_.fail(RunEnd::SourceError, sourcePath(), errno);
                return 0;
            }
            std::memcpy(out, in, n);
            remaining -= static_cast<uint32_t>(n);
            return n;
        },
        [&](const uint8_t* data, size_t length) { return emit(data, length); });
    secureZero(in, sizeof in);
    return ok && state_.running();
}

DecryptionRun::EntryOutcome DecryptionRun::decryptEntry(size_t index) {
    if (reader_.isSplit()) caption_ = "Decrypting from " + reader_.currentPieceName();
    EntryHeader header;
    if (!reader_.readEntryHeader(index, header)) {
        state_.fail(RunEnd::SourceError, sourcePath());
        pageReset_ = true;
        return EntryOutcome::Stopped;
    }
    if (reader_.isSplit()) caption_ = "Decrypting from " + reader_.currentPieceName();
    std::string path;
    if (std::optional<EntryOutcome> passed = chooseOutput(index, header, path)) {
        if (*passed == EntryOutcome::Skipped)
            total_ -= std::min<uint64_t>(total_, header.plainSize);
        return *passed;
    }
    if (EntryOutcome written = writeData(header, path); written != EntryOutcome::Done) {
        return written;
    }
    return deliver(header);
}

// The entry's name and, on disk, its path and the overwrite question. Returns how the entry
// ends when it goes no further (Skipped: passed over; the run goes on).
std::optional<DecryptionRun::EntryOutcome> DecryptionRun::chooseOutput(size_t index,
                                                                       const EntryHeader& header,
                                                                       std::string& path) {
    const std::string& stored = header.longName.empty() ? header.shortName : header.longName;
    std::optional<std::string> safe = SafeEntryFileName(stored);
    if (!safe && toDisk()) {
        ui_.message(Box::Warning,
                    "Entry " + std::to_string(index + 1) +
                        " has no usable file name; it was not decrypted.",
                    Buttons::Ok);
        ++result_.unusableEntries;
        return EntryOutcome::Skipped;
    }
    name_ = safe ? *safe : std::string(kTextEntryName);
    mayReplace_ = overwriteAll_;
    if (header.compression > 1) {
        ui_.message(Box::Error, "Unknown compression method for " + name_, Buttons::Ok);
        ++result_.unusableEntries;
        return EntryOutcome::Skipped;
    }
    if (!toDisk()) return std::nullopt;
    path = JoinPath(result_.directory, name_);
    if (!FileExists(path)) return std::nullopt;
    if (reader_.request().source == DecryptSource::File && SameFile(path, reader_.request().path)) {
        ui_.message(Box::Error, "Cannot write " + path + ":\rit is the QEX file being read.",
                    Buttons::Ok);
        state_.stop(RunEnd::Stopped);
        return EntryOutcome::Stopped;
    }
    if (overwriteAll_) return std::nullopt;
    Reply reply = ui_.message(Topic::Overwrite, Box::Confirmation,
                              name_ + " already exists.  Overwrite?", Buttons::YesNoCancelAll);
    if (reply == Reply::Cancel) {
        state_.stop(RunEnd::Cancelled);
        return EntryOutcome::Interrupted;
    }
    if (reply == Reply::No) return EntryOutcome::Skipped;
    if (reply == Reply::All) overwriteAll_ = true;
    mayReplace_ = true;
    return std::nullopt;
}

// The data stream into the file at path (put in place only when complete), the sink or the
// text lines. Done when all of it came through.
DecryptionRun::EntryOutcome DecryptionRun::writeData(const EntryHeader& header,
                                                     const std::string& path) {
    if (!reader_.startData(header.storedSize)) {
        state_.fail(RunEnd::SourceError, sourcePath());
        return EntryOutcome::Stopped;
    }
    doneEntry_ = 0;
    entrySize_ = header.plainSize;
    if (!tick()) return EntryOutcome::Interrupted;
    outputPath_ = path;
    if (!path.empty() && !file_.open(path)) {
        state_.fail(RunEnd::WriteError, path, errno);
        ui_.message(Box::Error, "Error creating " + name_, Buttons::Ok);
        pageReset_ = true;
        return EntryOutcome::Stopped;
    }
    crc_ = kCrc32Start;
    bool ok = path.empty() ? emitData(header) : emitDataToFile(header);
    reader_.endSection();
    crc_ = ~crc_;
    if (!path.empty()) {
        if (!ok) {
            file_.discard();
        } else {
            file_.setModificationTime(static_cast<int64_t>(FromDosDateTime(header.dosDateTime)));
            CommitResult placed = mayReplace_
                                      ? (file_.commit() ? CommitResult::Done : CommitResult::Failed)
                                      : file_.commitNew();
            if (placed == CommitResult::Exists) {
                // Someone else created the name meanwhile: the same question as for a file
                // that was there from the start.
                Reply reply = overwriteAll_ ? Reply::Yes
                                            : ui_.message(Topic::Overwrite, Box::Confirmation,
                                                          name_ + " already exists.  Overwrite?",
                                                          Buttons::YesNoCancelAll);
                if (reply == Reply::All) overwriteAll_ = true;
                if (reply == Reply::Cancel || reply == Reply::No) {
                    file_.discard();
                    if (reply == Reply::No) return EntryOutcome::Skipped;
                    state_.stop(RunEnd::Cancelled);
                    return EntryOutcome::Interrupted;
                }
                placed = file_.commit() ? CommitResult::Done : CommitResult::Failed;
            }
            if (placed != CommitResult::Done) {
                state_.fail(RunEnd::WriteError, path, errno);
                ui_.message(Box::Error, "Error creating " + name_, Buttons::Ok);
                return EntryOutcome::Stopped;
            }
            if (file_.separatedLinks()) TellSeparatedLinks(ui_, path);
        }
    }
    if (ok) return EntryOutcome::Done;
    // Data that does not expand ends the entry without a word of its own.
    if (!state_.running()) return EntryOutcome::Interrupted;
    state_.fail(RunEnd::SourceError, sourcePath());
    return EntryOutcome::Stopped;
}

// A text entry goes to the editor or the clipboard; then the entry counts and its CRC is told.
DecryptionRun::EntryOutcome DecryptionRun::deliver(const EntryHeader& header) {
    if (!request_.sink && request_.target != DecryptTarget::Disk) {
        result_.textLines = lines_.finish();
        result_.outputName = name_;
        if (request_.deliverText && !request_.deliverText(result_.textLines, name_)) {
            ui_.message(Box::Error, "Error placing text onto clipboard.\rFile may be too large.",
                        Buttons::Ok);
            state_.fail(RunEnd::WriteError, name_);
            return EntryOutcome::Interrupted;
        }
    }
    ++result_.decryptedCount;
    if (crc_ != header.crc) {
        ++result_.crcFailures;
        ui_.message(Box::Warning, "CRC-32 failure for " + name_, Buttons::Ok);
    }
    return EntryOutcome::Done;
}

bool DecryptionRun::askVerification(size_t chosen) {
    const std::optional<SignatureBlock>& signature = reader_.signature();
    if (!signature || !verifier_) return true;
    if (chosen != entries_.size()) {
        unverifiable_ = true;
        return true;
    }
    std::string question = "Plaintext was signed with public key " +
                           KeyLabel(signature->sizeCode, signature->keyId) +
                           ".\rWould you like to verify the signature?";
    if (ui_.message(Topic::VerifySignature, Box::Confirmation, question, Buttons::YesNo) !=
        Reply::Yes)
        return true;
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
    if (!askVerification(selected.size())) return result_;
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
    if (!reader_.reopen()) {
        result_.status = RunStatus::Failure(RunEnd::SourceError, sourcePath());
        return result_;
    }
    tick();
    if (verifying_) verifier_->begin();
    EntryOutcome outcome = EntryOutcome::Done;
    for (size_t index : selected) {
        outcome = decryptEntry(index);
        if (outcome == EntryOutcome::Stopped || outcome == EntryOutcome::Interrupted) break;
    }
    reader_.closeSource();
    ui_.pause(250);
    ui_.progressEnd();
    result_.status = state_.status();
    if (outcome == EntryOutcome::Stopped) return result_;  // failure already reported
    if (!textTarget) {
        ui_.message(Topic::Result, Box::Information,
                    std::to_string(result_.decryptedCount) + " file" +
                        (result_.decryptedCount == 1 ? "" : "s") + " decrypted.",
                    Buttons::Ok);
    } else if (state_.running()) {
        ui_.message(
            Topic::Result, Box::Information,
            name_ + (request_.target == DecryptTarget::Editor ? " decrypted into editor."
                                                              : " decrypted onto clipboard."),
            Buttons::Ok);
    }
    if ((verifying_ || unverifiable_) && state_.running()) {
        if (unverifiable_ || result_.decryptedCount != entries_.size()) {
            ui_.message(Box::Information,
                        "Signature verification was not performed\rbecause not all of the files "
                        "were decrypted.",
                        Buttons::Ok);
        } else {
            verifier_->verify(*reader_.signature(), ui_);
        }
    }
    return result_;
}

}  // namespace

DecryptEngine::DecryptEngine(Interaction& ui) : ui_(ui) {}
DecryptEngine::~DecryptEngine() = default;

bool DecryptEngine::Open(const OpenRequest& request) {
    Close();
    completed_ = false;
    auto reader = std::make_unique<ContainerReader>(ui_);
    if (!reader->open(request)) return false;
    if (reader->headersEncrypted()) {
        Reply reply =
            ui_.message(Topic::HeadersEncrypted, Box::Information,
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
    completed_ = result.status.done();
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
