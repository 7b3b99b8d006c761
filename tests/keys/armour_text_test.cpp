/*
 * Checks the armour codec and the signed-text layout. Each three bytes become four characters of
 * six bits, and a line holds 64 characters, which is 48 bytes; decoding reverses this without
 * rejecting bad input. SignedLines and ClearSignedText build a clear-signed message. FindSignature
 * locates its parts, and ReadSignatureArmour reads back the label and the r and s values.
 */
#include <gtest/gtest.h>

#include "keys/armour_code.h"
#include "keys/signature_text.h"

namespace sarvel {
namespace {

TEST(ArmourCode, GroupsOfThreeBytesToFourCharacters) {
    // Zero bits give '+' and one bits give 'z'; the bytes 0x04 0x10 0x41 split into four groups of
    // 000001, and each of those gives '-'.
    const uint8_t bytes[] = {0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0x04, 0x10, 0x41};
    auto lines = EncodeArmourText(bytes, sizeof bytes);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "++++zzzz----");
    auto back = DecodeArmourText(lines[0]);
    EXPECT_EQ(back, std::vector<uint8_t>(bytes, bytes + sizeof bytes));
}

TEST(ArmourCode, LineLengthsAndZeroPadding) {
    const std::pair<size_t, std::vector<size_t>> cases[] = {
        {93, {64, 60}}, {159, {64, 64, 64, 20}}, {222, {64, 64, 64, 64, 40}}, {42, {56}}, {1, {4}}};
    for (const auto& [length, widths] : cases) {
        std::vector<uint8_t> data(length, 0xA5);
        auto lines = EncodeArmourText(data.data(), data.size());
        std::vector<size_t> got;
        for (const auto& line : lines) got.push_back(line.size());
        EXPECT_EQ(got, widths) << length;
    }
    // 1 byte pads with two zero bytes.
    EXPECT_EQ(DecodeArmourText(EncodeArmourText((const uint8_t*)"\x7f", 1)[0]),
              (std::vector<uint8_t>{0x7f, 0, 0}));
}

TEST(ArmourCode, DecodingIsLenientAndBounded) {
    // Characters outside the alphabet still decode (the CRC or signature check catches them),
    // a partial group counts its missing characters as zero, and only 64 characters are read.
    EXPECT_EQ(DecodeArmourText("!!").size(), 3u);
    EXPECT_EQ(DecodeArmourText(std::string(200, 'z')).size(), 48u);
    // Two 'z's give twelve one bits, and twelve zero bits fill the rest of the group.
    EXPECT_EQ(DecodeArmourText("zz"), (std::vector<uint8_t>{0xFF, 0xF0, 0x00}));
    EXPECT_TRUE(DecodeArmourText("").empty());
}

TEST(SignatureText, SignedLinesDropTrailingEmptiesAndFrameWithEmptyLines) {
    // Trailing empty lines are removed, then an empty line is added before and after. A leading
    // empty line stays, which is why the third case starts with two.
    EXPECT_EQ(SignedLines({"abc"}), (std::vector<std::string>{"", "abc", ""}));
    EXPECT_EQ(SignedLines({"abc", "", "", ""}), (std::vector<std::string>{"", "abc", ""}));
    EXPECT_EQ(SignedLines({"", "a", "", "b"}),
              (std::vector<std::string>{"", "", "a", "", "b", ""}));
}

TEST(SignatureText, ClearSignedLayoutAndReadBack) {
    SignatureValues values;
    for (int i = 0; i < 20; ++i)
        values.r[i] = static_cast<uint8_t>(i), values.s[i] = static_cast<uint8_t>(200 + i);
    auto text = ClearSignedText(SignedLines({"abc"}), "+00002C3D", values);
    // The lines are: begin line, the three signed lines, the header with the label, one armour
    // line, and the end line.
    ASSERT_EQ(text.size(), 7u);
    EXPECT_EQ(text[0], "-----Begin Sarvel Signed Message-----");
    EXPECT_EQ(text[2], "abc");
    EXPECT_EQ(text[4], "-----Begin QexSig30 +00002C3D-----");
    // 56 characters are 14 groups, or 42 bytes: two more than the 40 bytes of r and s.
    EXPECT_EQ(text[5].size(), 56u);
    EXPECT_EQ(text[6], "-----End Sarvel Signature-----");

    auto found = FindSignature(text);
    EXPECT_EQ(found.kind, SignatureKind::ClearSigned);
    EXPECT_EQ(found.firstSigned, 1u);
    EXPECT_EQ(found.headerLine, 4u);
    auto read = ReadSignatureArmour(text, found.headerLine);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->label, "+00002C3D");
    EXPECT_EQ(read->values.r, values.r);
    EXPECT_EQ(read->values.s, values.s);
}

TEST(SignatureText, FindingTheSignature) {
    // Lowercase marker lines are still found, so matching ignores case.
    std::vector<std::string> lower{"-----begin sarvel signed message-----",
                                   "",
                                   "x",
                                   "",
                                   "-----begin qexsig30 -00000001-----",
                                   "data",
                                   "-----end sarvel signature-----"};
    EXPECT_EQ(FindSignature(lower).kind, SignatureKind::ClearSigned);
    EXPECT_TRUE(ReadSignatureArmour(lower, 4));

    // Only the first 100 lines are searched. The header at index 99 is found, and because no begin
    // line is seen before it, the signature counts as stand-alone.
    std::vector<std::string> late(100, "filler");
    late.push_back("-----Begin Sarvel Signed Message-----");
    EXPECT_EQ(FindSignature(late).kind, SignatureKind::None) << "the begin line is line 101";
    late[99] = "-----Begin QexSig30 -00000001-----";
    EXPECT_EQ(FindSignature(late).kind, SignatureKind::Standalone);

    std::vector<std::string> noHeader{"-----Begin Sarvel Signed Message-----", "text"};
    auto found = FindSignature(noHeader);
    EXPECT_EQ(found.kind, SignatureKind::ClearSigned);
    // With no header line, headerLine is one past the last line.
    EXPECT_EQ(found.headerLine, noHeader.size());

    std::vector<std::string> trailing{"-----Begin QexSig30 -00000001-----", "data",
                                      "-----End Sarvel Signature-----  "};
    // The end line must match exactly. A header cut off before its closing dashes is refused, and
    // so is armour with no end line.
    EXPECT_FALSE(ReadSignatureArmour(trailing, 0)) << "end line with trailing spaces";
    EXPECT_FALSE(ReadSignatureArmour({"-----Begin QexSig30 -0000", "d", kSignatureEnd}, 0));
    EXPECT_FALSE(ReadSignatureArmour({"-----Begin QexSig30 -00000001-----", "data"}, 0));
}

}  // namespace
}  // namespace sarvel
