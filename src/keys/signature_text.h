#pragma once
// The text forms of a signature: the three-line signature armour, clear-signed text, and
// finding and reading a signature in the lines of a text.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sarvel {

constexpr char kSignedMessageBegin[] = "-----Begin Sarvel Signed Message-----";
constexpr char kSignatureBegin[] = "-----Begin QexSig30 ";
constexpr char kSignatureEnd[] = "-----End Sarvel Signature-----";
// How far into a text the begin line is looked for.
constexpr size_t kSignatureScanLines = 100;

struct SignatureValues {
    std::array<uint8_t, 20> r{};
    std::array<uint8_t, 20> s{};
};

// Header with the signer's label, one 56-character data line (r, s, two zero bytes), end line.
std::vector<std::string> SignatureArmourLines(const std::string& label,
                                              const SignatureValues& values);

// The lines that are signed for a text: an empty line, the text's lines without its trailing
// empty lines, an empty line.
std::vector<std::string> SignedLines(const std::vector<std::string>& text);

// Begin line, signed lines, signature armour.
std::vector<std::string> ClearSignedText(const std::vector<std::string>& signedLines,
                                         const std::string& label, const SignatureValues& values);

enum class SignatureKind { None, ClearSigned, Standalone };

struct FoundSignature {
    SignatureKind kind = SignatureKind::None;
    // Clear-signed: the signed lines are [firstSigned, headerLine). headerLine is the line of
    // the last signature header after the begin line; it equals lines.size() when there is none.
    size_t firstSigned = 0;
    size_t headerLine = 0;
};

// Looks at the first 100 lines for a clear-signed begin line or a signature header (both
// compared upper-cased), whichever comes first.
FoundSignature FindSignature(const std::vector<std::string>& lines);

struct ArmouredSignature {
    std::string label;  // characters 21-29 of the header line
    SignatureValues values;
};

// The label of the header line, and r and s of the line after it, provided the line after
// that, upper-cased, is exactly the end line. Nothing otherwise.
std::optional<std::string> SignatureHeaderLabel(const std::string& headerLine);
std::optional<ArmouredSignature> ReadSignatureArmour(const std::vector<std::string>& lines,
                                                     size_t headerLine);

// Upper-cases ASCII letters.
std::string UpperAscii(std::string text);

}  // namespace sarvel
