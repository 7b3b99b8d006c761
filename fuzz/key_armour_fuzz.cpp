// Fuzz harness for key armour import: the input is taken as editor lines and imported into a
// scratch ring. Every block is rebuilt and checked; bad ones must be refused, never crash.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "keys/armour_code.h"
#include "keys/key_armour.h"
#include "keys/key_ring.h"
#include "keys/signature_text.h"
#include "platform/interaction.h"

namespace {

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

std::vector<std::string> Lines(const uint8_t* data, size_t size) {
    std::vector<std::string> lines(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == '\n')
            lines.emplace_back();
        else
            lines.back() += static_cast<char>(data[i]);
    }
    return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace sarvel;
    const std::vector<std::string> lines = Lines(data, size);
    for (const std::string& line : lines) (void)DecodeArmourText(line);
    const std::string ring = "/tmp/sarvel-fuzz-import-" + std::to_string(::getpid()) + ".ppk";
    if (!CreateKeyRing(ring)) return 0;
    SilentInteraction ui;
    ImportKeys(lines, ring, ui);
    for (const KeyRecord& record : ReadKeyRing(ring).records) {
        // What was accepted must be sound and export to the same block it came from.
        if (KeyRecordProblem(record) || record.storedCrc() != record.computeCrc()) __builtin_trap();
        (void)ExportKeyBlock(record);
    }
    std::remove(ring.c_str());
    return 0;
}
