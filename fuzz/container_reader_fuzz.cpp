// Fuzz harness for the container reader: the input is opened as a file (binary or armour)
// and as editor text, listed, and every entry is decrypted into a memory sink with a fixed
// password. Nothing may read or write out of bounds, whatever the input declares.

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "container/decrypt_engine.h"
#include "platform/interaction.h"

namespace {

// Answers every question the way that goes deepest: OK, Yes, the fixed password.
class FuzzInteraction : public sarvel::Interaction {
  public:
    sarvel::Reply message(sarvel::Topic, sarvel::Box, std::string_view,
                          sarvel::Buttons buttons) override {
        return buttons == sarvel::Buttons::Ok || buttons == sarvel::Buttons::OkCancel
                   ? sarvel::Reply::Ok
                   : sarvel::Reply::Yes;
    }
    bool progress(const sarvel::Progress&) override { return true; }
    void progressEnd() override {}
    void pause(int) override {}
    std::optional<sarvel::NewPassword> askNewPassword() override { return std::nullopt; }
    std::optional<sarvel::SecureString> askPassword(std::string_view, bool) override {
        return sarvel::SecureString("fuzz-password");
    }
    std::optional<std::string> chooseDirectory(std::string_view, std::string_view) override {
        return std::nullopt;
    }
};

void OpenListDecrypt(const sarvel::OpenRequest& open) {
    FuzzInteraction ui;
    sarvel::DecryptEngine engine(ui);
    if (!engine.Open(open)) return;
    (void)engine.info();
    sarvel::DecryptRequest request;
    for (size_t i = 0; i < engine.entries().size(); ++i) request.selected.push_back(i);
    size_t total = 0;
    request.sink = [&total](const uint8_t*, size_t length) {
        total += length;
        return true;
    };
    engine.Decrypt(request);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    int fd = memfd_create("qex-fuzz", MFD_CLOEXEC);
    if (fd < 0) return 0;
    size_t written = 0;
    while (written < size) {
        ssize_t n = write(fd, data + written, size - written);
        if (n <= 0) break;
        written += static_cast<size_t>(n);
    }
    sarvel::OpenRequest file;
    file.source = sarvel::DecryptSource::File;
    file.path = "/proc/self/fd/" + std::to_string(fd);
    OpenListDecrypt(file);
    close(fd);

    sarvel::OpenRequest text;
    text.source = sarvel::DecryptSource::Editor;
    std::string line;
    for (size_t i = 0; i < size; ++i) {
        char c = static_cast<char>(data[i]);
        if (c == '\n') {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            text.textLines.push_back(line);
            line.clear();
        } else {
            line += c;
        }
    }
    if (!line.empty()) text.textLines.push_back(line);
    OpenListDecrypt(text);
    return 0;
}
