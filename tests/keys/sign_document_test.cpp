/*
 * Tests clear-signing text from the editor or clipboard, standalone signature files, and
 * verification with its error messages. The suite creates a 1536-bit signer key and a 512-bit
 * other key in one ring. SignText resets ui_, queues the signer's password and signs from the
 * given source. VerifyText always verifies from the clipboard source, which appears in its error
 * messages. Both fix the date to 2030-01-01.
 */
#include "keys/sign_document.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "key_fixtures.h"
#include "keys/signature.h"
#include "keys/signature_text.h"

namespace sarvel {
namespace {

class Documents : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        dir_ = new testing::ScratchDir("sign");
        const std::string ring = dir_->file("ring.ppk");
        CreateKeyRing(ring);
        signer_ = testing::MakeTableKey(ring, 1536, 0x5151512A, "signing password", "Signer");
        other_ = testing::MakeTableKey(ring, 512, 0x5151512B, "other password", "Other");
    }
    static void TearDownTestSuite() { delete dir_; }

    SignResult SignText(const std::vector<std::string>& text,
                        SignSource source = SignSource::Editor) {
        // ui_ is reset so texts() holds only this call's messages.
        ui_ = {};
        ui_.queuePassword("signing password");
        SignRequest request;
        request.source = source;
        request.textLines = text;
        request.today = {2030, 1, 1};
        return SignDocument(signer_, request, random_, ui_);
    }
    VerifyOutcome VerifyText(const std::vector<std::string>& text, const KeyRecord& key) {
        ui_ = {};
        VerifyRequest request;
        request.source = SignSource::Clipboard;
        request.textLines = text;
        request.today = {2030, 1, 1};
        return VerifyDocument(key, request, ui_);
    }
    std::string Write(const std::string& name, const std::string& content) {
        const std::string path = dir_->file(name);
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }

    static testing::ScratchDir* dir_;
    static KeyRecord signer_, other_;
    testing::CountingRandom random_{5};
    testing::RecordingInteraction ui_;
};
testing::ScratchDir* Documents::dir_ = nullptr;
KeyRecord Documents::signer_, Documents::other_;

TEST_F(Documents, ClearSignedTextCoversExactlyTheFramedLines) {
    SignResult signedText = SignText({"abc"});
    ASSERT_TRUE(signedText.signedOk);
    EXPECT_EQ(ui_.texts(), std::vector<std::string>{"The Editor has been signed."});
    const auto& out = signedText.clearSigned;
    // Seven lines: the header, a blank line, "abc", a blank line, the armour's begin line naming
    // the key, a 56-character line, and the armour's last line.
    ASSERT_EQ(out.size(), 7u);
    EXPECT_EQ(out[1], "");
    EXPECT_EQ(out[2], "abc");
    EXPECT_EQ(out[3], "");
    EXPECT_EQ(out[4], "-----Begin QexSig30 *5151512A-----");
    EXPECT_EQ(out[5].size(), 56u);
    // The signed bytes are CR LF, "abc", CR LF, CR LF.
    auto armour = ReadSignatureArmour(out, 4);
    ASSERT_TRUE(armour);
    // Every framed line from the blank after the header up to the blank before the armour is
    // signed with CR LF endings: "" + "abc" + "" gives these 9 bytes.
    const std::string bytes = "\r\nabc\r\n\r\n";
    EXPECT_EQ(VerifyDigest(Sha1Of(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()),
                           armour->values, signer_, {}),
              Verdict::Valid);

    EXPECT_EQ(VerifyText(out, signer_), VerifyOutcome::Valid);
    EXPECT_EQ(ui_.texts().back(), "VERIFIED: Signature is authentic.");
}

TEST_F(Documents, TamperingAndForeignKeys) {
    auto out = SignText({"first line", "second line", "", "", ""}).clearSigned;
    // Trailing empty lines are dropped, so 2 text lines framed by blanks make 4 lines; with the
    // header and 3 armour lines that is 8.
    EXPECT_EQ(out.size(), 1u + 4 + 3) << "trailing empty lines are not signed";
    EXPECT_EQ(VerifyText(out, signer_), VerifyOutcome::Valid);

    // Header and armour lines are matched without regard to case.
    auto lower = out;
    lower[0] = "-----begin sarvel signed message-----";
    lower[5] = "-----begin qexsig30 *5151512A-----";
    EXPECT_EQ(VerifyText(lower, signer_), VerifyOutcome::Valid);

    auto changed = out;
    changed[2][0] = 'F';
    EXPECT_EQ(VerifyText(changed, signer_), VerifyOutcome::Invalid);
    EXPECT_EQ(ui_.texts().back(), "ERROR: Signature is invalid.");
    EXPECT_EQ(ui_.messages.back().box, Box::Error);

    // A key whose ID differs from the one in the armour stops verification before any check,
    // naming the signer's key.
    EXPECT_EQ(VerifyText(out, other_), VerifyOutcome::Stopped);
    EXPECT_EQ(ui_.texts(), std::vector<std::string>{
                               "Public key mismatch.  Document\rwas signed with key: *5151512A."});

    auto badEnd = out;
    // Two trailing spaces on the armour's last line make the signature unreadable.
    badEnd.back() += "  ";
    EXPECT_EQ(VerifyText(badEnd, signer_), VerifyOutcome::Stopped);
    EXPECT_EQ(ui_.texts(), std::vector<std::string>{"Error reading signature from Clipboard."});

    // With 100 lines before the header, no signature is found.
    std::vector<std::string> late(100, "x");
    late.insert(late.end(), out.begin(), out.end());
    EXPECT_EQ(VerifyText(late, signer_), VerifyOutcome::Stopped);
    EXPECT_EQ(ui_.texts(), std::vector<std::string>{"No signature found in Clipboard."});

    // A header with no armour is reported against the source document rather than the clipboard.
    EXPECT_EQ(VerifyText({out[0], out[1]}, signer_), VerifyOutcome::Stopped);
    EXPECT_EQ(ui_.texts(), std::vector<std::string>{"No signature found in source document."});
    // A header followed directly by armour has no signed lines.
    EXPECT_EQ(VerifyText({out[0], out[5], out[6], out[7]}, signer_), VerifyOutcome::Stopped);
    EXPECT_EQ(ui_.texts(),
              std::vector<std::string>{"Signed document is empty, nothing to verify."});
}

TEST_F(Documents, NothingToSign) {
    EXPECT_FALSE(SignText({""}).signedOk);
    EXPECT_EQ(ui_.texts(), std::vector<std::string>{"Nothing to sign, the editor is empty."});
    // An empty clipboard is refused with its own message.
    EXPECT_FALSE(SignText({}, SignSource::Clipboard).signedOk);
    EXPECT_EQ(ui_.texts(),
              std::vector<std::string>{"Nothing to sign, there is no text on the clipboard."});
}

TEST_F(Documents, StandaloneSignatureFile) {
    const std::string document = Write("report.txt", std::string(30000, 'r') + "end");
    // Differs from report.txt only in the case of the last byte.
    const std::string other = Write("other.txt", std::string(30000, 'r') + "enD");
    const std::string sig = dir_->file("report.sig");

    ui_ = {};
    ui_.queuePassword("signing password");
    SignRequest request;
    request.documentPath = document;
    request.signaturePath = sig;
    request.today = {2030, 1, 1};
    ASSERT_TRUE(SignDocument(signer_, request, random_, ui_).signedOk);
    EXPECT_EQ(ui_.texts(),
              std::vector<std::string>{"Signature for report.txt has been saved in report.sig."});
    // Counts the progress calls made before the first gauge entry, which is the hashing of
    // report.txt.
    int callsBeforeHashing = 0;
    while (ui_.progressLog[callsBeforeHashing].window != ProgressWindow::Gauge)
        ++callsBeforeHashing;
    EXPECT_EQ(ui_.progressLog[callsBeforeHashing].caption, "Secure Hash Algorithm");
    EXPECT_EQ(ui_.progressLog[callsBeforeHashing].line, "report.txt");
    std::stringstream content;
    content << std::ifstream(sig, std::ios::binary).rdbuf();
    EXPECT_EQ(content.str().substr(0, 36), "-----Begin QexSig30 *5151512A-----\r\n");
    // The begin line with CR LF is 36 bytes, and the whole file is 126 bytes.
    EXPECT_EQ(content.str().size(), 36u + 58 + 32);

    auto verify = [&](const std::string& signedFile) {
        ui_ = {};
        VerifyRequest check;
        check.signaturePath = sig;
        check.today = {2030, 1, 1};
        // The verifier asks for the signed document through this callback once it finds a
        // standalone signature.
        check.chooseSignedDocument = [&] { return std::optional<std::string>(signedFile); };
        return VerifyDocument(signer_, check, ui_);
    };
    EXPECT_EQ(verify(document), VerifyOutcome::Valid);
    EXPECT_EQ(ui_.messages.front().text,
              "Standalone signature found.  Click OK\rto specify signed document on disk.");
    EXPECT_EQ(verify(other), VerifyOutcome::Invalid);
    // An empty document stops verification, whatever the signature says.
    EXPECT_EQ(verify(Write("empty.txt", "")), VerifyOutcome::Stopped);
    EXPECT_EQ(ui_.texts().back(), "Signed document is empty, nothing to verify.");

    // A 0-byte document is not signed, and no signature file appears.
    ui_ = {};
    ui_.queuePassword("signing password");
    request.documentPath = dir_->file("empty.txt");
    request.signaturePath = dir_->file("empty.sig");
    EXPECT_FALSE(SignDocument(signer_, request, random_, ui_).signedOk);
    EXPECT_EQ(ui_.texts(), std::vector<std::string>{"Cannot sign 0-byte file: empty.txt"});
    EXPECT_FALSE(std::filesystem::exists(dir_->file("empty.sig")));

    // A cancel while hashing leaves no signature file either.
    ui_ = {};
    ui_.queuePassword("signing password");
    // The cancel lands at the second hashing update, after hashing has started; signing then stops
    // without a message and without a file.
    ui_.cancelAfterProgressCalls = callsBeforeHashing + 1;  // at the second piece hashed
    request.documentPath = document;
    request.signaturePath = dir_->file("cancelled.sig");
    EXPECT_FALSE(SignDocument(signer_, request, random_, ui_).signedOk);
    EXPECT_FALSE(std::filesystem::exists(dir_->file("cancelled.sig")));
    EXPECT_EQ(ui_.progressLog.back().window, ProgressWindow::Gauge);
    EXPECT_TRUE(ui_.messages.empty()) << "a cancel while hashing ends silently";
}

}  // namespace
}  // namespace sarvel
