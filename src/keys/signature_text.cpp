/*
 * Builds and reads the text forms of a signature. Signing runs SignedLines, then ClearSignedText,
 * which appends SignatureArmourLines. Reading runs FindSignature, then ReadSignatureArmour on the
 * header line it found. Markers are matched without regard to ASCII case.
 */
#include "keys/signature_text.h"

#include <algorithm>
#include <cstring>

#include "keys/armour_code.h"

namespace sarvel {
namespace {

// A line shorter than the prefix never matches.
bool StartsWithUpper(const std::string& line, const char* prefix) {
    const size_t n = std::strlen(prefix);
    return line.size() >= n && UpperAscii(line.substr(0, n)) == UpperAscii(prefix);
}

}  // namespace

std::string UpperAscii(std::string text) {
    for (char& c : text) {
        // Only a-z change, by -32 ('a' 97 to 'A' 65); other bytes, non-ASCII ones included, are
        // kept.
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    }
    return text;
}

std::vector<std::string> SignatureArmourLines(const std::string& label,
                                              const SignatureValues& values) {
    // r fills bytes 0-19 and s fills bytes 20-39; bytes 40 and 41 stay zero.
    uint8_t data[42] = {};
    std::copy(values.r.begin(), values.r.end(), data);
    std::copy(values.s.begin(), values.s.end(), data + 20);
    // kSignatureBegin is 20 characters long, so the label starts at offset 20, where
    // SignatureHeaderLabel takes 9 characters back.
    std::vector<std::string> lines{kSignatureBegin + label + "-----"};
    for (auto& line : EncodeArmourText(data, sizeof data)) lines.push_back(std::move(line));
    lines.emplace_back(kSignatureEnd);
    return lines;
}

std::vector<std::string> SignedLines(const std::vector<std::string>& text) {
    size_t end = text.size();
    while (end > 0 && text[end - 1].empty()) --end;
    std::vector<std::string> lines{""};
    lines.insert(lines.end(), text.begin(), text.begin() + static_cast<ptrdiff_t>(end));
    lines.emplace_back();
    return lines;
}

std::vector<std::string> ClearSignedText(const std::vector<std::string>& signedLines,
                                         const std::string& label, const SignatureValues& values) {
    std::vector<std::string> lines{kSignedMessageBegin};
    lines.insert(lines.end(), signedLines.begin(), signedLines.end());
    for (auto& line : SignatureArmourLines(label, values)) lines.push_back(std::move(line));
    return lines;
}

FoundSignature FindSignature(const std::vector<std::string>& lines) {
    FoundSignature found;
    const size_t scan = std::min(lines.size(), kSignatureScanLines);
    for (size_t i = 0; i < scan; ++i) {
        if (UpperAscii(lines[i]) == UpperAscii(kSignedMessageBegin)) {
            found.kind = SignatureKind::ClearSigned;
            found.firstSigned = i + 1;
            found.headerLine = lines.size();
            // Runs from the last line down to i + 1, with no 100-line limit, and keeps the last
            // header. When there is none, headerLine stays lines.size(), which ReadSignatureArmour
            // rejects.
            for (size_t h = lines.size(); h-- > i + 1;) {
                if (StartsWithUpper(lines[h], kSignatureBegin)) {
                    found.headerLine = h;
                    break;
                }
            }
            return found;
        }
        if (StartsWithUpper(lines[i], kSignatureBegin)) {
            found.kind = SignatureKind::Standalone;
            found.headerLine = i;
            return found;
        }
    }
    return found;
}

std::optional<std::string> SignatureHeaderLabel(const std::string& headerLine) {
    // 29 is the 20-character prefix plus the 9-character label; the rest of the header is not
    // checked.
    if (headerLine.size() < 29) return std::nullopt;
    return headerLine.substr(20, 9);
}

std::optional<ArmouredSignature> ReadSignatureArmour(const std::vector<std::string>& lines,
                                                     size_t headerLine) {
    // The header, data line and end line must all exist; lines after the end line are ignored.
    if (headerLine + 2 >= lines.size()) return std::nullopt;
    auto label = SignatureHeaderLabel(lines[headerLine]);
    if (!label) return std::nullopt;
    if (UpperAscii(lines[headerLine + 2]) != UpperAscii(kSignatureEnd)) return std::nullopt;
    std::vector<uint8_t> data = DecodeArmourText(lines[headerLine + 1]);
    // Short decoded data is padded with zeros so that both copies stay in range; bytes past 40 are
    // ignored.
    data.resize(std::max<size_t>(data.size(), 40), 0);
    ArmouredSignature signature;
    signature.label = *label;
    std::copy_n(data.begin(), 20, signature.values.r.begin());
    std::copy_n(data.begin() + 20, 20, signature.values.s.begin());
    return signature;
}

}  // namespace sarvel
