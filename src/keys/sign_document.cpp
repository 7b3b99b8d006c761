/*
 * Signs a file or text lines from the editor or clipboard, and verifies such signatures.
 * SignDocument checks the key password to obtain x, then SignFile or SignText draws a nonce,
 * hashes the bytes with SHA-1 through Hasher under a progress window, signs the digest, and either
 * writes a signature file or returns clear-signed text. VerifyDocument finds the signature in a
 * file or text and takes the signed bytes from the clear-signed lines or from a separate file the
 * user picks. It requires the header's signer label to equal the key's, then hashes and verifies.
 * Signed text is hashed with CR LF after each line.
 */
#include "keys/sign_document.h"

#include <unistd.h>

#include <cstdio>
#include <memory>

#include "crypto/sha1.h"
#include "keys/key_math.h"
#include "keys/signature.h"
#include "keys/signature_text.h"
#include "platform/atomic_file.h"
#include "platform/file_paths.h"
#include "platform/input_file.h"

namespace sarvel {
namespace {

constexpr size_t kPiece = 8192;
// Caps the text read for verifying at 16 << 20 = 16,777,216 bytes.
constexpr size_t kMaxTextFile = 16u << 20;

struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<FILE, FileCloser>;

// Opens a regular file for reading without ever blocking on a FIFO or device.
File OpenRegular(const std::string& path) {
    int fd = -1;
    if (OpenRegularInput(path, fd) != InputOpen::Opened) return nullptr;
    File file(::fdopen(fd, "rb"));
    // If fdopen fails, no FILE owns the descriptor yet, so it is closed here so that it does not
    // leak.
    if (!file) ::close(fd);
    return file;
}

// Lines end at LF; a CR before it goes too. A last line without LF still counts.
std::vector<std::string> SplitTextLines(std::string_view text) {
    std::vector<std::string> lines;
    // Example: "a\r\nb" gives "a" and "b"; "a\n" gives only "a", since the loop stops once the
    // text is used up; "\n\n" gives two empty lines.
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.emplace_back(line);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    }
    return lines;
}

// Feeds the signed bytes through SHA-1 in pieces of at most 8192 bytes with the hashing
// window; false when the user cancelled.
class Hasher {
  public:
    Hasher(Interaction& ui, const std::string& sourceName, uint64_t total)
        : ui_(ui), total_(total) {
        state_.window = ProgressWindow::Gauge;
        state_.caption = "Secure Hash Algorithm";
        state_.line = sourceName;
        Sha1Init(context_);
    }

    bool add(const uint8_t* data, size_t length) {
        while (length > 0) {
            // take never fills the buffer past kPiece, so a 20000-byte add flushes at 8192 and at
            // 16384 bytes and leaves 3616 bytes waiting for finish.
            const size_t take = std::min(length, kPiece - fill_);
            std::copy_n(data, take, buffer_ + fill_);
            fill_ += take;
            data += take;
            length -= take;
            if (fill_ == kPiece && !flush()) return false;
        }
        return true;
    }

    // Hashes what is left; the digest area, or nothing when cancelled.
    std::optional<Sha1Digest> finish() {
        if (fill_ > 0 && !flush()) return std::nullopt;
        ui_.progressEnd();
        ui_.pause(500);
        Sha1Final(context_);
        return context_.digest;
    }

    bool cancelled() const { return cancelled_; }

  private:
    bool flush() {
        Sha1Update(context_, buffer_, fill_);
        done_ += fill_;
        fill_ = 0;
        // The percent is done over total. With a total of 20000, the first flush shows
        // 8192*100/20000 = 40 and the flush in finish shows 100; a zero total shows 100.
        const int percent = total_ == 0 ? 100 : static_cast<int>(done_ * 100 / total_);
        state_.current = state_.overall = percent;
        // A false from progress means the user cancelled; the window is closed here and every
        // caller then returns nothing.
        if (!ui_.progress(state_)) {
            cancelled_ = true;
            ui_.progressEnd();
            return false;
        }
        return true;
    }

    Interaction& ui_;
    Progress state_;
    Sha1Context context_;
    uint8_t buffer_[kPiece] = {};
    size_t fill_ = 0;
    uint64_t done_ = 0;
    uint64_t total_;
    bool cancelled_ = false;
};

uint64_t TextBytes(const std::vector<std::string>& lines, size_t first, size_t end) {
    uint64_t total = 0;
    // Each line counts two extra bytes for the CR LF that HashText appends, so the lines "ab" and
    // "" total 4 + 2 = 6, which matches what is hashed.
    for (size_t i = first; i < end; ++i) total += lines[i].size() + 2;
    return total;
}

std::optional<Sha1Digest> HashText(const std::vector<std::string>& lines, size_t first, size_t end,
                                   const std::string& sourceName, Interaction& ui) {
    Hasher hasher(ui, sourceName, TextBytes(lines, first, end));
    static const uint8_t kCrLf[2] = {'\r', '\n'};
    for (size_t i = first; i < end; ++i) {
        // Every line, the last one included, is followed by CR LF, whatever line ending the source
        // had.
        if (!hasher.add(reinterpret_cast<const uint8_t*>(lines[i].data()), lines[i].size()) ||
            !hasher.add(kCrLf, 2))
            return std::nullopt;
    }
    return hasher.finish();
}

std::optional<Sha1Digest> HashFile(FILE* file, uint64_t size, const std::string& sourceName,
                                   Interaction& ui) {
    Hasher hasher(ui, sourceName, size);
    uint8_t buffer[kPiece];
    size_t got;
    // Reads until fread returns 0; a read error then yields nothing rather than a digest of
    // partial data.
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        if (!hasher.add(buffer, got)) return std::nullopt;
    }
    if (std::ferror(file)) return std::nullopt;
    return hasher.finish();
}

std::optional<uint64_t> FileSize(FILE* file) {
    if (std::fseek(file, 0, SEEK_END) != 0) return std::nullopt;
    const long size = std::ftell(file);
    // The position is rewound to the start after measuring, because HashFile reads from the
    // current position.
    if (size < 0 || std::fseek(file, 0, SEEK_SET) != 0) return std::nullopt;
    return static_cast<uint64_t>(size);
}

bool WriteSignatureFile(const std::string& path, const std::vector<std::string>& lines,
                        bool replace, Interaction& ui) {
    AtomicFile out;
    if (!out.open(path, LinkPolicy::Follow)) return false;
    for (const std::string& line : lines) {
        if (!out.write(line.data(), line.size()) || !out.write("\r\n", 2)) return false;
    }
    // With replace set, a successful commit is enough; otherwise only a commitNew result of Done
    // counts as success.
    if (!(replace ? out.commit() : out.commitNew() == CommitResult::Done)) return false;
    if (out.separatedLinks()) TellSeparatedLinks(ui, path);
    return true;
}

std::optional<SignatureValues> Sign(const KeyRecord& key, SecretNumber& x, const SecretNumber& k,
                                    const Sha1Digest& digest, const std::string& sourceName,
                                    Interaction& ui) {
    const ShownAs shown{&ui, "Signing source document", sourceName, 0, 100};
    auto values = SignDigest(digest, k, x, key, shown);
    // progressEnd closes the signing window whether or not SignDigest produced values.
    ui.progressEnd();
    return values;
}

SignResult SignFile(const KeyRecord& key, const SignRequest& request, SecretNumber& x,
                    RandomBytes& random, Interaction& ui) {
    SignResult result;
    const std::string name = FileNameOf(request.documentPath);
    File file = OpenRegular(request.documentPath);
    auto size = file ? FileSize(file.get()) : std::nullopt;
    if (!size) {
        ui.message(Box::Error, "Error opening " + request.documentPath);
        return result;
    }
    // A zero-byte file is refused before a nonce is drawn or anything is hashed.
    if (*size == 0) {
        ui.message(Box::Error, "Cannot sign 0-byte file: " + name);
        return result;
    }
    SecretNumber k;
    // The nonce k is drawn before hashing and used for this one signature.
    DrawNonce(random, k);
    auto digest = HashFile(file.get(), *size, name, ui);
    if (!digest) return result;
    // The document is closed once it is hashed, so it is not held open while the signature is
    // computed and written.
    file.reset();
    auto values = Sign(key, x, k, *digest, name, ui);
    if (!values) return result;
    if (!WriteSignatureFile(request.signaturePath, SignatureArmourLines(KeyLabel(key), *values),
                            request.replaceSignature, ui)) {
        ui.message(Box::Error, "Error creating " + FileNameOf(request.signaturePath));
        return result;
    }
    ui.message(Box::Information, "Signature for " + name + " has been saved in " +
                                     FileNameOf(request.signaturePath) + ".");
    result.signedOk = true;
    return result;
}

SignResult SignText(const KeyRecord& key, const SignRequest& request, SecretNumber& x,
                    RandomBytes& random, Interaction& ui) {
    SignResult result;
    const bool editor = request.source == SignSource::Editor;
    const std::string sourceName = !request.sourceName.empty() ? request.sourceName
                                   : editor                    ? "Editor"
                                                               : "Clipboard";
    const auto& text = request.textLines;
    // The editor counts as empty with no lines or a single empty line. The clipboard check below
    // only needs at least one line, so a clipboard holding one empty line is still signed.
    const bool empty = text.empty() || (text.size() == 1 && text[0].empty());
    if (editor && empty) {
        ui.message(Box::Information, "Nothing to sign, the editor is empty.");
        return result;
    }
    if (!editor && (!request.clipboardHasText || text.empty())) {
        ui.message(Box::Information, "Nothing to sign, there is no text on the clipboard.");
        return result;
    }
    SecretNumber k;
    DrawNonce(random, k);
    // The digest covers SignedLines(text), and those same lines go into the clear-signed result,
    // so what is hashed and what is returned agree.
    const std::vector<std::string> lines = SignedLines(text);
    auto digest = HashText(lines, 0, lines.size(), sourceName, ui);
    if (!digest) return result;
    auto values = Sign(key, x, k, *digest, sourceName, ui);
    if (!values) return result;
    result.clearSigned = ClearSignedText(lines, KeyLabel(key), *values);
    result.signedOk = true;
    if (request.deliverText) request.deliverText(result.clearSigned);
    ui.message(Box::Information, "The " + sourceName + " has been signed.");
    return result;
}

// The signed document of a stand-alone signature, opened; nothing after a message or cancel.
File OpenSignedDocument(const VerifyRequest& request, Interaction& ui, uint64_t& size,
                        std::string& name) {
    // Only a reply of OK goes on to ask for the document; any other reply ends verifying without a
    // further message.
    if (ui.message(Topic::StandaloneSignature, Box::Information,
                   "Standalone signature found.  Click OK\rto specify signed document on disk.",
                   Buttons::OkCancel) != Reply::Ok)
        return nullptr;
    auto path = request.chooseSignedDocument ? request.chooseSignedDocument() : std::nullopt;
    if (!path) return nullptr;
    name = FileNameOf(*path);
    File file = OpenRegular(*path);
    auto length = file ? FileSize(file.get()) : std::nullopt;
    if (!length) {
        ui.message(Box::Error, "Error opening " + name);
        return nullptr;
    }
    size = *length;
    return file;
}

}  // namespace

std::optional<std::vector<std::string>> ReadTextLines(const std::string& path) {
    const std::optional<std::string> text = ReadSmallFile(path, kMaxTextFile);
    if (!text) return std::nullopt;
    return SplitTextLines(*text);
}

std::optional<std::vector<std::string>> ReadTextLinesFrom(int fd) {
    const std::optional<std::string> text = ReadAllLimited(fd, kMaxTextFile);
    if (!text) return std::nullopt;
    return SplitTextLines(*text);
}

SignResult SignDocument(const KeyRecord& key, const SignRequest& request, RandomBytes& random,
                        Interaction& ui) {
    SecretNumber x;
    // The password is checked first, so a wrong password or a cancel ends before any file is
    // chosen or opened.
    if (!CheckKeyPassword(key, request.today, ui, x)) return {};
    // The request is copied so that chooseFiles can fill in the document and signature paths
    // without changing the caller's request; a false from it ends with an empty result.
    if (request.source == SignSource::File && request.chooseFiles) {
        SignRequest chosen = request;
        if (!chosen.chooseFiles(chosen.documentPath, chosen.signaturePath)) return {};
        return SignFile(key, chosen, x, random, ui);
    }
    return request.source == SignSource::File ? SignFile(key, request, x, random, ui)
                                              : SignText(key, request, x, random, ui);
}

VerifyOutcome VerifyDocument(const KeyRecord& key, const VerifyRequest& request, Interaction& ui) {
    const std::string label = KeyLabel(key);
    // An expired key only draws a warning; verifying goes on.
    if (IsExpired(key, request.today))
        ui.message(Box::Warning, "Key " + label + " expired " + DateText(key.expiry()) + ".");

    std::string sourceName = !request.sourceName.empty()            ? request.sourceName
                             : request.source == SignSource::Editor ? "Editor"
                                                                    : "Clipboard";
    std::vector<std::string> lines;
    if (request.source == SignSource::File) {
        std::string path = request.signaturePath;
        // A signature file chooser overrides signaturePath, and a cancelled choice stops without a
        // message.
        if (request.chooseSignatureFile) {
            auto chosen = request.chooseSignatureFile();
            if (!chosen) return VerifyOutcome::Stopped;
            path = *chosen;
        }
        sourceName = FileNameOf(path);
        auto read = ReadTextLines(path);
        if (!read) {
            ui.message(Box::Error, "Error opening " + sourceName);
            return VerifyOutcome::Stopped;
        }
        lines = std::move(*read);
    } else {
        lines = request.textLines;
    }

    const FoundSignature found = FindSignature(lines);
    if (found.kind == SignatureKind::None) {
        ui.message(Box::Information, "No signature found in " + sourceName + ".");
        return VerifyOutcome::Stopped;
    }
    // A clear-signed match whose header index is past the last line has no header to read, so it
    // is stopped here, before lines[found.headerLine] is used below.
    if (found.kind == SignatureKind::ClearSigned && found.headerLine >= lines.size()) {
        ui.message(Box::Error, "No signature found in source document.");
        return VerifyOutcome::Stopped;
    }
    // The signed bytes: the lines between begin line and header, or a document on disk.
    File document;
    std::string documentName;
    uint64_t total = 0;
    if (found.kind == SignatureKind::ClearSigned) {
        total = TextBytes(lines, found.firstSigned, found.headerLine);
    } else {
        document = OpenSignedDocument(request, ui, total, documentName);
        if (!document) return VerifyOutcome::Stopped;
    }
    // A zero total stops both kinds: an empty range of signed lines and a 0-byte signed file.
    if (total == 0) {
        ui.message(Box::Error, "Signed document is empty, nothing to verify.");
        return VerifyOutcome::Stopped;
    }
    // A header without a readable label gives an empty signer, which then fails against any
    // non-empty key label.
    const std::string signer = SignatureHeaderLabel(lines[found.headerLine]).value_or("");
    if (signer != label) {
        ui.message(Box::Error,
                   "Public key mismatch.  Document\rwas signed with key: " + signer + ".");
        return VerifyOutcome::Stopped;
    }
    auto armoured = ReadSignatureArmour(lines, found.headerLine);
    if (!armoured) {
        ui.message(Box::Error, "Error reading signature from " + sourceName + ".");
        return VerifyOutcome::Stopped;
    }
    // A stand-alone signature hashes the opened document; a clear-signed one hashes the lines from
    // firstSigned up to the header, with CR LF after each as when signed.
    auto digest = document ? HashFile(document.get(), total, documentName, ui)
                           : HashText(lines, found.firstSigned, found.headerLine, sourceName, ui);
    if (!digest) return VerifyOutcome::Stopped;

    const ShownAs shown{&ui, "Verifying signed document", sourceName, 0, 100};
    const Verdict verdict = VerifyDigest(*digest, armoured->values, key, shown);
    ui.progressEnd();
    ReportVerdict(verdict, ui);
    // A cancel during verifying returns Stopped; any verdict other than Valid or Cancelled maps to
    // Invalid.
    if (verdict == Verdict::Cancelled) return VerifyOutcome::Stopped;
    return verdict == Verdict::Valid ? VerifyOutcome::Valid : VerifyOutcome::Invalid;
}

}  // namespace sarvel
