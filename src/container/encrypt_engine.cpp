#include "container/encrypt_engine.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <ctime>
#include <optional>

#include "container/container_format.h"
#include "container/dos_time.h"
#include "container/encrypt_after_run.h"
#include "container/encrypt_output.h"
#include "container/entry_writer.h"
#include "container/plaintext_reader.h"
#include "container/run_messages.h"
#include "container/sfx_builder.h"
#include "crypto/stream_cipher.h"
#include "platform/file_paths.h"

namespace sarvel {

namespace {

bool isFileTarget(EncryptTarget target) {
    return target == EncryptTarget::BinaryFile || target == EncryptTarget::AsciiFile ||
           target == EncryptTarget::SelfExtract;
}

bool isTextSource(EncryptSource source) {
    return source != EncryptSource::FileList;
}

std::string plural(uint64_t count, const char* word) {
    return std::to_string(count) + " " + word + (count == 1 ? "" : "s");
}

// Writes key blocks as the public-key run produces them.
class KeyBlockWriter : public KeyBlockSink {
  public:
    KeyBlockWriter(ContainerOutput& out, Algorithm algorithm, Interaction& ui)
        : out_(out), algorithm_(algorithm), ui_(ui) {}
    bool writeKeyBlock(const KeyBlock& block) override {
        if (failed()) return false;
        std::vector<uint8_t> bytes = EncodeKeyBlock(block, algorithm_);
        if (!out_.write(bytes.data(), bytes.size())) {
            error_ = errno != 0 ? errno : EIO;
            ShowWriteError(ui_);
            return false;
        }
        ++written_;
        return true;
    }
    size_t written() const { return written_; }
    bool failed() const { return error_ != 0; }
    int error() const { return error_; }

  private:
    ContainerOutput& out_;
    Algorithm algorithm_;
    Interaction& ui_;
    int error_ = 0;  // the errno of a failed write
    size_t written_ = 0;
};

// One encryption: the checks, the key set-up, then the container through its output, entry by
// entry, and the steps after it.
class EncryptionRun {
  public:
    EncryptionRun(const EncryptRequest& request, Interaction& ui, GeneralRandom& random)
        : request_(request), ui_(ui), random_(random) {}
    EncryptionRun(const EncryptionRun&) = delete;
    EncryptionRun& operator=(const EncryptionRun&) = delete;

    EncryptResult run();

  private:
    bool checkSizes();
    bool checkOutputIsNoInput();
    bool prepareKey();
    bool writeKeyBlocks(EncryptOutput& output);
    bool writeEntries(EncryptOutput& output);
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
    StreamCipher cipher_;
    std::array<uint8_t, kPasswordHeaderSize> passwordHeader_{};
    std::array<uint8_t, kPublicKeyHeaderSize> publicHeader_{};
    SessionKey sessionKey_;
    RunState state_;
    uint64_t totalSize_ = 0;
};

std::vector<EntrySource> EncryptionRun::entrySources() const {
    std::vector<EntrySource> out;
    if (isTextSource(request_.source)) {
        EntrySource text;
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
    uint64_t containerSize = 5 + kPasswordHeaderSize + kSignatureBlockSize;
    if (request_.source == EncryptSource::FileList) {
        for (const auto& path : request_.files) {
            std::optional<FileFacts> facts = StatFile(path);
            if (!facts) {
                state_.fail(RunEnd::SourceError, path, errno);
                ui_.message(Box::Error, "Error opening " + path, Buttons::Ok);
                return false;
            }
            if (facts->size > kMaxPlaintextSize) {
                state_.fail(RunEnd::TooLarge, path);
                ui_.message(Box::Error, FileTooLargeText(path));
                return false;
            }
            totalSize_ += facts->size;
            containerSize += 2 * kIvSize + 2 + kMaxEntryHeaderLength +
                             PaddedDataLength(static_cast<uint32_t>(facts->size));
        }
    } else {
        totalSize_ = TextPlaintextSize(request_.textLines);
        if (totalSize_ > kMaxPlaintextSize) {
            state_.fail(RunEnd::TooLarge, displayName_);
            ui_.message(Box::Error,
                        "The text is 4 GB or larger.\rA QEX file cannot hold text of that size.",
                        Buttons::Ok);
            return false;
        }
    }
    if (request_.target == EncryptTarget::SelfExtract) {
        std::optional<FileFacts> stub = StatFile(
            request_.stubPath.empty() ? DefaultStubPath(request_.algorithm) : request_.stubPath);
        if (stub) containerSize += stub->size;
    }
    bool binary = request_.target == EncryptTarget::BinaryFile ||
                  request_.target == EncryptTarget::SelfExtract;
    if (binary && request_.source == EncryptSource::FileList && containerSize > kMaxPlaintextSize) {
        state_.fail(RunEnd::TooLarge, request_.outputPath);
        ShowContainerTooLarge(ui_);
        return false;
    }
    return true;
}

bool EncryptionRun::checkOutputIsNoInput() {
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
        if (keys.recipientCount() == 0 || keys.recipientCount() > kMaxRecipients ||
            keys.trusteeCount() > kMaxTrustees || keys.trusteeThreshold() > keys.trusteeCount()) {
            ui_.message(Box::Error, "The recipient or trustee list does not fit a QEX file.",
                        Buttons::Ok);
            return false;
        }
        keys.drawSessionKey(request_.algorithm, sessionKey_);
        PublicKeyHeader header;
        header.fileCount =
            static_cast<uint16_t>(isTextSource(request_.source) ? 1 : request_.files.size());
        header.headersEncrypted = request_.encryptHeaders;
        drawRandom(header.checkIv.data(), kIvSize);
        cipher_.SetSessionKey(request_.algorithm, sessionKey_.data());
        header.checkValue = cipher_.KeyCheck(header.checkIv.data());
        header.recipientCount = keys.recipientCount();
        header.trusteeCount = keys.trusteeCount();
        header.trusteeThreshold = keys.trusteeThreshold();
        header.isSigned = request_.signer != nullptr;
        publicHeader_ = EncodePublicKeyHeader(header);
        return true;
    }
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
    password->password.clear();
    cipher_.SetPasswordKey(request_.algorithm, digest);
    secureZero(digest.data(), digest.size());
    header.checkValue = cipher_.KeyCheck(header.checkIv.data());
    header.isSigned = request_.signer != nullptr;
    passwordHeader_ = EncodePasswordHeader(header);
    return true;
}

// The key blocks of a public-key run, which come from the key subsystem. When it does not
// deliver them all, the run ends here with its own notice.
bool EncryptionRun::writeKeyBlocks(EncryptOutput& output) {
    KeyBlockWriter sink(output.stream(), request_.algorithm, ui_);
    bool ok = request_.publicKey->writeKeyBlocks(request_.algorithm, sessionKey_, sink, ui_);
    size_t expected = static_cast<size_t>(request_.publicKey->recipientCount()) +
                      request_.publicKey->trusteeCount();
    if (ok && sink.written() == expected) return true;
    if (sink.failed()) state_.fail(RunEnd::WriteError, output.name(), sink.error());
    state_.stop(RunEnd::Cancelled);
    ui_.progressEnd();
    output.finish(false);
    ui_.message(Box::Information, "Encryption cancelled.", Buttons::Ok);
    return false;
}

// The signature block's place (zeros until the signer is done), then the entries.
bool EncryptionRun::writeEntries(EncryptOutput& output) {
    ContainerOutput& out = output.stream();
    if (!out.closeLine()) return output.failed();
    EntryWriter entries(request_, output, cipher_, random_, ui_, state_,
                        "Encrypting to " + displayName_, totalSize_);
    entries.progressTick(0, 0);
    OutputMark signatureMark;
    if (request_.signer) {
        signatureMark = out.mark();
        uint8_t zeros[kSignatureBlockSize] = {};
        if (!output.write(zeros, sizeof zeros) || !out.closeLine()) return output.failed();
        request_.signer->begin();
    }
    for (const EntrySource& source : entrySources()) {
        if (!state_.running() || !entries.write(source)) break;
    }
    ui_.pause(250);
    ui_.progressEnd();
    if (!state_.running()) return false;
    if (request_.signer) {
        std::optional<SignatureBlock> block = request_.signer->finish(ui_);
        if (block) {
            auto bytes = EncodeSignatureBlock(*block);
            if (!out.rewrite(signatureMark, bytes.data(), bytes.size())) return output.failed();
        }
    }
    if (!out.finish()) return output.failed();
    return true;
}

EncryptResult EncryptionRun::run() {
    EncryptResult result;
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
    EncryptOutput output(request_, displayName_, ui_, state_);
    if (!checkSizes() || !checkOutputIsNoInput() || !prepareKey() ||
        !output.open(random_, typeCode())) {
        result.status = state_.status();
        if (result.status.done()) result.status.end = RunEnd::Stopped;
        return result;
    }
    const bool started = request_.publicKey
                             ? output.write(publicHeader_.data(), publicHeader_.size())
                             : output.write(passwordHeader_.data(), passwordHeader_.size());
    if (!started) {
        output.finish(false);
        ui_.message(Box::Information, "Encryption cancelled", Buttons::Ok);
        result.status = state_.status();
        return result;
    }
    if (request_.publicKey && !writeKeyBlocks(output)) {
        result.status = state_.status();
        return result;
    }
    bool ok = writeEntries(output);
    if (!ok) state_.stop(RunEnd::Cancelled);
    result.armourDataLines = output.armourDataLines();
    output.finish(ok);
    if (!state_.running()) {
        result.status = state_.status();
        if (result.status.end != RunEnd::SourceError && result.status.end != RunEnd::TooLarge) {
            ui_.message(Box::Information, "Encryption cancelled", Buttons::Ok);
        }
        return result;
    }
    result.armourLines = output.takeLines();
    RunAfterEncryption(request_, displayName_, result, ui_, random_, state_);
    result.status = state_.status();
    return result;
}

}  // namespace

bool CheckEncryptRequest(const EncryptRequest& request, Interaction& ui) {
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
    return what + " encrypted to " + displayName + " with the " + AlgorithmName(request.algorithm) +
           " algorithm.";
}

EncryptResult RunEncryption(const EncryptRequest& request, Interaction& ui, GeneralRandom& random) {
    EncryptionRun run(request, ui, random);
    return run.run();
}

}  // namespace sarvel
