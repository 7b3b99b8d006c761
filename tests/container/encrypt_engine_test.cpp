// The encryption engine: the bytes it writes checked against the documented layout with an
// independent OpenSSL decoder, round trips through every target, and its messages.

#include "container/encrypt_engine.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <zlib.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <functional>
#include <map>

#include "container/decrypt_engine.h"
#include "container/sfx_builder.h"
#include "container/split_file.h"
#include "container_test_util.h"
#include "platform/file_paths.h"

namespace sarvel::testing {
namespace {

// Password for the containers here; the case-folding test types its own.
constexpr const char* kPassword = "correct horse";

// Builds a file-list request that writes a binary container, using Blowfish unless another
// algorithm is given.
EncryptRequest FileRequest(const std::vector<std::string>& files, const std::string& output,
                           Algorithm algorithm = Algorithm::Blowfish) {
    EncryptRequest r;
    r.source = EncryptSource::FileList;
    r.target = EncryptTarget::BinaryFile;
    r.algorithm = algorithm;
    r.files = files;
    r.outputPath = output;
    return r;
}

// Each call gives RunEncryption a fresh generator built from the same seed.
EncryptResult Encrypt(const EncryptRequest& request, RecordingInteraction& ui) {
    GeneralRandom random(20240601);
    return RunEncryption(request, ui, random);
}

// zlib CRC-32 of the whole buffer, the value compared with the CRC field of an entry header.
uint32_t ZlibCrc(const Bytes& data) {
    return static_cast<uint32_t>(crc32(0L, data.data(), static_cast<uInt>(data.size())));
}

// Sets both access and modification time to t whole seconds. The result of utimensat is not
// checked.
void SetMtime(const std::string& path, std::time_t t) {
    struct timespec times[2] = {{t, 0}, {t, 0}};
    utimensat(AT_FDCWD, path.c_str(), times, 0);
}

// One entry as the documented layout describes it, parsed without our reader.
struct RawEntry {
    // Offset of the entry's first byte. That is the header IV when headers are encrypted,
    // otherwise L.
    uint64_t start = 0;
    // L, the header length in bytes, read little-endian from the two bytes before the header.
    uint16_t length = 0;
    Bytes header;  // plain
    // The 8 bytes just before the data, used as the IV to decipher it.
    Bytes dataIv;
    Bytes data;  // deciphered, padding removed
};

// Walks a binary password container from offset base (after a stub) with the oracle.
std::vector<RawEntry> ParseWithOracle(const Bytes& file, size_t base, const std::string& password,
                                      Oracle& oracle, bool caseSensitiveExpected = true) {
    // The container must start with QEXX at base. The byte after it is the type, which is read
    // back as 5 plus the algorithm.
    EXPECT_EQ(0, std::memcmp(file.data() + base, "QEXX", 4));
    uint8_t type = file[base + 4];
    Algorithm algorithm = static_cast<Algorithm>(type - 5);
    // h is the header after the type byte. It holds the count in h[0..1], the headers-encrypted
    // flag in h[2] and the case flag in h[3]. The key comes from the password and h + 4, and
    // h[17..18] must equal the oracle's check value over h + 9.
    const uint8_t* h = file.data() + base + 5;
    uint16_t count = static_cast<uint16_t>(h[0] | h[1] << 8);
    bool encryptedHeaders = h[2] == 1;
    EXPECT_EQ(caseSensitiveExpected ? 1 : 0, h[3]);
    oracle.keyFromPassword(algorithm, password, h + 4);
    EXPECT_EQ(oracle.checkValue(h + 9), static_cast<uint16_t>(h[17] | h[18] << 8)) << "check value";
    // Entries begin 25 bytes after base: 5 for the magic and type, 20 for the header.
    size_t at = base + 5 + 20;
    std::vector<RawEntry> out;
    for (uint16_t i = 0; i < count; ++i) {
        RawEntry e;
        e.start = at;
        Bytes headerIv;
        // With encrypted headers, an 8-byte IV precedes L. L itself is read unenciphered and
        // counts the enciphered header bytes.
        if (encryptedHeaders) {
            headerIv.assign(file.begin() + static_cast<long>(at),
                            file.begin() + static_cast<long>(at) + 8);
            at += 8;
        }
        e.length = static_cast<uint16_t>(file[at] | file[at + 1] << 8);
        at += 2;
        e.header.assign(file.begin() + static_cast<long>(at),
                        file.begin() + static_cast<long>(at + e.length));
        if (encryptedHeaders) e.header = oracle.decrypt(headerIv.data(), e.header);
        at += e.length;
        EXPECT_EQ(0, std::memcmp(e.header.data(), "QEX", 3));
        // The stored size is at header offset 8 and sets how many data bytes follow the data IV.
        uint32_t stored = GetU32(&e.header[8]);
        e.dataIv.assign(file.begin() + static_cast<long>(at),
                        file.begin() + static_cast<long>(at) + 8);
        at += 8;
        // Data is enciphered in 8-byte blocks, so 100 stored bytes occupy 104 and 0 occupy none.
        // The padding is cut off after deciphering.
        size_t padded = (stored + 7) & ~size_t{7};
        Bytes cipher(file.begin() + static_cast<long>(at),
                     file.begin() + static_cast<long>(at + padded));
        e.data = oracle.decrypt(e.dataIv.data(), cipher);
        e.data.resize(stored);
        at += padded;
        // Header offset 20 holds the absolute offset of the next entry, counted from the start of
        // the file, including any stub before base.
        EXPECT_EQ(at, GetU32(&e.header[20])) << "next-entry position of entry " << i;
        out.push_back(e);
    }
    EXPECT_EQ(at, file.size()) << "the last entry ends the file";
    return out;
}

// Two files, one 100 bytes and one empty, are written in Blowfish and checked byte by byte. The
// container header is read directly, and each entry header and its data through ParseWithOracle.
TEST(EncryptLayout, BinaryContainerMatchesHandComputedLayout) {
    TempDir dir;
    Bytes first = PatternBytes(100, 1);
    WriteBytes(dir / "ab", first);
    WriteBytes(dir / "abcdefghij", {});
    // 2021-03-04 15:06:09 local time. mktime counts months from 0 and years from 1900, and
    // tm_isdst -1 lets it decide on daylight saving.
    std::tm when{};
    when.tm_year = 2021 - 1900;
    when.tm_mon = 2;
    when.tm_mday = 4;
    when.tm_hour = 15;
    when.tm_min = 6;
    when.tm_sec = 9;
    when.tm_isdst = -1;
    SetMtime(dir / "ab", std::mktime(&when));
    RecordingInteraction ui;
    ui.queueNewPassword(kPassword);
    EncryptResult result =
        Encrypt(FileRequest({dir / "ab", dir / "abcdefghij"}, dir / "out.qex"), ui);
    ASSERT_TRUE(result.status.done());
    EXPECT_EQ(ui.texts(), std::vector<std::string>{
                              "2 files encrypted to out.qex with the 160-bit Blowfish algorithm."});

    // Each entry is its 2-byte L, the header, an 8-byte data IV and the data padded to 8 bytes.
    // The 100-byte file takes 104, the empty file none.
    Bytes file = ReadBytes(dir / "out.qex");
    ASSERT_EQ(237u, file.size());  // 5 + 20 + (2 + 40 + 8 + 104) + (2 + 48 + 8)
    // Type 7 is Blowfish's, matching the 5 plus algorithm that ParseWithOracle reads back.
    EXPECT_EQ(7, file[4]);
    EXPECT_EQ(2, file[5]);  // file count, little-endian
    EXPECT_EQ(0, file[6]);
    EXPECT_EQ(0, file[7]);     // headers not encrypted
    EXPECT_EQ(1, file[8]);     // case sensitive
    EXPECT_EQ(0, file[24]);    // not signed
    EXPECT_EQ(40, file[25]);   // L for a 2-character name
    // The first entry ends at 25 + 2 + 40 + 8 + 104 = 179, so byte 179 is the second entry's L.
    EXPECT_EQ(48, file[179]);  // L for a 10-character name

    Oracle oracle;
    std::vector<RawEntry> entries = ParseWithOracle(file, 0, kPassword, oracle);
    ASSERT_EQ(2u, entries.size());
    const Bytes& h1 = entries[0].header;
    EXPECT_EQ(0, h1[3]);
    EXPECT_EQ(100u, GetU32(&h1[4]));
    EXPECT_EQ(100u, GetU32(&h1[8]));
    // Year 41 is 2021, month 3, day 4, 15:06. The 9 seconds are stored as 4 two-second units, so
    // the odd second is lost.
    uint32_t expectedDate = ((41u << 9 | 3u << 5 | 4u) << 16) | (15u << 11 | 6u << 5 | 4u);
    EXPECT_EQ(expectedDate, GetU32(&h1[12]));
    EXPECT_EQ(ZlibCrc(first), GetU32(&h1[16]));
    EXPECT_EQ(179u, GetU32(&h1[20]));
    EXPECT_EQ(8, h1[24]);
    // Header bytes 25 to 32 hold NO-ALIAS, byte 37 the name length and byte 38 onward the name.
    // For these two files, L is 38 plus the name length.
    EXPECT_EQ("NO-ALIAS", std::string(h1.begin() + 25, h1.begin() + 33));
    EXPECT_EQ(2, h1[37]);
    EXPECT_EQ("ab", std::string(h1.begin() + 38, h1.begin() + 40));
    EXPECT_EQ(first, entries[0].data);

    const Bytes& h2 = entries[1].header;
    EXPECT_EQ(0u, GetU32(&h2[4]));
    EXPECT_EQ(0u, GetU32(&h2[8]));  // an empty entry has no data bytes
    EXPECT_EQ(0u, GetU32(&h2[16]));
    EXPECT_EQ(237u, GetU32(&h2[20]));  // right after its data IV, the end of the file
    EXPECT_EQ("abcdefghij", std::string(h2.begin() + 38, h2.begin() + 48));
}

// Checks all algorithms with both header modes, including a 255-character name, as decoded by the
// oracle rather than by the engine.
TEST(EncryptLayout, OpenSslDecodesEveryAlgorithmWithPlainAndEncryptedHeaders) {
    TempDir dir;
    Bytes data = PatternBytes(20000, 7);  // three chunks, the last one padded
    WriteBytes(dir / "data.bin", data);
    std::string longName(255, 'n');
    WriteBytes(dir / longName, PatternBytes(13, 3));
    Oracle oracle;
    for (Algorithm algorithm : kAllAlgorithms) {
        for (bool encryptHeaders : {false, true}) {
            SCOPED_TRACE(std::string(AlgorithmName(algorithm)) +
                         (encryptHeaders ? " encrypted headers" : ""));
            RecordingInteraction ui;
            ui.queueNewPassword("MIXED case", false);
            EncryptRequest r =
                FileRequest({dir / "data.bin", dir / longName}, dir / "out.qex", algorithm);
            r.encryptHeaders = encryptHeaders;
            ASSERT_TRUE(Encrypt(r, ui).status.done());
            Bytes file = ReadBytes(dir / "out.qex");
            EXPECT_EQ(5 + static_cast<int>(algorithm), file[4]);
            // The password was typed as MIXED case with case sensitivity off. The oracle derives
            // the key from the upper-case form and expects case flag 0.
            std::vector<RawEntry> entries = ParseWithOracle(file, 0, "MIXED CASE", oracle, false);
            ASSERT_EQ(2u, entries.size());
            EXPECT_EQ(data, entries[0].data);
            // 38 fixed bytes plus 255 name bytes make 293, and L is expected to read 296 in both
            // header modes.
            EXPECT_EQ(296, entries[1].length);
            EXPECT_EQ(PatternBytes(13, 3), entries[1].data);
        }
    }
}

// Decrypts whatever a target produced back through the engine, all entries, into a map.
std::map<std::string, Bytes> DecryptAll(const OpenRequest& open, const std::string& password) {
    // Queues the one password the engine will ask for, then opens the request as given, whether it
    // is a file, armoured lines or a stub offset.
    RecordingInteraction ui;
    ui.queuePassword(password);
    DecryptEngine engine(ui);
    EXPECT_TRUE(engine.Open(open)) << ::testing::PrintToString(ui.texts());
    DecryptRequest request;
    for (size_t i = 0; i < engine.entries().size(); ++i) request.selected.push_back(i);
    // The sink has no per-entry boundary; count the bytes against the listed sizes.
    std::map<std::string, Bytes> ordered;
    Bytes all;
    request.sink = [&](const uint8_t* data, size_t length) {
        all.insert(all.end(), data, data + length);
        return true;
    };
    DecryptResult result = engine.Decrypt(request);
    EXPECT_TRUE(result.status.done()) << ::testing::PrintToString(ui.texts());
    size_t at = 0;
    // Slices the joined output by each entry's plainSize in listing order, keyed by long name.
    // Output that runs short breaks off early, and the final check against all.size() catches it.
    for (const auto& e : engine.entries()) {
        size_t n = e.header.plainSize;
        if (at + n > all.size()) break;
        ordered[e.header.longName] =
            Bytes(all.begin() + static_cast<long>(at), all.begin() + static_cast<long>(at + n));
        at += n;
    }
    EXPECT_EQ(at, all.size());
    return ordered;
}

// Every algorithm is crossed with compression on and off, plain and encrypted headers, and four
// targets. Each result is decrypted back through the engine, and the three files must return
// unchanged.
TEST(EncryptRoundTrip, EveryAlgorithmCompressionHeaderModeAndTarget) {
    TempDir dir;
    Bytes text = PatternBytes(20000, 0, 20);  // compresses
    Bytes noise = PatternBytes(9000, 5);      // does not: stored instead
    WriteBytes(dir / "text.txt", text);
    WriteBytes(dir / "noise.bin", noise);
    WriteBytes(dir / "empty", {});
    Bytes stub = PatternBytes(1234, 9);
    WriteBytes(dir / "stub.dat", stub);
    const std::vector<std::string> files = {dir / "empty", dir / "noise.bin", dir / "text.txt"};
    for (Algorithm algorithm : kAllAlgorithms) {
        for (bool compress : {false, true}) {
            for (bool headers : {false, true}) {
                for (EncryptTarget target : {EncryptTarget::BinaryFile, EncryptTarget::AsciiFile,
                                             EncryptTarget::Editor, EncryptTarget::SelfExtract}) {
                    SCOPED_TRACE(::testing::Message() << AlgorithmName(algorithm) << " compress="
                                                      << compress << " headers=" << headers
                                                      << " target=" << static_cast<int>(target));
                    RecordingInteraction ui;
                    ui.queueNewPassword(kPassword);
                    ui.replies.push_back(Reply::Ok);  // result
                    ui.replies.push_back(Reply::No);  // split question (ASCII file)
                    EncryptRequest r = FileRequest(files, dir / "out.qex", algorithm);
                    r.target = target;
                    r.compress = compress;
                    r.encryptHeaders = headers;
                    r.stubPath = dir / "stub.dat";
                    EncryptResult result = Encrypt(r, ui);
                    ASSERT_TRUE(result.status.done()) << ::testing::PrintToString(ui.texts());
                    OpenRequest open;
                    open.path = dir / "out.qex";
                    // The editor target writes no file, so the armour lines are opened as editor
                    // text instead. They begin and end with fixed marker lines.
                    if (target == EncryptTarget::Editor) {
                        open.source = DecryptSource::Editor;
                        open.textLines = result.armourLines;
                        EXPECT_EQ("Save this file as MESSAGE.QEX", result.armourLines.front());
                        EXPECT_EQ("End QEX", result.armourLines.back());
                    }
                    // The self-extracting file is the stub's bytes followed by the container, so
                    // the reader starts at the stub's size.
                    if (target == EncryptTarget::SelfExtract) {
                        Bytes file = ReadBytes(dir / "out.qex");
                        ASSERT_TRUE(std::equal(stub.begin(), stub.end(), file.begin()));
                        EXPECT_EQ(0, std::memcmp(file.data() + stub.size(), "QEXX", 4));
                        open.startOffset = stub.size();
                    }
                    auto plain = DecryptAll(open, kPassword);
                    EXPECT_EQ(Bytes{}, plain["empty"]);
                    EXPECT_EQ(noise, plain["noise.bin"]);
                    EXPECT_EQ(text, plain["text.txt"]);
                }
            }
        }
    }
}

// The stub is 777 bytes, and the single entry's positions must still be absolute.
TEST(EncryptRoundTrip, SelfExtractPositionsCountFromTheStubAndUseTheAlgorithmsStub) {
    TempDir dir;
    WriteBytes(dir / "a", PatternBytes(500, 2));
    Bytes stub = PatternBytes(777, 4);
    WriteBytes(dir / "stub", stub);
    RecordingInteraction ui;
    ui.queueNewPassword(kPassword);
    EncryptRequest r = FileRequest({dir / "a"}, dir / "x.exe", Algorithm::Cascade);
    r.target = EncryptTarget::SelfExtract;
    r.stubPath = dir / "stub";
    ASSERT_TRUE(Encrypt(r, ui).status.done());
    Bytes file = ReadBytes(dir / "x.exe");
    Oracle oracle;
    auto entries = ParseWithOracle(file, stub.size(), kPassword, oracle);
    ASSERT_EQ(1u, entries.size());
    // The one entry's next-entry offset equals the file size. Positions therefore count from the
    // first stub byte, not from the container.
    EXPECT_EQ(file.size(), GetU32(&entries[0].header[20]));
    EXPECT_GT(GetU32(&entries[0].header[20]), stub.size());
    // Type 8 for Cascade, as 5 plus the algorithm.
    EXPECT_EQ(8, file[stub.size() + 4]);

    // Without a stub path the stub is looked up beside the program, by algorithm.
    EXPECT_EQ(std::string(SARVEL_BIN_DIR) + "/QEXSFX3.DAT", DefaultStubPath(Algorithm::Cascade));
    EXPECT_EQ(std::string(SARVEL_BIN_DIR) + "/QEXSFX0.DAT", DefaultStubPath(Algorithm::Pc1));

    // The stub path names a file that does not exist in dir. The run stops with one error before
    // creating y.exe.
    RecordingInteraction missing;
    missing.queueNewPassword(kPassword);
    EncryptRequest m = FileRequest({dir / "a"}, dir / "y.exe", Algorithm::Cascade);
    m.target = EncryptTarget::SelfExtract;
    m.stubPath = dir / "QEXSFX3.DAT";
    EXPECT_FALSE(Encrypt(m, missing).status.done());
    EXPECT_EQ(std::vector<std::string>{"Error opening " + (dir / "QEXSFX3.DAT")}, missing.texts());
    EXPECT_FALSE(FileExists(dir / "y.exe"));
}

// Noise that does not shrink keeps method 0 and all 30000 bytes stored. Repetitive text gets
// method 1 and under 4000 stored bytes, so the choice is made per entry.
TEST(EncryptCompression, FallsBackToStoredWhenCompressionDoesNotPay) {
    TempDir dir;
    WriteBytes(dir / "noise", PatternBytes(30000, 11));
    WriteBytes(dir / "text", PatternBytes(30000, 0, 20));
    RecordingInteraction ui;
    ui.queueNewPassword(kPassword);
    EncryptRequest r = FileRequest({dir / "noise", dir / "text"}, dir / "out.qex");
    r.compress = true;
    ASSERT_TRUE(Encrypt(r, ui).status.done());
    Oracle oracle;
    auto entries = ParseWithOracle(ReadBytes(dir / "out.qex"), 0, kPassword, oracle);
    ASSERT_EQ(2u, entries.size());
    EXPECT_EQ(0, entries[0].header[3]);
    EXPECT_EQ(30000u, GetU32(&entries[0].header[8]));
    EXPECT_EQ(1, entries[1].header[3]);
    EXPECT_LT(GetU32(&entries[1].header[8]), 4000u);
}

TEST(EncryptText, TrailingEmptyLinesDoNotCountAndTextComesBackAsLines) {
    RecordingInteraction ui;
    ui.queueNewPassword(kPassword);
    EncryptRequest r;
    r.source = EncryptSource::Editor;
    r.target = EncryptTarget::Clipboard;
    r.algorithm = Algorithm::Cast;
    // The two trailing empty lines are dropped. Only the first line counts toward the entry's five
    // plain bytes, and it decrypts back as the single line abc.
    r.textLines = {"abc", "", ""};
    EncryptResult result = Encrypt(r, ui);
    ASSERT_TRUE(result.status.done());
    EXPECT_EQ(ui.texts().front(), "Editor encrypted to Clipboard with the 128-bit CAST algorithm.");
    EXPECT_EQ("Begin QEXX06", result.armourLines[2]);

    RecordingInteraction dui;
    dui.queuePassword(kPassword);
    DecryptEngine engine(dui);
    OpenRequest open;
    open.source = DecryptSource::Clipboard;
    open.textLines = result.armourLines;
    ASSERT_TRUE(engine.Open(open));
    ASSERT_EQ(1u, engine.entries().size());
    EXPECT_EQ(5u, engine.entries()[0].header.plainSize);
    // Text that has no file name gets message.txt as both its long and its short name.
    EXPECT_EQ("message.txt", engine.entries()[0].header.longName);
    EXPECT_EQ("message.txt", engine.entries()[0].header.shortName);
    DecryptRequest request;
    request.selected = {0};
    request.target = DecryptTarget::Editor;
    DecryptResult back = engine.Decrypt(request);
    EXPECT_EQ(std::vector<std::string>{"abc"}, back.textLines);
    EXPECT_EQ("message.txt decrypted into editor.", dui.texts().back());
}

// A confirmation is asked only when the ciphertext goes to the other place than the text came
// from. The clear flags always follow the source, and encrypting in place clears it without
// asking.
TEST(EncryptText, WipeStepAsksForTextAndHandsTheFileListOn) {
    struct Case {
        EncryptSource source;
        EncryptTarget target;
        std::vector<std::string> expectedQuestions;
        bool clearEditor, clearClipboard;
    };
    const Case cases[] = {
        {EncryptSource::Editor,
         EncryptTarget::Clipboard,
         {"Wipe plaintext from editor?"},
         true,
         false},
        {EncryptSource::Editor, EncryptTarget::Editor, {}, true, false},
        {EncryptSource::Clipboard,
         EncryptTarget::Editor,
         {"Wipe plaintext from clipboard?"},
         false,
         true},
        {EncryptSource::Clipboard, EncryptTarget::Clipboard, {}, false, true},
    };
    for (const Case& c : cases) {
        RecordingInteraction ui;
        ui.queueNewPassword(kPassword);
        EncryptRequest r;
        r.source = c.source;
        r.target = c.target;
        r.textLines = {"hello"};
        r.wipePlaintext = true;
        EncryptResult result = Encrypt(r, ui);
        ASSERT_TRUE(result.status.done());
        std::vector<std::string> questions;
        for (const auto& m : ui.messages) {
            if (m.box == Box::Confirmation) questions.push_back(m.text);
        }
        EXPECT_EQ(c.expectedQuestions, questions);
        EXPECT_EQ(c.clearEditor, result.clearEditor);
        EXPECT_EQ(c.clearClipboard, result.clearClipboard);
    }

    // For a file list, wiping is left to the wipeFiles callback, which receives exactly the listed
    // paths.
    TempDir dir;
    WriteText(dir / "a", "alpha");
    RecordingInteraction ui;
    ui.queueNewPassword(kPassword);
    EncryptRequest r = FileRequest({dir / "a"}, dir / "out.qex");
    r.wipePlaintext = true;
    std::vector<std::string> handed;
    r.wipeFiles = [&](const std::vector<std::string>& files, Interaction&) { handed = files; };
    ASSERT_TRUE(Encrypt(r, ui).status.done());
    EXPECT_EQ(std::vector<std::string>{dir / "a"}, handed);
}

// Each bad request gives exactly one message. It stops before the new password is asked and before
// any file is created, and where two checks would fail, the earlier one reports.
TEST(EncryptChecks, RefusalsComeBeforeAnyOutputInTheirOrder) {
    TempDir dir;
    WriteText(dir / "a", "alpha");
    // A signer whose digest calls do nothing and whose finish gives no signature. Only its
    // presence on the request matters here.
    struct FakeSigner : PlaintextSigner {
        void begin() override {}
        void update(const uint8_t*, size_t) override {}
        std::optional<SignatureBlock> finish(Interaction&) override { return std::nullopt; }
    } signer;
    struct Case {
        const char* name;
        std::function<void(EncryptRequest&)> edit;
        Box box;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"password disabled",
         [](EncryptRequest& r) {
             r.passwordEncryptionDisabled = true;
             r.target = EncryptTarget::SelfExtract;
         },
         Box::Information, "Password encryption has been disabled in Configure/Trustees."},
        {"self-extract signed",
         [&](EncryptRequest& r) {
             r.target = EncryptTarget::SelfExtract;
             r.signer = &signer;
             r.files.push_back(r.files[0]);
         },
         Box::Information,
         "Cannot use public key encryption or digital\rsignatures with Self-Extracting files."},
        {"duplicates", [](EncryptRequest& r) { r.files.push_back(r.files[0]); }, Box::Error,
         "File list contains duplicate file names."},
        {"empty editor",
         [](EncryptRequest& r) {
             r.source = EncryptSource::Editor;
             r.textLines = {""};
         },
         Box::Information, "Nothing to encrypt, the editor is empty."},
        {"no clipboard text",
         [](EncryptRequest& r) {
             r.source = EncryptSource::Clipboard;
             r.clipboardHasText = false;
         },
         Box::Information, "Nothing to encrypt, there is no text on the clipboard."},
        {"output is an input", [&](EncryptRequest& r) { r.outputPath = dir / "a"; }, Box::Error,
         "Cannot write " + (dir / "a") + ":\rit is one of the files being read."},
        {"unlisted file", [&](EncryptRequest& r) { r.files.push_back(dir / "missing"); },
         Box::Error, "Error opening " + (dir / "missing")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingInteraction ui;
        ui.queueNewPassword(kPassword);
        EncryptRequest r = FileRequest({dir / "a"}, dir / "out.qex");
        c.edit(r);
        EncryptResult result = Encrypt(r, ui);
        EXPECT_FALSE(result.status.done());
        ASSERT_EQ(1u, ui.messages.size());
        EXPECT_EQ(c.box, ui.messages[0].box);
        EXPECT_EQ(c.message, ui.messages[0].text);
        // The queued new password is still unused, so it was never asked.
        EXPECT_EQ(1u, ui.newPasswords.size()) << "no password asked";
        EXPECT_EQ(std::vector<std::string>{"a"}, dir.listing());
        Bytes kept = ReadBytes(dir / "a");
        EXPECT_EQ("alpha", std::string(kept.begin(), kept.end()));
    }

    // A missing output folder passes the early checks and is reported only when the output is
    // created.
    RecordingInteraction ui;
    ui.queueNewPassword(kPassword);
    EXPECT_FALSE(Encrypt(FileRequest({dir / "a"}, dir / "no/such/out.qex"), ui).status.done());
    EXPECT_EQ(std::vector<std::string>{"Error creating " + (dir / "no/such/out.qex")}, ui.texts());
}

TEST(EncryptChecks, PlaintextOf4GiBIsRefusedBeforeAnythingIsWritten) {
    TempDir dir;
    { std::ofstream touch(dir / "huge"); }
    if (truncate((dir / "huge").c_str(), int64_t{1} << 32) != 0)
        GTEST_SKIP() << "no sparse files here";
    RecordingInteraction ui;
    ui.queueNewPassword(kPassword);
    EXPECT_FALSE(Encrypt(FileRequest({dir / "huge"}, dir / "out.qex"), ui).status.done());
    EXPECT_EQ(
        std::vector<std::string>{(dir / "huge") +
                                 " is 4 GB or larger.\rA QEX file cannot hold files of that size."},
        ui.texts());
    // The size refusal also comes before the new password is asked.
    EXPECT_EQ(1u, ui.newPasswords.size());
    EXPECT_FALSE(FileExists(dir / "out.qex"));
}

TEST(EncryptCancel, CancelLeavesNoOutputAndKeepsTheOldTarget) {
    TempDir dir;
    WriteBytes(dir / "big", PatternBytes(100000, 3));
    // The same cancel is tried for the binary and the ASCII target, each time over an out.qex that
    // already holds text.
    for (EncryptTarget target : {EncryptTarget::BinaryFile, EncryptTarget::AsciiFile}) {
        WriteText(dir / "out.qex", "previous content");
        RecordingInteraction ui;
        ui.queueNewPassword(kPassword);
        ui.cancelAfterProgressCalls = 3;
        EncryptRequest r = FileRequest({dir / "big"}, dir / "out.qex");
        r.target = target;
        EncryptResult result = Encrypt(r, ui);
        EXPECT_EQ(RunEnd::Cancelled, result.status.end);
        EXPECT_FALSE(result.status.done());
        EXPECT_EQ(std::vector<std::string>{"Encryption cancelled"}, ui.texts());
        Bytes kept = ReadBytes(dir / "out.qex");
        EXPECT_EQ("previous content", std::string(kept.begin(), kept.end()));
        EXPECT_EQ((std::vector<std::string>{"big", "out.qex"}), dir.listing())
            << "no temporary file left";
    }
}

// A file that disappears between the checks and its turn in the run.
class VanishingInteraction : public RecordingInteraction {
  public:
    // Removed at the first progress call, then cleared so later calls only record.
    std::string victim;
    bool progress(const Progress& state) override {
        if (!victim.empty()) {
            std::remove(victim.c_str());
            victim.clear();
        }
        return RecordingInteraction::progress(state);
    }
};

// b passes the early checks and then vanishes once progress starts. The run stops with
// SourceError, b's path and the ENOENT text, and leaves no output.
TEST(EncryptCancel, UnreadableListedFileStopsTheRunAndNamesIt) {
    TempDir dir;
    WriteText(dir / "a", "alpha");
    WriteText(dir / "b", "beta");
    VanishingInteraction ui;
    ui.victim = dir / "b";
    ui.queueNewPassword(kPassword);
    EncryptResult result = Encrypt(FileRequest({dir / "a", dir / "b"}, dir / "out.qex"), ui);
    EXPECT_EQ(RunEnd::SourceError, result.status.end);
    EXPECT_EQ(dir / "b", result.status.path);
    EXPECT_EQ(std::strerror(ENOENT), result.status.reason);
    EXPECT_EQ(std::vector<std::string>{"Error opening " + (dir / "b")}, ui.texts());
    EXPECT_EQ(std::vector<std::string>{"a"}, dir.listing());
}

TEST(EncryptCancel, WriteErrorNamesTheOutputAndTheSystemReason) {
    TempDir dir;
    WriteBytes(dir / "big", PatternBytes(100000, 5));
    // The threadsafe death-test style re-runs the test binary for the child instead of forking it
    // in the middle of the test.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child may not write past 4 KiB, so the container's data comes out short.
    const auto limitedRun = [&] {
        // Ignoring SIGXFSZ makes a write beyond the limit fail with EFBIG instead of killing the
        // child.
        std::signal(SIGXFSZ, SIG_IGN);
        // Soft limit of 4096 bytes on any file this process writes; the hard limit stays
        // unlimited.
        rlimit limit{4096, RLIM_INFINITY};
        setrlimit(RLIMIT_FSIZE, &limit);
        RecordingInteraction ui;
        ui.queueNewPassword(kPassword);
        const EncryptResult result = Encrypt(FileRequest({dir / "big"}, dir / "out.qex"), ui);
        const bool reported =
            result.status.end == RunEnd::WriteError && result.status.path == dir / "out.qex" &&
            result.status.reason == std::strerror(EFBIG) &&
            ui.texts() == std::vector<std::string>{"Write error, disk may be full.",
                                                   "Encryption cancelled"} &&
            ui.messages[0].topic == Topic::WriteError;
        // The child's exit code carries every check back to the parent: 0 only when all of them
        // held.
        std::exit(reported ? 0 : 1);
    };
    EXPECT_EXIT(limitedRun(), ::testing::ExitedWithCode(0), "");
    // Back in the parent, the folder holds only the input, so the short output was removed.
    EXPECT_EQ(std::vector<std::string>{"big"}, dir.listing()) << "no output left behind";
}

TEST(EncryptAscii, SplitQuestionThenPiecesThatDecryptAcrossTheirBoundaries) {
    TempDir dir;
    Bytes a = PatternBytes(2000, 21);
    Bytes b = PatternBytes(1500, 22);
    WriteBytes(dir / "a.bin", a);
    WriteBytes(dir / "b.bin", b);
    RecordingInteraction ui;
    ui.queueNewPassword(kPassword);
    // Ok answers the result message and Yes the split question that follows it. Three pieces are
    // asked for.
    ui.replies = {Reply::Ok, Reply::Yes};
    ui.splitPieces.push_back(3);
    EncryptRequest r = FileRequest({dir / "a.bin", dir / "b.bin"}, dir / "out.qex", Algorithm::Pc1);
    r.target = EncryptTarget::AsciiFile;
    EncryptResult result = Encrypt(r, ui);
    ASSERT_TRUE(result.status.done());
    // 20-byte header: 1 line; per entry 2 lines for L and its 48-byte header, and
    // ceil((8 + padded data) / 48) lines.
    uint32_t lines = 1 + (2 + (8 + 2000 + 47) / 48) + (2 + (8 + 1504 + 47) / 48);
    // For a, 2 + ceil(2008 / 48) = 44 lines; for b, 1500 is padded to 1504, giving 2 + ceil(1512 /
    // 48) = 34. With the header line that makes 79 lines, and the question reports 79 * 66 = 5214
    // bytes.
    EXPECT_EQ(lines, result.armourDataLines);
    ASSERT_GE(ui.messages.size(), 2u);
    EXPECT_EQ(Box::Confirmation, ui.messages[1].box);
    EXPECT_EQ("out.qex contains " + std::to_string(lines * 66) +
                  " bytes of data.\rWould you like to split it for e-mail delivery?",
              ui.messages[1].text);
    // The pieces are named out.P01 to out.P03 beside out.qex.
    ASSERT_TRUE(FileExists(dir / "out.P03"));

    OpenRequest open;
    // Opening the first piece reads the whole set, so both entries come back whole.
    open.path = dir / "out.P01";
    auto plain = DecryptAll(open, kPassword);
    EXPECT_EQ(a, plain["a.bin"]);
    EXPECT_EQ(b, plain["b.bin"]);

    // The second entry alone, which starts in a later piece.
    RecordingInteraction dui;
    dui.queuePassword(kPassword);
    DecryptEngine engine(dui);
    ASSERT_TRUE(engine.Open(open));
    EXPECT_EQ("ASCII format (split)", engine.info().formatLabel);
    DecryptRequest request;
    request.selected = {1};
    Bytes got;
    request.sink = [&](const uint8_t* d, size_t n) {
        got.insert(got.end(), d, d + n);
        return true;
    };
    EXPECT_TRUE(engine.Decrypt(request).status.done());
    EXPECT_EQ(b, got);
}

// Public-key run and signing through the attachment points, with stand-ins for the key work.
struct FakeWrapper : SessionKeyWrapper {
    // Two recipients and one trustee make the three key blocks written below.
    uint16_t recipientCount() const override { return 2; }
    uint8_t trusteeCount() const override { return 1; }
    uint8_t trusteeThreshold() const override { return 1; }
    // Fills the 20 session key bytes with 0xA0 upward, so the test can recompute the key it
    // expects.
    void drawSessionKey(Algorithm, SessionKey& key) override {
        for (size_t i = 0; i < 20; ++i) key[i] = static_cast<uint8_t>(0xA0 + i);
    }
    bool writeKeyBlocks(Algorithm, const SessionKey& key, KeyBlockSink& sink,
                        Interaction&) override {
        // Block i gets size code i, key id 0x01020304 + i, the session key XORed with 0x55 and
        // ephemeral bytes filled with 0x10 + i. A sink that fails stops the writing with false.
        for (uint8_t i = 0; i < 3; ++i) {
            KeyBlock block;
            block.sizeCode = i;
            block.keyId = 0x01020304u + i;
            for (size_t k = 0; k < 20; ++k) block.maskedKey[k] = key[k] ^ 0x55;
            block.ephemeral.fill(static_cast<uint8_t>(0x10 + i));
            if (!sink.writeKeyBlock(block)) return false;
        }
        return true;
    }
};

struct FakeUnlocker : SessionKeyUnlocker {
    PublicKeyContainer seen;
    std::optional<UnlockedKey> unlock(const PublicKeyContainer& c, std::string_view,
                                      Interaction&) override {
        // Keeps the container it was given, then recovers the key by undoing the XOR on the first
        // recipient's block.
        seen = c;
        UnlockedKey out;
        for (size_t k = 0; k < 20; ++k) out.key[k] = c.recipients[0].maskedKey[k] ^ 0x55;
        return out;
    }
};

// Records every plaintext byte between begin and finish and returns a fixed signature under key id
// 0xCAFEF00D, with r filled with 0x11 and s with 0x22.
struct DigestSigner : PlaintextSigner {
    Bytes seen;
    void begin() override { seen.clear(); }
    void update(const uint8_t* d, size_t n) override { seen.insert(seen.end(), d, d + n); }
    std::optional<SignatureBlock> finish(Interaction&) override {
        SignatureBlock block;
        block.sizeCode = 1;
        block.keyId = 0xCAFEF00D;
        block.r.fill(0x11);
        block.s.fill(0x22);
        return block;
    }
};

struct CollectingVerifier : SignatureVerifier {
    Bytes seen;
    std::optional<SignatureBlock> verified;
    // Always offers the signer's key id. verify only keeps the block for the test to inspect.
    std::optional<SignerIdentity> pickKey(Interaction&) override {
        return SignerIdentity{1, 0xCAFEF00D};
    }
    void begin() override { seen.clear(); }
    void update(const uint8_t* d, size_t n) override { seen.insert(seen.end(), d, d + n); }
    void verify(const SignatureBlock& block, Interaction&) override { verified = block; }
};

// A public-key, signed, compressed CAST container is written through the three interfaces, parsed
// by hand, then decrypted with the unlocker and verifier attached.
TEST(EncryptPublicKey, KeyBlocksAndSignatureLandWhereTheLayoutSays) {
    TempDir dir;
    Bytes a = PatternBytes(3000, 1);
    Bytes b = PatternBytes(5000, 0, 20);
    WriteBytes(dir / "a", a);
    WriteBytes(dir / "b", b);
    FakeWrapper wrapper;
    DigestSigner signer;
    RecordingInteraction ui;
    EncryptRequest r = FileRequest({dir / "a", dir / "b"}, dir / "pk.qex", Algorithm::Cast);
    r.publicKey = &wrapper;
    r.signer = &signer;
    r.compress = true;
    ASSERT_TRUE(Encrypt(r, ui).status.done());
    Bytes all = a;
    all.insert(all.end(), b.begin(), b.end());
    EXPECT_EQ(all, signer.seen) << "the signer sees every plaintext byte once, before compression";

    Bytes file = ReadBytes(dir / "pk.qex");
    // Type 10 here, for a public-key container with CAST.
    EXPECT_EQ(10, file[4]);
    // h follows the type byte. Its first byte is the file count low byte, and the counts,
    // threshold and signed flag sit further in.
    const uint8_t* h = file.data() + 5;
    EXPECT_EQ(2, h[0]);
    EXPECT_EQ(2, h[13]);  // recipients
    EXPECT_EQ(1, h[15]);  // trustees
    EXPECT_EQ(1, h[16]);  // threshold
    EXPECT_EQ(1, h[17]);  // signed
    Oracle oracle;
    Bytes session(20);
    for (size_t i = 0; i < 20; ++i) session[i] = static_cast<uint8_t>(0xA0 + i);
    // CAST takes session bytes 0..15 as its key, like the first 16 digest-area bytes.
    oracle.keyFromStandardDigest(Algorithm::Cast, Bytes(session.rbegin(), session.rend()));
    // The check value is the low 16 bits of the four bytes at h + 11.
    EXPECT_EQ(oracle.checkValue(h + 3), GetU32(h + 11) & 0xFFFF);
    // Key blocks begin right after the 18-byte public-key header.
    size_t at = 5 + 18;
    for (size_t i = 0; i < 3; ++i) {
        // Each block holds its size code, then the key id, then 16 key bytes with byte 15 at
        // offset 20. Then come (i + 1) * 64 ephemeral bytes, the last of which must be 0x10 + i.
        EXPECT_EQ(i, file[at]);
        EXPECT_EQ(0x01020304u + i, GetU32(&file[at + 1]));
        EXPECT_EQ(session[15] ^ 0x55, file[at + 5 + 15]);
        at += 1 + 4 + 16 + (i + 1) * 64;  // CAST carries 16 key bytes
        EXPECT_EQ(0x10 + i, file[at - 1]);
    }
    // The signature block follows the key blocks: size code 1, the key id, then r from offset 5
    // filled with 0x11. Offset 44 lies within s, filled with 0x22.
    EXPECT_EQ(1, file[at]);
    EXPECT_EQ(0xCAFEF00Du, GetU32(&file[at + 1]));
    EXPECT_EQ(0x11, file[at + 5]);
    EXPECT_EQ(0x22, file[at + 44]);

    FakeUnlocker unlocker;
    CollectingVerifier verifier;
    RecordingInteraction dui;
    DecryptEngine engine(dui);
    engine.setUnlocker(&unlocker);
    engine.setVerifier(&verifier);
    OpenRequest open;
    open.path = dir / "pk.qex";
    ASSERT_TRUE(engine.Open(open));
    EXPECT_EQ("Public Key", engine.info().keyLabel);
    EXPECT_EQ("Sig: +CAFEF00D", engine.info().signatureLabel);
    DecryptRequest request;
    request.selected = {0, 1};
    request.directory = dir / "";
    std::filesystem::create_directory(dir / "out");
    request.directory = dir / "out";
    ASSERT_TRUE(engine.Decrypt(request).status.done()) << ::testing::PrintToString(dui.texts());
    // The unlocker saw both recipients and the trustee. The trustee's block has size code 2, as
    // the third block written.
    ASSERT_EQ(2u, unlocker.seen.recipients.size());
    ASSERT_EQ(1u, unlocker.seen.trustees.size());
    EXPECT_EQ(2, unlocker.seen.trustees[0].sizeCode);
    // The verifier hashed the same plaintext the signer saw, the two files joined in order.
    EXPECT_EQ(all, verifier.seen);
    ASSERT_TRUE(verifier.verified.has_value());
    EXPECT_EQ(0xCAFEF00Du, verifier.verified->keyId);
    EXPECT_EQ((std::vector<std::string>{"Plaintext was signed with public key +CAFEF00D.\rWould "
                                        "you like to verify the signature?",
                                        "2 files decrypted."}),
              dui.texts());
    EXPECT_EQ(a, ReadBytes(dir / "out/a"));
    EXPECT_EQ(b, ReadBytes(dir / "out/b"));
}

}  // namespace
}  // namespace sarvel::testing
