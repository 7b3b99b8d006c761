/*
 * Checks the key mathematics against GMP and OpenSSL SHA-1, which serve as independent references.
 * The checks cover the groups of the built-in prime table, how the private exponent is derived,
 * the order of the key form checks, key creation from the table and from a fresh search, and the
 * structural checks applied to outside records. Numbers are read into GMP as little-endian byte
 * strings, and sizes up to 192 bytes are used so the largest (1536-bit) number fits. The
 * KeyCreation fixture gives each test an empty ring in its own scratch folder.
 */
#include <gtest/gtest.h>
#include <openssl/sha.h>

#include <fstream>

#include "crypto/group_parameters.h"
#include "key_fixtures.h"
#include "keys/key_math.h"
#include "keys/prime_table.h"

namespace sarvel {
namespace {

using testing::Mpz;

// For each table row, q must be a 160-bit probable prime. For each size, the stored counter
// rebuilds a modulus p of exactly 512, 1024 or 1536 bits, together with the exponent k.
TEST(PrimeTable, EveryRowGivesAPrimeGroupOfEachSize) {
    for (size_t row = 0; row < kPrimeTableRows; ++row) {
        const MpNumber q = PrimeTableQ(row);
        // q is 20 bytes, which is 160 bits.
        Mpz qz(reinterpret_cast<const uint8_t*>(q.data()), 20);
        ASSERT_EQ(mpz_sizeinbase(qz.v, 2), 160u) << row;
        ASSERT_NE(mpz_probab_prime_p(qz.v, 20), 0) << row;
        for (int size = 0; size < 3; ++size) {
            const int bits = (size + 1) * 512;
            const uint16_t counter = kPrimeTable[row].counters[size];
            MpNumber k{}, p{}, g{};
            // The word count passed is bits / 32, so 16, 32 or 48 words.
            RebuildModulus(q, counter, static_cast<size_t>(bits / 32), k, p);
            Mpz pz(reinterpret_cast<const uint8_t*>(p.data()), 192);
            Mpz kz(reinterpret_cast<const uint8_t*>(k.data()), 192);
            EXPECT_EQ(mpz_sizeinbase(pz.v, 2), static_cast<size_t>(bits)) << row;
            // This runs only 2 Miller-Rabin rounds on p, compared with 20 on q.
            EXPECT_NE(mpz_probab_prime_p(pz.v, 2), 0) << row << " " << bits;
            // g = 2^k mod p is not 1 and has order q.
            ASSERT_EQ(MakeGenerator(p, k, bits, g), GeneratorResult::Ok) << row << " " << bits;
            Mpz gz(reinterpret_cast<const uint8_t*>(g.data()), 192), two(2), check;
            testing::PowMpz(check, two, kz, pz);
            EXPECT_EQ(mpz_cmp(check.v, gz.v), 0);
            EXPECT_NE(mpz_cmp_ui(gz.v, 1), 0);
            testing::PowMpz(check, gz, qz, pz);
            EXPECT_EQ(mpz_cmp_ui(check.v, 1), 0) << row << " " << bits;
        }
    }
    // This pins row 0 to literal values, so any change to the table's text or counters is caught
    // here.
    EXPECT_STREQ(kPrimeTable[0].q, "C96B9EE479E585394683B1BFC02B1A167D6F0DD3");
    EXPECT_EQ(kPrimeTable[0].counters[0], 82);
}

// The expected value is SHA-1 over the password bytes followed by the key id as four big-endian
// bytes. The digest's top bit is cleared, so x < 2^159, and the result is read as a big-endian
// integer.
TEST(PrivateExponent, DigestOfPasswordAndBigEndianKeyIdWithTopBitCleared) {
    const std::pair<std::string, uint32_t> cases[] = {
        {"correct horse battery", 0x2C3D}, {"", 0xFFFFFFFF}, {std::string(60, 'p'), 0x80000001}};
    for (const auto& [password, id] : cases) {
        std::string message = password;
        // For id 0x2C3D this appends the bytes 00 00 2C 3D.
        for (int i = 3; i >= 0; --i) message += static_cast<char>(id >> (8 * i));
        uint8_t d[20];
        SHA1(reinterpret_cast<const uint8_t*>(message.data()), message.size(), d);
        d[0] &= 0x7F;
        Mpz expected;
        mpz_import(expected.v, 20, 1, 1, 0, 0, d);  // big-endian
        SecretNumber x;
        DerivePrivateExponent(password, id, x);
        // x.value is read little-endian while the digest is read big-endian, so the test also pins
        // the byte order the code stores.
        Mpz got(reinterpret_cast<const uint8_t*>(x.value.data()), 192);
        EXPECT_EQ(mpz_cmp(got.v, expected.v), 0) << password;
    }
}

// Each case breaks one rule and lets every earlier check pass, so the message shows which check
// runs first. The date is checked first, then the name, then the password length of at least 10,
// then the confirmation. Messages use '\r' as their line break.
TEST(KeyForm, ChecksInDialogOrder) {
    auto form = [](CivilDate date, std::string name, std::string pw, std::string confirm) {
        KeyForm f;
        f.expiry = date;
        f.name = std::move(name);
        f.password.assign(pw);
        f.confirmation.assign(confirm);
        return f;
    };
    const std::string ten = "0123456789";
    const std::pair<KeyForm, std::optional<std::string>> cases[] = {
        {form({2027, 2, 31}, "", "", "x"), "Key expiration date is invalid."},
        {form({4001, 1, 1}, "A", ten, ten), "Key expiration date is invalid."},
        {form({2027, 2, 28}, "", "", ""),
         "You must enter a name for identification.\rThe e-mail address is optional."},
        {form({2027, 2, 28}, "A", "012345678", "012345678"),
         "The public key password must\rbe at least 10 characters long."},
        {form({2027, 2, 28}, "A", ten, "0123456788"), "Password mismatch, try again."},
        {form({2027, 2, 28}, "A", ten, ten), std::nullopt},
    };
    for (const auto& [f, message] : cases) EXPECT_EQ(CheckKeyForm(f), message);
    EXPECT_EQ(OwnerText("Ann", ""), "Ann");
    EXPECT_EQ(OwnerText("Ann", "a@b.c"), "Ann <a@b.c>");
    // The owner text is held to 64 characters, so a 64-character name leaves no room for a mail
    // part.
    EXPECT_EQ(OwnerText(std::string(64, 'n'), "a@b.c"), std::string(64, 'n'));
}

class KeyCreation : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(CreateKeyRing(ring_)); }
    testing::ScratchDir dir_{"create"};
    std::string ring_ = dir_.file("ring.ppk");
};

TEST_F(KeyCreation, TableKeyHasTheRowGroupAndTheDerivedPublicValue) {
    // Lowest id byte 0x32 (50) picks row 0, 0x95 (149) row 49.
    const std::pair<uint32_t, size_t> cases[] = {{0x12345632, 0}, {0xABCDEF95, 49}};
    for (int bits : {512, 1024, 1536}) {
        for (const auto& [id, row] : cases) {
            KeyRecord record =
                testing::MakeTableKey(ring_, bits, id, "password 10", "Ann", {2030, 6, 15});
            ASSERT_EQ(record.keyId(), id);
            EXPECT_EQ(record.bits(), bits);
            // The counter column is chosen by size: bits / 512 - 1 gives 0, 1 or 2.
            EXPECT_EQ(record.primeCounter(), kPrimeTable[row].counters[bits / 512 - 1]);
            const MpNumber q = PrimeTableQ(row);
            EXPECT_TRUE(std::equal(record.field(key_offset::kQ), record.field(key_offset::kQ) + 20,
                                   reinterpret_cast<const uint8_t*>(q.data())));
            EXPECT_EQ(record.storedCrc(), record.computeCrc());
            EXPECT_EQ(record.expiry(), (CivilDate{2030, 6, 15}));
            EXPECT_FALSE(KeyRecordProblem(record));

            SecretNumber x;
            DerivePrivateExponent("password 10", id, x);
            // numberBytes is the byte width of each stored number, so 64 for a 512-bit key.
            const size_t n = record.numberBytes();
            Mpz p(record.field(key_offset::kP), n), g(record.field(key_offset::kG), n),
                y(record.field(key_offset::kY), n),
                xz(reinterpret_cast<const uint8_t*>(x.value.data()), 20), expected;
            // The stored y must equal g^x mod p, where x is derived from the same password and key
            // id.
            testing::PowMpz(expected, g, xz, p);
            EXPECT_EQ(mpz_cmp(expected.v, y.v), 0) << bits;
        }
    }
    // Same password, id and group: the same y.
    KeyRecord again =
        testing::MakeTableKey(ring_, 512, 0x12345632, "password 10", "Ann", {2030, 6, 15});
    // All owners are "Ann", and an equal owner is inserted after the first, so slot 0 still holds
    // the first 512-bit key made with this id.
    KeyRecord first = *ReadKeyRecord(ring_, 0);
    EXPECT_TRUE(std::equal(again.field(key_offset::kY), again.field(key_offset::kY) + 64,
                           first.field(key_offset::kY)));
    // Six keys come from the loop (3 sizes times 2 ids), plus this seventh.
    EXPECT_EQ(ReadKeyRing(ring_).records.size(), 7u);
}

TEST_F(KeyCreation, MessagesAndRefusals) {
    testing::RecordingInteraction ui;
    // The scripted bytes form the key id little-endian, so 01 00 00 00 gives id 1, shown as
    // -00000001.
    testing::ScriptedRandom random({0x01, 0x00, 0x00, 0x00});
    KeyRequest request;
    request.pregenerated = true;
    request.form.expiry = {2030, 1, 1};
    request.form.name = "Ann Brown";
    request.form.email = "ann@example.org";
    request.form.password.assign("0123456789");
    request.form.confirmation.assign("0123456789");
    auto record = CreateKey(ring_, request, random, ui);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->owner(), "Ann Brown <ann@example.org>");
    ASSERT_FALSE(ui.messages.empty());
    EXPECT_EQ(ui.messages.back().text, "New key added to key ring.  Key ID = -00000001");
    EXPECT_EQ(ui.progressLog.front().caption, "Creating generator");
    EXPECT_EQ(ui.progressLog.front().line, "512-bit g");
    EXPECT_EQ(ui.progressLog.back().caption, "Creating Public Key");
    EXPECT_EQ(ui.progressLog.back().line, "512-bit Key");

    // A cancel while forming y adds nothing.
    testing::RecordingInteraction cancelling;
    // Cancelling at the third progress call interrupts forming y. CreateKey returns nothing, and
    // the ring keeps its single record.
    cancelling.cancelAfterProgressCalls = 3;
    testing::ScriptedRandom random2({0x02, 0, 0, 0});
    EXPECT_FALSE(CreateKey(ring_, request, random2, cancelling));
    EXPECT_EQ(ReadKeyRing(ring_).records.size(), 1u);

    // A full ring is refused before anything else.
    {
        std::ofstream full(ring_, std::ios::binary | std::ios::trunc);
        // The ring magic followed by 1000 zero-filled records makes a ring that is already full.
        full << "QEXKR30";
        std::vector<char> zeros(kKeyRecordSize * 1000, 0);
        full.write(zeros.data(), static_cast<std::streamsize>(zeros.size()));
    }
    testing::RecordingInteraction fullUi;
    // The date is invalid, yet the only message is the ring-full one, which shows the full check
    // comes before the form check.
    request.form.expiry = {2030, 2, 30};
    EXPECT_FALSE(CreateKey(ring_, request, random, fullUi));
    ASSERT_EQ(fullUi.messages.size(), 1u);
    EXPECT_EQ(fullUi.messages[0].text, "This key ring is full: 1000 keys maximum.");
}

TEST_F(KeyCreation, FreshSearchKeyIsRebuiltFromItsCounter) {
    // Without pregenerated, the group is found by a fresh search driven by this seeded random
    // source.
    testing::CountingRandom random(42);
    testing::RecordingInteraction ui;
    KeyRequest request;
    request.bits = 512;
    request.form.expiry = {2030, 1, 1};
    request.form.name = "Fresh";
    request.form.password.assign("0123456789");
    request.form.confirmation.assign("0123456789");
    auto record = CreateKey(ring_, request, random, ui);
    ASSERT_TRUE(record);
    const MpNumber q = MpFromBytes(record->field(key_offset::kQ), 20);
    // The key id of a searched key equals word 2 of q.
    EXPECT_EQ(record->keyId(), q[2]);
    MpNumber k{}, p{};
    // The stored counter together with q must rebuild the same 512-bit p, which is 16 words.
    RebuildModulus(q, record->primeCounter(), 16, k, p);
    EXPECT_TRUE(std::equal(record->field(key_offset::kP), record->field(key_offset::kP) + 64,
                           reinterpret_cast<const uint8_t*>(p.data())));
    EXPECT_FALSE(KeyRecordProblem(*record));
}

TEST(KeyRecordChecks, OutsideRecordsAreCheckedBeforeUse) {
    testing::ScratchDir dir("checks");
    const std::string ring = dir.file("r.ppk");
    CreateKeyRing(ring);
    const KeyRecord good = testing::MakeTableKey(ring, 512, 7, "0123456789");
    ASSERT_FALSE(KeyRecordProblem(good));
    // Each change is made to a copy of a good key, and KeyRecordProblem must report it.
    auto damaged = [&](auto change) {
        KeyRecord r = good;
        change(r);
        return KeyRecordProblem(r).has_value();
    };
    // Size code 3 is outside the known codes 0 to 2.
    EXPECT_TRUE(damaged([](KeyRecord& r) { r.setSizeCode(3); }));
    EXPECT_TRUE(damaged([](KeyRecord& r) { r.setSizeCode(1); }));  // p is only 512 bits
    // Clearing p's top byte shortens p below the stated size.
    EXPECT_TRUE(damaged([](KeyRecord& r) { r.bytes[key_offset::kP + 63] = 0; }));
    EXPECT_TRUE(damaged([](KeyRecord& r) { r.bytes[key_offset::kP] ^= 1; }));  // even modulus
    EXPECT_TRUE(damaged([](KeyRecord& r) {                                     // y = p
        std::copy_n(r.field(key_offset::kP), 64, r.field(key_offset::kY));
    }));
    EXPECT_TRUE(damaged([](KeyRecord& r) {  // g = 1
        std::fill_n(r.field(key_offset::kG), 64, 0);
        r.bytes[key_offset::kG] = 1;
    }));
    // A non-zero byte at offset 100 lies past the 64 bytes of a 512-bit y.
    EXPECT_TRUE(damaged([](KeyRecord& r) { r.bytes[key_offset::kY + 100] = 1; }));
    // Clearing q's top byte makes q shorter than 160 bits.
    EXPECT_TRUE(damaged([](KeyRecord& r) { r.bytes[key_offset::kQ + 19] = 0; }));
}

}  // namespace
}  // namespace sarvel
