#include "cli/open_container.h"

namespace sarvel::cli {

bool openContainer(DecryptEngine& engine, TerminalInteraction& ui, const std::string& path) {
    ui.setAnswerer([](Box, std::string_view text, Buttons) -> std::optional<Reply> {
        if (text.ends_with(" headers are encrypted, select OK to decrypt.")) return Reply::Ok;
        return std::nullopt;
    });
    OpenRequest request;
    request.source = DecryptSource::File;
    request.path = path;
    const bool opened = engine.Open(request);
    ui.setAnswerer(nullptr);
    return opened && !ui.interrupted();
}

std::string entryName(const EntryHeader& header) {
    return header.longName.empty() ? header.shortName : header.longName;
}

}  // namespace sarvel::cli
