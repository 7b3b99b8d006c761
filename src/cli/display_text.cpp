#include "cli/display_text.h"

namespace sarvel::cli {
namespace {

// The length of the valid UTF-8 sequence at text[at] (2 to 4 bytes), or 0.
size_t utf8Sequence(std::string_view text, size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    size_t length = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
    } else {
        return 0;
    }
    if (at + length > text.size()) return 0;
    for (size_t k = 1; k < length; ++k) {
        if ((static_cast<unsigned char>(text[at + k]) & 0xC0) != 0x80) return 0;
    }
    return length;
}

std::string replaceControls(std::string_view text, bool keepLineFeeds) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            const bool control = (c < 0x20 && !(c == '\n' && keepLineFeeds)) || c == 0x7F;
            out += control ? '?' : static_cast<char>(c);
            ++i;
            continue;
        }
        if (const size_t length = utf8Sequence(text, i)) {
            // U+0080..U+009F (C2 80..C2 9F): CSI and its kin act on many terminals.
            const bool control = c == 0xC2 && static_cast<unsigned char>(text[i + 1]) <= 0x9F;
            out += control ? std::string("?") : std::string(text.substr(i, length));
            i += length;
            continue;
        }
        // A byte outside UTF-8 (a Windows-1252 name, say): the 8-bit C1 range is a control
        // on some terminals, the rest is shown as it is.
        out += c <= 0x9F ? '?' : static_cast<char>(c);
        ++i;
    }
    return out;
}

}  // namespace

std::string DisplayText(std::string_view text) {
    return replaceControls(text, true);
}

std::string DisplayLine(std::string_view text) {
    return replaceControls(text, false);
}

}  // namespace sarvel::cli
