// Fuzz harness for signature armour: the input is taken as a clear-signed text or a signature
// file and verified with a fixed key, so that any r and s reach the group arithmetic.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "crypto/group_parameters.h"
#include "crypto/mp_powmod.h"
#include "keys/key_record.h"
#include "keys/prime_table.h"
#include "keys/sign_document.h"
#include "keys/signature_text.h"
#include "platform/interaction.h"

namespace {

// Confirms every message with Ok and offers no password or directory, so verification runs without
// waiting for any prompt.
class SilentInteraction : public sarvel::Interaction {
  public:
    sarvel::Reply message(sarvel::Topic, sarvel::Box, std::string_view, sarvel::Buttons) override {
        return sarvel::Reply::Ok;
    }
    bool progress(const sarvel::Progress&) override { return true; }
    void progressEnd() override {}
    void pause(int) override {}
    std::optional<sarvel::NewPassword> askNewPassword() override { return std::nullopt; }
    std::optional<sarvel::SecureString> askPassword(std::string_view, bool) override {
        return std::nullopt;
    }
    std::optional<std::string> chooseDirectory(std::string_view, std::string_view) override {
        return std::nullopt;
    }
};

// A 512-bit key from the first row of the prime table, label -00000001.
const sarvel::KeyRecord& FixedKey() {
    // The static is built on the first call only, so the modulus rebuild and power are not
    // repeated for each input.
    static const sarvel::KeyRecord key = [] {
        using namespace sarvel;
        KeyRecord record;
        MpNumber q = PrimeTableQ(0), k{}, p{}, g{}, y{};
        // Derives p (and k) from q and the row's first counter, then g from p. y is then g raised
        // to the fixed x modulo p.
        RebuildModulus(q, kPrimeTable[0].counters[0], 16, k, p);
        MakeGenerator(p, k, 512, g);
        MpNumber x = MpFromWord(0x12345);
        MpPowMod(y, g, x, 16, p);
        record.setOwner("Fuzz");
        record.setKeyId(1);
        record.setExpiry({2099, 1, 1});
        // y, g and p are written as 64 bytes each and q as 20 bytes. sealCrc comes last so the
        // stored CRC covers every field set above.
        MpToBytes(y, record.field(key_offset::kY), 64);
        MpToBytes(g, record.field(key_offset::kG), 64);
        MpToBytes(p, record.field(key_offset::kP), 64);
        MpToBytes(q, record.field(key_offset::kQ), 20);
        record.sealCrc();
        return record;
    }();
    return key;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace sarvel;
    // Starting with one empty line makes empty input yield one empty line, and a trailing newline
    // yields a final empty line. Carriage returns are kept.
    std::vector<std::string> lines(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == '\n')
            lines.emplace_back();
        else
            lines.back() += static_cast<char>(data[i]);
    }
    const FoundSignature found = FindSignature(lines);
    // The armour parser is run directly whenever the header index is in range, so it is reached
    // even if verification stops earlier.
    if (found.kind != SignatureKind::None && found.headerLine < lines.size())
        (void)ReadSignatureArmour(lines, found.headerLine);

    SilentInteraction ui;
    VerifyRequest request;
    request.source = SignSource::Clipboard;
    request.textLines = lines;
    // A fixed date makes expiry checks give the same result on every run.
    request.today = {2030, 1, 1};
    // A stand-alone signature is checked against the input itself.
    const std::string document = "/tmp/sarvel-fuzz-sig-" + std::to_string(::getpid()) + ".txt";
    // The path includes the process id, so parallel fuzzing processes do not share it. Empty input
    // leaves an empty file.
    if (FILE* file = std::fopen(document.c_str(), "wb")) {
        if (size != 0) std::fwrite(data, 1, size, file);
        std::fclose(file);
    }
    // Always answers with the input file, so a stand-alone signature is checked against the raw
    // input bytes.
    request.chooseSignedDocument = [&] { return std::optional<std::string>(document); };
    VerifyDocument(FixedKey(), request, ui);
    std::remove(document.c_str());
    return 0;
}
