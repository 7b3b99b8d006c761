// Large entries are read ahead and written behind the cipher on threads of their own: the
// bytes must be exactly those of the serial writer, and cancel and failures in the middle of
// a full pipeline must end the run as they always did.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>

#include "container/decrypt_engine.h"
#include "container/encrypt_engine.h"
#include "container/plaintext_reader.h"
#include "container_test_util.h"

namespace sarvel::testing {
namespace {

constexpr const char* kPassword = "pipeline password";
constexpr size_t kBig = 3 * 1024 * 1024 + 4321;  // many slabs, a short last chunk

// Lists "big" before "small", so the container's entry order, and the entry indices the decrypting
// tests select, follow this order.
EncryptRequest BigRequest(const TempDir& dir, EncryptTarget target, Algorithm algorithm) {
    EncryptRequest r;
    r.source = EncryptSource::FileList;
    r.target = target;
    r.algorithm = algorithm;
    r.files = {dir / "big", dir / "small"};
    r.outputPath = dir / "out.qex";
    return r;
}

// The pattern seeded with 17 is used when compression is on; the other is used when it is off.
// Both files get the same fixed access and modification time, so inputs taken from them do not
// vary between runs or machines.
void WriteInputs(const TempDir& dir, bool compressible) {
    WriteBytes(dir / "big", compressible ? PatternBytes(kBig, 0, 17) : PatternBytes(kBig, 9));
    WriteText(dir / "small", "a few bytes");
    for (const char* name : {"big", "small"}) {
        struct timespec times[2] = {{1700000000, 0}, {1700000000, 0}};
        utimensat(AT_FDCWD, (dir / name).c_str(), times, 0);
    }
}

// The password is queued before the run because the run asks for it through the interaction. The
// fixed generator seed makes every random value drawn during encryption repeat from run to run,
// which the digest comparison depends on.
EncryptResult EncryptWith(const EncryptRequest& request, RecordingInteraction& ui) {
    ui.queueNewPassword(kPassword);
    GeneralRandom random(777);
    return RunEncryption(request, ui, random);
}

// Writes two lowercase digits per byte, high nibble first, so 0xA3 becomes "a3", matching the form
// of the stored digests.
std::string Hex(const Bytes& bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    for (uint8_t b : bytes) {
        out += kDigits[b >> 4];
        out += kDigits[b & 15];
    }
    return out;
}

// The password and the reply to the encrypted-headers prompt are queued before Open, which
// consumes them. Every entry index is then selected. If Open fails, a default-constructed result
// is returned, so callers see a run that is not done.
DecryptResult DecryptAll(const std::string& container, const std::string& folder,
                         RecordingInteraction& ui) {
    DecryptEngine engine(ui);
    OpenRequest open;
    open.path = container;
    ui.queuePassword(kPassword);
    ui.answer(Topic::HeadersEncrypted, Reply::Ok);
    if (!engine.Open(open)) return {};
    DecryptRequest request;
    for (size_t i = 0; i < engine.entries().size(); ++i) request.selected.push_back(i);
    request.directory = folder;
    return engine.Decrypt(request);
}

// The digests were taken from the writer before reading and writing overlapped, with the same
// generator seed and inputs.
TEST(OverlappedEntries, ContainersAreByteForByteThoseOfTheSerialWriter) {
    // Each case mixes target, cipher, compression and header encryption, so both targets and four
    // algorithms go through the overlapped path.
    struct Case {
        EncryptTarget target;
        Algorithm algorithm;
        bool compress;
        bool encryptHeaders;
        const char* sha1;
    };
    const Case cases[] = {
        {EncryptTarget::BinaryFile, Algorithm::Blowfish, false, false,
         "be3bc9b0aae1c9962a0436f6554a1656d3a2385d"},
        {EncryptTarget::BinaryFile, Algorithm::Cascade, true, true,
         "fe9fe4fd4ef516781c1e086de31e6a9601a45def"},
        {EncryptTarget::AsciiFile, Algorithm::Pc1, true, false,
         "310f3fa2991cca359acc5db2198942890ab6bde3"},
        {EncryptTarget::AsciiFile, Algorithm::Cast, false, true,
         "54d133661c6b2b1f7c3272b85bdfae9934db8bba"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        WriteInputs(dir, c.compress);
        EncryptRequest request = BigRequest(dir, c.target, c.algorithm);
        request.compress = c.compress;
        request.encryptHeaders = c.encryptHeaders;
        RecordingInteraction ui;
        // On failure, the texts the run showed are printed to explain why.
        ASSERT_TRUE(EncryptWith(request, ui).status.done()) << ::testing::PrintToString(ui.texts());
        EXPECT_EQ(c.sha1, Hex(StandardSha1(ReadBytes(dir / "out.qex"))))
            << "target " << static_cast<int>(c.target) << ", algorithm "
            << static_cast<int>(c.algorithm);

        // The same container is decrypted back into a fresh folder. Both files must come out
        // unchanged and with no CRC failure, so the digest check is not the only proof.
        std::filesystem::create_directory(dir / "out");
        RecordingInteraction back;
        DecryptResult result = DecryptAll(dir / "out.qex", dir / "out", back);
        EXPECT_TRUE(result.status.done()) << ::testing::PrintToString(back.texts());
        EXPECT_EQ(0u, result.crcFailures);
        EXPECT_EQ(ReadBytes(dir / "big"), ReadBytes(dir / "out/big"));
        EXPECT_EQ(ReadBytes(dir / "small"), ReadBytes(dir / "out/small"));
    }
}

// The decryption reads a big entry's data ahead of the cipher until it moves to another
// entry: any selection of big and small entries decrypts to the original files.
TEST(OverlappedEntries, ReadAheadFollowsAnySelectionOfEntries) {
    TempDir dir;
    WriteInputs(dir, false);
    WriteBytes(dir / "big2", PatternBytes(2 * 1024 * 1024 + 3, 5));
    EncryptRequest request = BigRequest(dir, EncryptTarget::BinaryFile, Algorithm::Pc1);
    request.files.push_back(dir / "big2");
    RecordingInteraction ui;
    ASSERT_TRUE(EncryptWith(request, ui).status.done());
    const std::vector<std::string> names = {"big", "small", "big2"};
    // Indices refer to the order of request.files: 0 is big, 1 is small, 2 is big2. The selections
    // cover each big entry alone, two big entries with a small one skipped between them, and
    // small-then-big.
    const std::vector<std::vector<size_t>> selections = {{0}, {2}, {0, 2}, {1, 2}, {0, 1, 2}};
    for (const auto& selection : selections) {
        // Each selection starts from an empty folder, so files left by the previous one cannot
        // satisfy the listing check.
        std::filesystem::remove_all(dir / "out");
        std::filesystem::create_directory(dir / "out");
        RecordingInteraction back;
        DecryptEngine engine(back);
        OpenRequest open;
        open.path = dir / "out.qex";
        back.queuePassword(kPassword);
        ASSERT_TRUE(engine.Open(open));
        DecryptRequest chosen;
        chosen.selected = selection;
        chosen.directory = dir / "out";
        const DecryptResult result = engine.Decrypt(chosen);
        EXPECT_TRUE(result.status.done()) << ::testing::PrintToString(back.texts());
        std::vector<std::string> expected;
        for (size_t index : selection) {
            expected.push_back(names[index]);
            EXPECT_EQ(ReadBytes(dir / names[index]), ReadBytes(dir / "out/" + names[index]))
                << names[index];
        }
        std::sort(expected.begin(), expected.end());
        // The sorted names must equal the folder listing exactly, so an extra file written for an
        // unselected entry fails the test.
        EXPECT_EQ(expected, TempDir::Listing(dir / "out"));
    }
}

// A cancel early, in the middle and near the end of the big entry, with slabs queued on both
// sides of the cipher: no output, the old target kept, nothing left in the folders.
TEST(OverlappedEntries, CancelWithSlabsInFlightLeavesNoOutput) {
    TempDir dir;
    WriteInputs(dir, false);
    for (EncryptTarget target : {EncryptTarget::BinaryFile, EncryptTarget::AsciiFile}) {
        // The cancel falls on the given progress call; 2, 150 and 380 are early, middle and late
        // points within the big entry.
        for (int after : {2, 150, 380}) {
            // The target is refilled before each run, so a cancelled run that replaced it would be
            // caught by the content check.
            WriteText(dir / "out.qex", "previous content");
            RecordingInteraction ui;
            ui.cancelAfterProgressCalls = after;
            EncryptResult result = EncryptWith(BigRequest(dir, target, Algorithm::Pc1), ui);
            EXPECT_EQ(RunEnd::Cancelled, result.status.end) << after;
            EXPECT_EQ(std::vector<std::string>{"Encryption cancelled"}, ui.texts());
            EXPECT_EQ("previous content", [&] {
                Bytes kept = ReadBytes(dir / "out.qex");
                return std::string(kept.begin(), kept.end());
            }());
            // Exactly the two inputs and the old target must remain, so no temporary output may
            // survive the cancel.
            EXPECT_EQ((std::vector<std::string>{"big", "out.qex", "small"}), dir.listing());
        }
    }

    RecordingInteraction ui;
    ASSERT_TRUE(
        EncryptWith(BigRequest(dir, EncryptTarget::BinaryFile, Algorithm::Cast), ui).status.done());
    std::filesystem::create_directory(dir / "out");
    // Decryption is cancelled at progress call 3 and at call 200, and neither may leave a partly
    // written plaintext in the folder.
    for (int after : {3, 200}) {
        RecordingInteraction back;
        back.cancelAfterProgressCalls = after;
        DecryptResult result = DecryptAll(dir / "out.qex", dir / "out", back);
        EXPECT_EQ(RunEnd::Cancelled, result.status.end) << after;
        EXPECT_EQ(std::vector<std::string>{"0 files decrypted."}, back.texts());
        EXPECT_TRUE(TempDir::Listing(dir / "out").empty()) << "no partial plaintext";
    }
}

// The output may not grow past 1 MiB: the write that fails happens on the writing thread while
// the cipher is ahead of it, and the run still reports it once, with its reason.
TEST(OverlappedEntries, WriteFailureBehindTheCipherIsReportedOnceWithItsReason) {
    TempDir dir;
    WriteInputs(dir, false);
    RecordingInteraction ui;
    ASSERT_TRUE(EncryptWith(BigRequest(dir, EncryptTarget::BinaryFile, Algorithm::Blowfish), ui)
                    .status.done());
    // The good container is moved aside because the limited encryption runs below write to
    // out.qex; it becomes the input for the limited decryption.
    std::filesystem::rename(dir / "out.qex", dir / "full.qex");
    std::filesystem::create_directory(dir / "out");
    // The threadsafe style runs each death-test child by re-executing the test binary, so the
    // engines' threads do not meet a forked copy of the parent's threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Runs inside the EXPECT_EXIT child only, so the file-size limit never reaches the parent.
    // Ignoring SIGXFSZ makes a write past the 1 MiB soft limit fail with EFBIG instead of killing
    // the process. The child exits with 0 only when the given check holds.
    const auto limited = [](auto run) {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{1024 * 1024, RLIM_INFINITY};
        setrlimit(RLIMIT_FSIZE, &limit);
        std::exit(run() ? 0 : 1);
    };
    for (EncryptTarget target : {EncryptTarget::BinaryFile, EncryptTarget::AsciiFile}) {
        EXPECT_EXIT(limited([&] {
                        RecordingInteraction ui;
                        const EncryptResult result =
                            EncryptWith(BigRequest(dir, target, Algorithm::Pc1), ui);
                        // The failure must name the target path and EFBIG's text, and the user
                        // must see exactly one write-error message followed by the cancel notice.
                        return result.status.end == RunEnd::WriteError &&
                               result.status.path == dir / "out.qex" &&
                               result.status.reason == std::strerror(EFBIG) &&
                               ui.texts() ==
                                   std::vector<std::string>{"Write error, disk may be full.",
                                                            "Encryption cancelled"};
                    }),
                    ::testing::ExitedWithCode(0), "");
    }
    EXPECT_EXIT(limited([&] {
                    RecordingInteraction ui;
                    const DecryptResult result = DecryptAll(dir / "full.qex", dir / "out", ui);
                    return result.status.end == RunEnd::WriteError &&
                           result.status.path == dir / "out/big" &&
                           result.status.reason == std::strerror(EFBIG) &&
                           ui.texts() == std::vector<std::string>{"Write error, disk may be full.",
                                                                  "0 files decrypted."};
                }),
                ::testing::ExitedWithCode(0), "");
    // No out.qex exists after the failed encryptions, and the out folder is empty after the failed
    // decryption.
    EXPECT_EQ((std::vector<std::string>{"big", "full.qex", "out", "small"}), dir.listing());
    EXPECT_TRUE(TempDir::Listing(dir / "out").empty()) << "no partial plaintext";
}

// Reading ahead hands out the chunks plain reading does, whatever the size, and a read that
// fails reaches the caller as a failure with its errno.
TEST(ReadAheadReader, HandsOutTheChunksOfPlainReadingAndItsFailures) {
    TempDir dir;
    // The sizes cover empty, a single byte, one chunk, one byte short of a slab, exactly one slab,
    // and several slabs with an uneven tail.
    for (size_t size : {size_t{0}, size_t{1}, kChunkSize, ReadAheadReader::kSlab - 1,
                        ReadAheadReader::kSlab, 5 * ReadAheadReader::kSlab + 8191}) {
        WriteBytes(dir / "f", PatternBytes(size, 4));
        FileReader plain(::open((dir / "f").c_str(), O_RDONLY));
        ReadAheadReader ahead(::open((dir / "f").c_str(), O_RDONLY));
        std::vector<uint8_t> a(kChunkSize), b(kChunkSize);
        for (;;) {
            const ptrdiff_t n = plain.next(a.data());
            // Each call of both readers must return the same count and the same bytes, until both
            // return 0 at end of file.
            ASSERT_EQ(n, ahead.next(b.data())) << size;
            ASSERT_TRUE(std::equal(a.begin(), a.begin() + n, b.begin())) << size;
            if (n == 0) break;
        }
    }
    // The file is opened write-only, so the read-ahead reader's read fails, and that failure must
    // reach the caller as -1 with errno EBADF.
    ReadAheadReader unreadable(::open((dir / "f").c_str(), O_WRONLY));
    std::vector<uint8_t> buffer(kChunkSize);
    EXPECT_EQ(-1, unreadable.next(buffer.data()));
    EXPECT_EQ(EBADF, errno);
}

}  // namespace
}  // namespace sarvel::testing
