// Encrypt, list, test and decrypt through the real `sarvel` program, for every algorithm and
// output form, and the layout of what it writes checked field by field against zlib's CRC.

#include <gtest/gtest.h>
#include <zlib.h>

#include "cli_harness.h"

namespace sarvel::clitest {
namespace {

const char* const kAlgorithms[] = {"pc1", "cast", "blowfish", "cascade"};

class RoundTrip : public ::testing::Test {
  protected:
    void SetUp() override {
        writeFile(dir / "pw", "correct horse battery\n");
        writeFile(dir / "a_data.bin",
                  randomBytes(20003, 1));  // over two chunks, not a multiple of 8
        writeFile(dir / "b_empty.txt", "");
        std::string text;
        for (int i = 0; i < 800; ++i) text += "line " + std::to_string(i % 17) + " of the text\n";
        writeFile(dir / "c_text.txt", text);
        fs::create_directory(dir.path() / "out");
    }

    RunResult encrypt(std::vector<std::string> flags, const std::string& output) {
        std::vector<std::string> args = {"encrypt", "--password-file", "pw", "-o", output};
        args.insert(args.end(), flags.begin(), flags.end());
        for (const char* f : {"a_data.bin", "b_empty.txt", "c_text.txt"}) args.push_back(f);
        return sarvel(args, dir.path());
    }

    void expectDecryptedCopies(const std::string& container) {
        RunResult r =
            sarvel({"decrypt", container, "-C", "out", "--password-file", "pw"}, dir.path());
        ASSERT_EQ(r.status, 0) << r.err;
        for (const char* f : {"a_data.bin", "b_empty.txt", "c_text.txt"}) {
            EXPECT_EQ(readFile(dir.path() / "out" / f), readFile(dir.path() / f)) << f;
        }
    }

    TempFolder dir;
};

// Every algorithm is crossed with each of the four flag sets below, so this one test encrypts,
// lists, tests and decrypts sixteen containers.
TEST_F(RoundTrip, EveryAlgorithmAndFormListsTestsAndDecrypts) {
    // Four flag sets: plain binary, the short pair -z -H, armour alone, and armour with the long
    // spellings --compress and --encrypt-headers.
    const std::vector<std::vector<std::string>> variants = {
        {}, {"-z", "-H"}, {"--armor"}, {"--armor", "--compress", "--encrypt-headers"}};
    for (const char* algorithm : kAlgorithms) {
        for (const auto& variant : variants) {
            SCOPED_TRACE(std::string(algorithm) + " " + ::testing::PrintToString(variant));
            std::vector<std::string> flags = variant;
            flags.insert(flags.end(), {"-m", algorithm});
            // The out folder is recreated on every pass, so expectDecryptedCopies can only succeed
            // on files that this pass wrote.
            fs::remove_all(dir.path() / "out");
            fs::create_directory(dir.path() / "out");
            RunResult r = encrypt(flags, "box.qex");
            ASSERT_EQ(r.status, 0) << r.err;
            EXPECT_NE(r.err.find("3 files encrypted to box.qex with the "), std::string::npos);

            r = sarvel({"list", "box.qex", "--password-file", "pw"}, dir.path());
            ASSERT_EQ(r.status, 0) << r.err;
            // rfind with position 0 checks that the listing starts with the count line rather than
            // merely containing it.
            EXPECT_EQ(r.out.rfind("3 files in box.qex\n", 0), 0u) << r.out;
            // The trailing space makes each name match as a whole listed name and not as the
            // prefix of a longer one.
            for (const char* f : {"a_data.bin ", "b_empty.txt ", "c_text.txt "}) {
                EXPECT_NE(r.out.find(f), std::string::npos) << r.out;
            }

            r = sarvel({"test", "box.qex", "--password-file", "pw"}, dir.path());
            EXPECT_EQ(r.status, 0) << r.err;
            expectDecryptedCopies("box.qex");
            // The container is removed so that the next pass starts without an existing box.qex.
            fs::remove(dir.path() / "box.qex");
        }
    }
}

// The binary layout, read back without any of our code: header fields, entry headers, sizes,
// CRCs from zlib, next-entry offsets and the file's end.
TEST_F(RoundTrip, BinaryLayoutMatchesTheFormat) {
    ASSERT_EQ(encrypt({"-m", "cast"}, "box.qex").status, 0);
    const std::string box = readFile(dir.path() / "box.qex");
    // The container header is 25 bytes, so at least that much must exist before the entries are
    // walked from offset 25.
    ASSERT_GT(box.size(), 25u);
    EXPECT_EQ(box.substr(0, 4), "QEXX");
    EXPECT_EQ(box[4], 6);         // password, CAST
    EXPECT_EQ(u16At(box, 5), 3);  // file count
    EXPECT_EQ(box[7], 0);         // headers not encrypted
    EXPECT_EQ(box[8], 1);         // case sensitive
    EXPECT_EQ(box[24], 0);        // not signed
    size_t at = 25;
    for (const char* name : {"a_data.bin", "b_empty.txt", "c_text.txt"}) {
        SCOPED_TRACE(name);
        const std::string plain = readFile(dir.path() / name);
        // Each entry opens with a 16-bit length, followed by that many header bytes.
        const uint16_t length = u16At(box, at);
        const std::string header = box.substr(at + 2, length);
        // The header is 38 fixed bytes plus the name, rounded up to a multiple of 8: a_data.bin
        // gives 38 + 10 = 48, and b_empty.txt gives 49, which rounds to 56.
        EXPECT_EQ(length, (38 + std::string(name).size() + 7) / 8 * 8);
        EXPECT_EQ(header.substr(0, 3), "QEX");
        EXPECT_EQ(header[3], 0);
        // Without -z, the fields at 4 and 8 must both equal the plaintext size.
        EXPECT_EQ(u32At(header, 4), plain.size());
        EXPECT_EQ(u32At(header, 8), plain.size());
        // zlib's crc32 seeded with 0 gives the standard CRC-32, computed without any of the
        // program's code.
        const uLong crc =
            crc32(0, reinterpret_cast<const Bytef*>(plain.data()), static_cast<uInt>(plain.size()));
        EXPECT_EQ(u32At(header, 16), static_cast<uint32_t>(crc));
        // Byte 37 holds the name's length, and the name itself starts at 38.
        EXPECT_EQ(header.substr(38, static_cast<unsigned char>(header[37])), name);
        // The next entry starts after the 2-byte length, the header, 8 more bytes and the data
        // padded to 8. For a_data.bin that is 25 + 2 + 48 + 8 + 20008 = 20091.
        const size_t next = at + 2 + length + 8 + (plain.size() + 7) / 8 * 8;
        EXPECT_EQ(u32At(header, 20), next);
        at = next;
    }
    // The last entry's next offset must land exactly on the file's end, with no trailing bytes.
    EXPECT_EQ(at, box.size());
}

TEST_F(RoundTrip, ArmourFileFraming) {
    ASSERT_EQ(encrypt({"--armor", "-m", "cascade"}, "box.asc").status, 0);
    const std::string text = readFile(dir.path() / "box.asc");
    // The armour starts with a save hint naming the output file, a blank line and a Begin line,
    // all ending in CR LF.
    EXPECT_EQ(text.rfind("Save this file as box.asc\r\n\r\nBegin QEXX08\r\n", 0), 0u);
    EXPECT_TRUE(text.ends_with("\r\nEnd QEX\r\n"));
    // first is the index just past the Begin line's ending.
    const size_t first = text.find("08\r\n") + 4;
    const size_t end = text.find("\r\nEnd QEX");
    // end + 2 counts the CR LF that closes the last data line, so the span is a whole number of
    // 66-byte lines.
    EXPECT_EQ((end + 2 - first) % 66, 0u);  // 64 characters and CR LF per line
}

TEST_F(RoundTrip, ArmourToStandardOutputDecrypts) {
    std::vector<std::string> args = {"encrypt",    "-o",          "-",         "--password-file",
                                     "pw",         "-a",          "-m",        "pc1",
                                     "a_data.bin", "b_empty.txt", "c_text.txt"};
    RunResult r = sarvel(args, dir.path());
    ASSERT_EQ(r.status, 0) << r.err;
    // Written to standard output there is no file name, so the save hint names MESSAGE.QEX.
    EXPECT_EQ(r.out.rfind("Save this file as MESSAGE.QEX\r\n\r\nBegin QEXX05\r\n", 0), 0u);
    writeFile(dir.path() / "piped.qex", r.out);
    expectDecryptedCopies("piped.qex");
}

TEST_F(RoundTrip, StandardInputIsEncryptedAsTextWithTheTextOption) {
    // The input mixes LF and CR LF endings and ends with two empty lines.
    RunResult r = sarvel({"encrypt", "--text", "-o", "note.qex", "--password-file", "pw"},
                         dir.path(), "first line\nsecond\r\nthird\n\n\n");
    ASSERT_EQ(r.status, 0) << r.err;
    r = sarvel({"list", "note.qex", "--password-file", "pw"}, dir.path());
    // Standard input is stored under the name message.txt.
    EXPECT_NE(r.out.find("message.txt "), std::string::npos) << r.out;
    r = sarvel({"decrypt", "note.qex", "--stdout", "--password-file", "pw"}, dir.path());
    ASSERT_EQ(r.status, 0) << r.err;
    // Every line ending comes back as CR LF and the trailing empty lines are gone: three lines go
    // in and three CR LF lines come out.
    EXPECT_EQ(r.out, "first line\r\nsecond\r\nthird\r\n");

    // Empty input with --text is refused with status 1 and writes no file, unlike plain encrypt of
    // empty input.
    r = sarvel({"encrypt", "--text", "-o", "none.qex", "--password-file", "pw"}, dir.path(), "");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Nothing to encrypt, the editor is empty."), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(dir.path() / "none.qex"));
}

TEST_F(RoundTrip, SplitPiecesDecryptFromTheFirst) {
    writeFile(dir / "big.bin", randomBytes(3000, 7));
    RunResult r = sarvel(
        {"encrypt", "--armor", "--split", "3", "-o", "big.qex", "--password-file", "pw", "big.bin"},
        dir.path());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("has been split into 3 files\nwith extensions of .P01 through .P03"),
              std::string::npos)
        << r.err;
    // The second piece begins with a bare Begin QEX, without the 08 that follows QEXX in a whole
    // container.
    EXPECT_EQ(
        readFile(dir.path() / "big.P02").rfind("Save this file as big.P02\r\n\r\nBegin QEX\r\n", 0),
        0u);
    // Only P01 is named; the later pieces are picked up from beside it.
    r = sarvel({"decrypt", "big.P01", "-C", "out", "--password-file", "pw"}, dir.path());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readFile(dir.path() / "out" / "big.bin"), readFile(dir.path() / "big.bin"));

    // The split command on its own, into two pieces, after removing the earlier ones.
    for (const char* p : {"big.P01", "big.P02", "big.P03"}) fs::remove(dir.path() / p);
    fs::remove(dir.path() / "out" / "big.bin");
    // split works on the existing big.qex and takes no password.
    r = sarvel({"split", "big.qex", "-n", "2"}, dir.path());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(fs::exists(dir.path() / "big.P03"));
    r = sarvel({"decrypt", "big.P01", "-C", "out", "--password-file", "pw"}, dir.path());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readFile(dir.path() / "out" / "big.bin"), readFile(dir.path() / "big.bin"));

    // A count of 99 for this container fails with status 1; the check looks only for an extra P04.
    r = sarvel({"split", "big.qex", "-n", "99"}, dir.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_FALSE(fs::exists(dir.path() / "big.P04"));
}

TEST_F(RoundTrip, TestReportsACorruptedEntry) {
    ASSERT_EQ(encrypt({"-m", "blowfish"}, "box.qex").status, 0);
    std::string box = readFile(dir.path() / "box.qex");
    // Offset 25 (container header) + 2 (length) + 48 (a_data.bin header) + 8 + 100 lands 100 bytes
    // into the first entry's data.
    box[25 + 2 + 48 + 8 + 100] ^= 0x01;  // a data byte of the first entry
    writeFile(dir.path() / "box.qex", box);
    RunResult r = sarvel({"test", "box.qex", "--password-file", "pw"}, dir.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("sarvel: warning: CRC-32 failure for a_data.bin"), std::string::npos)
        << r.err;
    // Only the damaged entry is named; b_empty.txt must not appear among the warnings.
    EXPECT_EQ(r.err.find("b_empty.txt"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace sarvel::clitest
