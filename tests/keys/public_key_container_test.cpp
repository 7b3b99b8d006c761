/*
 * Exercises public-key containers end to end. The suite builds one key ring with three recipient
 * keys, a trustee ring with three keys in a "program" folder, and a plaintext of 20000 'x' plus a
 * closing line. Each test encrypts through Encrypt and reads back through Decrypt. Encrypt wraps
 * the session key for the listed recipients, and for every trustee when the threshold is nonzero;
 * it keeps the encryption's recorded interaction in encryptUi_ so LastExponentiation can inspect
 * it afterwards. Decrypt opens the container with a caller-supplied unlocker, fed here by
 * ScriptedPrompt or RingKeyPrompt, and returns the plaintext it extracted or an empty string.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "container/decrypt_engine.h"
#include "container/encrypt_engine.h"
#include "key_fixtures.h"
#include "keys/container_signing.h"
#include "keys/private_key_unlock.h"
#include "keys/recipients.h"
#include "keys/signature.h"
#include "keys/trustee_ring.h"

namespace sarvel {
namespace {

// If the file cannot be opened, nothing is inserted into the stream, so the result is an empty
// string; Decrypt relies on this to report failure as "".
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Answers the private-key prompt from a script of (trustee?, row, own key, password).
class ScriptedPrompt : public PrivateKeyPrompt {
  public:
    // One scripted answer: whether a trustee is chosen, the container row it picks, the key record
    // it names and the password typed for it.
    struct Step {
        bool trustee;
        size_t row;
        KeyRecord own;
        std::string password;
    };
    std::deque<Step> steps;
    // Steps are consumed front first, one per call, so a test lists them in the order the unlocker
    // will ask.
    std::optional<PrivateKeyChoice> choose(const PublicKeyContainer&, std::string_view,
                                           Interaction&) override {
        // When the script runs out, no choice is returned.
        if (steps.empty()) return std::nullopt;
        Step step = steps.front();
        steps.pop_front();
        PrivateKeyChoice choice;
        choice.trustee = step.trustee;
        choice.row = step.row;
        choice.own = step.own;
        choice.password.assign(step.password);
        return choice;
    }
};

// The static members are built once for the whole suite and shared by every test; random_ and
// encryptUi_ are fresh for each test.
class PublicKeyContainers : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // Held by pointer so the scratch folder lasts across all tests and is removed only in
        // TearDownTestSuite.
        dir_ = new testing::ScratchDir("pkc");
        ring_ = dir_->file("ring.ppk");
        // The trustee ring must be named trustee.ppk inside a folder, because LoadTrusteeRing
        // takes the folder and appends "/trustee.ppk", as the error text in TrusteeRingMessages
        // shows.
        trusteeDir_ = dir_->file("program");
        std::filesystem::create_directories(trusteeDir_);
        CreateKeyRing(ring_);
        // The arguments are the ring, the key size in bits, the key ID, the password and the
        // label; the IDs reappear in the labels "*0A0B0C03" and "-0A0B0C01" checked below.
        keys_.push_back(testing::MakeTableKey(ring_, 512, 0x0A0B0C01, "alpha password", "Al"));
        keys_.push_back(testing::MakeTableKey(ring_, 1024, 0x0A0B0C02, "bravo password", "Bo"));
        keys_.push_back(testing::MakeTableKey(ring_, 1536, 0x0A0B0C03, "charlie password", "Cy"));
        const std::string trustees = trusteeDir_ + "/trustee.ppk";
        CreateKeyRing(trustees);
        // Trustee IDs run 0x7000000A to 0x7000000C, with the passwords "trustee pass 0" to
        // "trustee pass 2"; the password lambda in TwoOfThreeTrusteesInAnyOrder maps an ID back to
        // its password.
        for (uint32_t i = 0; i < 3; ++i)
            trustees_.push_back(testing::MakeTableKey(trustees, 512, 0x7000000A + i,
                                                      "trustee pass " + std::to_string(i),
                                                      "T" + std::to_string(i)));
        // The list is replaced by the ring's own records, so trustees_[j] is the record in ring
        // row j, which is the row that ScriptedPrompt steps name.
        trustees_ = ReadKeyRing(trustees).records;  // in ring order
        plain_ = dir_->file("plain.txt");
        std::ofstream(plain_) << std::string(20000, 'x') << "the end\n";
    }
    static void TearDownTestSuite() { delete dir_; }

    // The function-static counter is shared by every test, so each call writes its own out<N>.qex.
    // A threshold of 0 passes no trustees to the wrapper; any other value passes all three.
    // Wrapping uses the fixture's CountingRandom with seed 99 and the engine uses seed 1234, so
    // each run produces the same bytes.
    std::string Encrypt(Algorithm algorithm, std::vector<KeyRecord> recipients, uint8_t threshold,
                        PlaintextSigner* signer = nullptr) {
        static int serial = 0;
        const std::string out = dir_->file("out" + std::to_string(serial++) + ".qex");
        std::vector<KeyRecord> trustees = threshold ? trustees_ : std::vector<KeyRecord>{};
        RecipientKeyWrapper wrapper(std::move(recipients), trustees, threshold, random_);
        EncryptRequest request;
        request.algorithm = algorithm;
        request.files = {plain_};
        request.outputPath = out;
        request.publicKey = &wrapper;
        request.signer = signer;
        testing::RecordingInteraction ui;
        GeneralRandom general(1234);
        EncryptResult result = RunEncryption(request, ui, general);
        EXPECT_TRUE(result.status.done());
        // The interaction is copied because ui goes out of scope; later progress checks read the
        // copy.
        encryptUi_ = ui;
        return out;
    }

    // Decrypts every entry into a fresh folder; the plaintext, or "" when it failed.
    std::string Decrypt(const std::string& container, SessionKeyUnlocker& unlocker,
                        testing::RecordingInteraction& ui, SignatureVerifier* verifier = nullptr) {
        // Every call decrypts into its own dec<N> folder, so a plain.txt left by an earlier call
        // cannot make a failed decryption look successful.
        static int serial = 0;
        const std::string folder = dir_->file("dec" + std::to_string(serial++));
        std::filesystem::create_directories(folder);
        DecryptEngine engine(ui);
        engine.setUnlocker(&unlocker);
        engine.setVerifier(verifier);
        OpenRequest open;
        open.path = container;
        // If the container cannot be opened, nothing is decrypted and the result is "".
        if (!engine.Open(open)) return "";
        DecryptRequest request;
        // Only entry 0 is extracted, which is the single plaintext file each container holds.
        request.selected = {0};
        request.directory = folder;
        engine.Decrypt(request);
        // A failed decryption leaves no plain.txt, so ReadAll returns "".
        return ReadAll(folder + "/plain.txt");
    }

    // The progress log is scanned from the end, so this returns the last Exponentiation entry.
    // When there is none, it returns a function-static default Progress, so callers always get a
    // valid reference.
    const Progress& LastExponentiation() {
        for (auto it = encryptUi_.progressLog.rbegin(); it != encryptUi_.progressLog.rend(); ++it)
            if (it->window == ProgressWindow::Exponentiation) return *it;
        static Progress none;
        return none;
    }

    static testing::ScratchDir* dir_;
    static std::string ring_, trusteeDir_, plain_;
    static std::vector<KeyRecord> keys_, trustees_;
    testing::CountingRandom random_{99};
    testing::RecordingInteraction encryptUi_;
};
// Out-of-class definitions of the suite's static members.
testing::ScratchDir* PublicKeyContainers::dir_ = nullptr;
std::string PublicKeyContainers::ring_, PublicKeyContainers::trusteeDir_,
    PublicKeyContainers::plain_;
std::vector<KeyRecord> PublicKeyContainers::keys_, PublicKeyContainers::trustees_;

TEST_F(PublicKeyContainers, EveryRecipientOfEveryAlgorithmOpensIt) {
    const std::string expected = ReadAll(plain_);
    const std::string passwords[] = {"alpha password", "bravo password", "charlie password"};
    // Each of the four algorithms gets its own container and the same four recipient checks.
    for (Algorithm algorithm :
         {Algorithm::Pc1, Algorithm::Cast, Algorithm::Blowfish, Algorithm::Cascade}) {
        // The 1024-bit key is listed twice: two blocks, either opens the file.
        const std::string file = Encrypt(algorithm, {keys_[0], keys_[1], keys_[2], keys_[1]}, 0);
        const std::string raw = ReadAll(file);
        // The test expects byte 4 of the container to be 9 plus the algorithm's enum value.
        ASSERT_EQ(static_cast<uint8_t>(raw[4]), 9 + static_cast<int>(algorithm));
        // The byte at offset 5 + 13 holds the number of recipient blocks: here 4, because the
        // duplicate counts.
        EXPECT_EQ(static_cast<uint8_t>(raw[5 + 13]), 4) << "recipient count";
        EXPECT_EQ(encryptUi_.progressLog.front().caption, "Encrypting public session key");
        EXPECT_EQ(encryptUi_.progressLog.front().line, "Recipient 1 of 4");
        // Row 3 is the second copy of keys_[1], so row 3 maps to key 1 and every other row maps to
        // itself. Each row is opened with a fresh prompt and unlocker, so no state carries over
        // between rows.
        for (size_t row = 0; row < 4; ++row) {
            const size_t key = row == 3 ? 1 : row;
            ScriptedPrompt prompt;
            prompt.steps.push_back({false, row, keys_[key], passwords[key]});
            PrivateKeyUnlocker unlocker(prompt);
            testing::RecordingInteraction ui;
            EXPECT_EQ(Decrypt(file, unlocker, ui), expected) << static_cast<int>(algorithm) << row;
        }
    }
}

TEST_F(PublicKeyContainers, WrongPasswordOrCaseIsRefused) {
    const std::string file = Encrypt(Algorithm::Cast, {keys_[2]}, 0);
    // Both an all-upper-case password and one missing its last character are refused, so the
    // password must match exactly, including case.
    for (const char* wrong : {"CHARLIE PASSWORD", "charlie passwor"}) {
        ScriptedPrompt prompt;
        prompt.steps.push_back({false, 0, keys_[2], wrong});
        PrivateKeyUnlocker unlocker(prompt);
        testing::RecordingInteraction ui;
        EXPECT_EQ(Decrypt(file, unlocker, ui), "");
        EXPECT_EQ(ui.texts().back(), "Password is incorrect");
    }
}

TEST_F(PublicKeyContainers, CommandLinePromptFindsTheKeyInTheRing) {
    // The container is encrypted for keys_[0] and keys_[2] only; keys_[1] is in the ring but is
    // not a recipient.
    const std::string file = Encrypt(Algorithm::Blowfish, {keys_[0], keys_[2]}, 0);
    // With an empty selector, the prompt picks the first recipient block whose key is in the ring,
    // and asks for a password exactly once.
    RingKeyPrompt prompt(ring_, "", {});
    PrivateKeyUnlocker unlocker(prompt);
    testing::RecordingInteraction ui;
    ui.queuePassword("alpha password");  // the first block whose key is in the ring
    EXPECT_EQ(Decrypt(file, unlocker, ui), ReadAll(plain_));
    EXPECT_EQ(ui.passwordCaptions.size(), 1u);

    // Naming keys_[2]'s ID selects the second block instead, so that key's password is queued.
    RingKeyPrompt chosen(ring_, "*0A0B0C03", {});
    PrivateKeyUnlocker unlocker2(chosen);
    testing::RecordingInteraction ui2;
    ui2.queuePassword("charlie password");
    EXPECT_EQ(Decrypt(file, unlocker2, ui2), ReadAll(plain_));

    // This selector names keys_[1], which is not among the recipients, so opening fails with the
    // mismatch message and no password is asked.
    RingKeyPrompt absent(ring_, "+0A0B0C02", {});
    PrivateKeyUnlocker unlocker3(absent);
    testing::RecordingInteraction ui3;
    EXPECT_EQ(Decrypt(file, unlocker3, ui3), "");
    EXPECT_EQ(
        ui3.texts().front(),
        "Public key mismatch.  Your key must match\rone of the key IDs in the recipient box.");
}

TEST_F(PublicKeyContainers, TwoOfThreeTrusteesInAnyOrder) {
    testing::RecordingInteraction loadUi;
    // With threshold 2, loading the ring returns all three trustees, not just two.
    auto trustees = LoadTrusteeRing(trusteeDir_, 2, loadUi);
    ASSERT_TRUE(trustees);
    ASSERT_EQ(trustees->size(), 3u);
    const std::string file = Encrypt(Algorithm::Cascade, {keys_[0]}, 2);
    const std::string raw = ReadAll(file);
    // Bytes at offsets 5 + 15 and 5 + 16 hold the trustee count and the threshold.
    EXPECT_EQ(static_cast<uint8_t>(raw[5 + 15]), 3) << "trustee count";
    EXPECT_EQ(static_cast<uint8_t>(raw[5 + 16]), 2) << "threshold";
    // Trustee shares are wrapped after the recipient keys, so the last exponentiation is the third
    // trustee's.
    const Progress& lastWrap = LastExponentiation();
    EXPECT_EQ(lastWrap.caption, "Encrypting trustee key shares");
    EXPECT_EQ(lastWrap.line, "Trustee 3 of 3");

    // Looks up the password by key ID, because ring order need not match the order the keys were
    // created in.
    auto password = [&](size_t j) {
        for (uint32_t i = 0; i < 3; ++i)
            if (trustees_[j].keyId() == 0x7000000A + i) return "trustee pass " + std::to_string(i);
        return std::string();
    };
    // The pairs cover different trustees in both orders, so the two shares combine whichever one
    // comes first.
    const std::pair<size_t, size_t> orders[] = {{0, 1}, {1, 0}, {2, 0}, {1, 2}};
    for (const auto& [a, b] : orders) {
        ScriptedPrompt prompt;
        prompt.steps.push_back({true, a, trustees_[a], password(a)});
        // Picking trustee a twice is reported as already selected and does not count toward the
        // threshold, so the third step's trustee b supplies the second share.
        prompt.steps.push_back({true, a, trustees_[a], password(a)});  // the same one again
        prompt.steps.push_back({true, b, trustees_[b], password(b)});
        PrivateKeyUnlocker unlocker(prompt);
        testing::RecordingInteraction ui;
        EXPECT_EQ(Decrypt(file, unlocker, ui), ReadAll(plain_)) << a << b;
        EXPECT_EQ(ui.texts(),
                  (std::vector<std::string>{
                      "1 of 2 trustee shares required have been decrypted so far.",
                      "Trustee key " + KeyLabel(trustees_[a]) + " was already selected.",
                      "1 file decrypted."}));
    }

    // One wrong trustee password is only noticed once the shares are combined.
    ScriptedPrompt prompt;
    prompt.steps.push_back({true, 0, trustees_[0], password(0)});
    // The wrong password is still accepted as the second share; the failure shows up only when the
    // two shares are combined.
    prompt.steps.push_back({true, 2, trustees_[2], "not it at all"});
    PrivateKeyUnlocker unlocker(prompt);
    testing::RecordingInteraction ui;
    EXPECT_EQ(Decrypt(file, unlocker, ui), "");
    EXPECT_EQ(ui.texts().back(), "At least 1 trustee password was incorrect");

    // The command line names the trustees in order.
    RingKeyPrompt byLabel(trusteeDir_ + "/trustee.ppk", "",
                          {KeyLabel(trustees_[2]), KeyLabel(trustees_[1])});
    PrivateKeyUnlocker unlocker2(byLabel);
    testing::RecordingInteraction ui2;
    ui2.queuePassword(password(2));
    ui2.queuePassword(password(1));
    EXPECT_EQ(Decrypt(file, unlocker2, ui2), ReadAll(plain_));
}

TEST_F(PublicKeyContainers, TrusteeRingMessages) {
    testing::RecordingInteraction ui;
    // A threshold of 4 is refused, since the ring holds only 3 trustees.
    EXPECT_FALSE(LoadTrusteeRing(trusteeDir_, 4, ui));
    EXPECT_EQ(ui.texts(),
              std::vector<std::string>{"Trustee threshold value exceeds number of trustees."});
    testing::RecordingInteraction ui2;
    // The folder does not exist, so the message names the trustee.ppk path it tried.
    EXPECT_FALSE(LoadTrusteeRing(dir_->file("nowhere"), 1, ui2));
    EXPECT_EQ(ui2.texts(),
              std::vector<std::string>{
                  "Error opening trustee key ring: " + dir_->file("nowhere") +
                  "/trustee.ppk\rCheck the trustee threshold value in Main/Configure/Trustees."});
    // More than 10 keys: only the first 10 are trustees.
    const std::string big = dir_->file("big");
    std::filesystem::create_directories(big);
    CreateKeyRing(big + "/trustee.ppk");
    // Twelve copies of the same key are inserted, so the ring has 12 records; a threshold of 10 is
    // then possible, and only 10 records are loaded.
    for (int i = 0; i < 12; ++i) InsertKeyRecord(big + "/trustee.ppk", keys_[0]);
    testing::RecordingInteraction ui3;
    EXPECT_EQ(LoadTrusteeRing(big, 10, ui3)->size(), 10u);
}

TEST_F(PublicKeyContainers, SignedContainerVerifiesAfterDecryption) {
    SecretNumber x;
    // Derives the signer's private value from keys_[1]'s password and key ID, as the signer needs
    // it directly.
    DerivePrivateExponent("bravo password", keys_[1].keyId(), x);
    ContainerSigner signer(keys_[1], x, random_);
    const std::string file = Encrypt(Algorithm::Blowfish, {keys_[0]}, 0, &signer);
    // Signing comes after all key wrapping, so it is the last exponentiation of the encryption.
    EXPECT_EQ(LastExponentiation().caption, "Digital Signature");
    EXPECT_EQ(LastExponentiation().line, "Signing QEX file");

    // Each run decrypts the same signed container with keys_[0] and checks the signature against
    // the given record; it returns all messages shown.
    auto run = [&](const KeyRecord& verifyWith) {
        ScriptedPrompt prompt;
        prompt.steps.push_back({false, 0, keys_[0], "alpha password"});
        PrivateKeyUnlocker unlocker(prompt);
        ContainerVerifier verifier(verifyWith, "out.qex");
        testing::RecordingInteraction ui;
        Decrypt(file, unlocker, ui, &verifier);
        return ui.texts();
    };
    EXPECT_EQ(run(keys_[1]).back(), "VERIFIED: Signature is authentic.");
    KeyRecord impostor = keys_[1];  // same label, another public value
    // Copies 128 bytes from the kG field over the kY field, so the record's public value changes
    // while its label stays the same.
    std::copy_n(impostor.field(key_offset::kG), 128, impostor.field(key_offset::kY));
    EXPECT_EQ(run(impostor).back(), "ERROR: Signature is invalid.");
}

TEST_F(PublicKeyContainers, RecipientListLimitsAndExpiredKeys) {
    // Adding a key on its expiry day counts as not yet expired, so no question is asked.
    const CivilDate today{2099, 12, 31};  // the day the test keys expire
    RecipientList list;
    testing::RecordingInteraction ui;
    EXPECT_EQ(list.add(keys_[0], today, ui), AddOutcome::Added) << "expires today: no question";
    EXPECT_TRUE(ui.messages.empty());

    // One day later keys_[2] has expired, and each add asks once with Yes/No/Cancel: No skips the
    // key, Cancel stops adding, and Yes adds it.
    const CivilDate later{2100, 1, 1};
    const std::string question =
        "Key *0A0B0C03 expired Dec-31-2099 and may no\rlonger be secure.  You should contact the "
        "owner\rto get a new one.  Do you still want to add it\rto the recipient list?";
    const std::pair<Reply, AddOutcome> answers[] = {{Reply::No, AddOutcome::Skipped},
                                                    {Reply::Cancel, AddOutcome::Stopped},
                                                    {Reply::Yes, AddOutcome::Added}};
    for (const auto& [reply, outcome] : answers) {
        testing::RecordingInteraction asked;
        asked.replies.push_back(reply);
        EXPECT_EQ(list.add(keys_[2], later, asked), outcome);
        ASSERT_EQ(asked.messages.size(), 1u);
        EXPECT_EQ(asked.messages[0].text, question);
        EXPECT_EQ(asked.messages[0].buttons, Buttons::YesNoCancel);
    }
    // The list holds keys_[0] plus the keys_[2] added on Yes.
    EXPECT_EQ(list.size(), 2u);

    while (list.size() < 250) list.add(keys_[1], today, ui);
    // The 251st add stops with the limit message and leaves the list at 250.
    EXPECT_EQ(list.add(keys_[1], today, ui), AddOutcome::Stopped);
    EXPECT_EQ(ui.texts().back(), "Maximum limit of 250 recipients has been reached.");
    EXPECT_EQ(list.size(), 250u);

    KeyRecord damaged = keys_[0];
    // Setting the byte at kP to 0 is enough for the key to be reported as damaged and skipped.
    damaged.bytes[key_offset::kP] = 0;  // even modulus
    RecipientList other;
    testing::RecordingInteraction refused;
    EXPECT_EQ(other.add(damaged, today, refused), AddOutcome::Skipped);
    // Only the start of the message is checked, via rfind at position 0.
    EXPECT_EQ(refused.texts().front().rfind("Key -0A0B0C01 is damaged", 0), 0u);
}

}  // namespace
}  // namespace sarvel
