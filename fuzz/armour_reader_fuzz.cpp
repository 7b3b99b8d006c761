// Armour text from outside: as editor lines and as a split file in up to three pieces (the
// input cut at "~~" marks). Finding the Begin line, reading sections, skipping to entries and
// seeking back must stay within the reader's tables and input whatever the text holds.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "container/armour_reader.h"

namespace {

class QuietInteraction : public sarvel::Interaction {
  public:
    int errors = 0;
    sarvel::Reply message(sarvel::Topic, sarvel::Box, std::string_view, sarvel::Buttons) override {
        ++errors;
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

// Reads like the decryption pipeline does: a header section, then entries whose sizes and
// next-entry positions come from the decoded bytes themselves.
void Exercise(sarvel::ArmourReader& reader, QuietInteraction& ui) {
    if (!reader.FindBegin()) return;
    uint8_t header[20];
    if (!reader.ReadBytes(header, sizeof header)) return;
    reader.ResetLineBuffer();
    std::vector<sarvel::ArmourPosition> starts;
    std::vector<uint8_t> data(4096);
    for (int entry = 0; entry < 4 && !reader.Failed(); ++entry) {
        starts.push_back(reader.Position());
        uint8_t head[4];
        if (!reader.ReadBytes(head, sizeof head)) break;
        const size_t length = (head[0] | (head[1] << 8)) % data.size();
        if (!reader.ReadBytes(data.data(), length)) break;
        reader.SkipToEntry(head[2] | (head[3] << 8));
    }
    for (auto it = starts.rbegin(); it != starts.rend(); ++it) {
        if (!reader.Seek(*it)) break;
        uint8_t some[100];
        if (!reader.ReadBytes(some, sizeof some)) break;
    }
    if (ui.errors > 1) std::abort();  // one error box, then quiet failure
}

std::vector<std::string> SplitText(std::string_view text, std::string_view mark, size_t most) {
    std::vector<std::string> parts;
    while (parts.size() + 1 < most) {
        const size_t at = text.find(mark);
        if (at == std::string_view::npos) break;
        parts.emplace_back(text.substr(0, at));
        text.remove_prefix(at + mark.size());
    }
    parts.emplace_back(text);
    return parts;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    std::vector<std::string> lines = SplitText(text, "\n", SIZE_MAX);
    QuietInteraction lineUi;
    auto fromLines = sarvel::ArmourReader::FromLines(lines, lineUi);
    Exercise(*fromLines, lineUi);

    static const std::string base = [] {
        const char* dir = std::getenv("TMPDIR");
        return std::string(dir != nullptr ? dir : "/tmp") + "/armour-fuzz-" +
               std::to_string(::getpid()) + ".P0";
    }();
    const std::vector<std::string> pieces = SplitText(text, "~~", 3);
    for (size_t i = 0; i < 3; ++i) {
        const std::string name = base + std::to_string(i + 1);
        if (i >= pieces.size()) {
            std::remove(name.c_str());
            continue;
        }
        std::FILE* f = std::fopen(name.c_str(), "wb");
        if (f == nullptr) return 0;
        std::fwrite(pieces[i].data(), 1, pieces[i].size(), f);
        std::fclose(f);
    }
    QuietInteraction fileUi;
    auto fromFile = sarvel::ArmourReader::OpenFile(base + "1", fileUi);
    if (fromFile) Exercise(*fromFile, fileUi);
    fromFile.reset();
    for (size_t i = 0; i < 3; ++i) std::remove((base + std::to_string(i + 1)).c_str());
    return 0;
}
