/*
 * Turns the command line's key options into the objects the encrypt and decrypt engines use. The
 * ring and key come from --ring and --key or, when those are absent, from the profile. FindKey
 * reads the whole ring and matches a parsed label by size code and key ID. EncryptKeys::prepare
 * builds a signer and a recipient wrapper, keeps ownership of them and lends raw pointers to the
 * request. DecryptKeys::beforeOpen must run before the engine opens the container, because it
 * installs the unlocker; afterOpen runs once the signature block is known and installs a verifier.
 */
#include "cli/key_options.h"

#include <algorithm>

#include "keys/container_signing.h"
#include "keys/key_ring.h"
#include "keys/private_key_unlock.h"
#include "keys/recipients.h"
#include "keys/signature.h"
#include "keys/trustee_location.h"
#include "keys/trustee_ring.h"
#include "platform/file_paths.h"
#include "platform/profile_file.h"

namespace sarvel::cli {
namespace {

// The ring prompt with the command line's own reasons: without a ring there is no key to open
// a public-key container with, and when the --trustee options run out before the file's
// threshold is met, the user is told how many it needs.
class CommandLinePrompt : public PrivateKeyPrompt {
  public:
    // inner is null when no ring was chosen; trustees is the number of distinct --trustee labels,
    // zero on the recipient path.
    CommandLinePrompt(std::unique_ptr<PrivateKeyPrompt> inner, size_t trustees)
        : inner_(std::move(inner)), trustees_(trustees) {}
    std::optional<PrivateKeyChoice> choose(const PublicKeyContainer& container,
                                           std::string_view sourceName, Interaction& ui) override {
        // With no ring, every request fails with the same message, so a public-key container
        // cannot be opened.
        if (!inner_) {
            ui.message(Box::Error,
                       "No key ring selected (use --ring RING or set a default key ring)");
            return std::nullopt;
        }
        // The post-increment compares the count from before this call. With two trustees, the
        // first two calls reach the inner prompt and the third (asked_ was 2) stops with the
        // threshold message. With no trustees the short circuit skips the count, and the limit
        // never applies.
        if (trustees_ > 0 && asked_++ == trustees_) {
            const size_t needed = container.header.trusteeThreshold;
            ui.message(Box::Error, "This file needs " + std::to_string(needed) +
                                       " trustee keys and " + std::to_string(trustees_) +
                                       (trustees_ == 1 ? " was" : " were") +
                                       " given (--trustee LABEL, once per trustee)");
            return std::nullopt;
        }
        // Each allowed request is passed on to the ring prompt unchanged.
        return inner_->choose(container, sourceName, ui);
    }

  private:
    std::unique_ptr<PrivateKeyPrompt> inner_;
    size_t trustees_;
    // Counts the requests seen while trustees were given; it only grows.
    size_t asked_ = 0;
};

// The labels in the order given, each once.
std::vector<std::string> withoutRepeats(const std::vector<std::string>& labels) {
    std::vector<std::string> once;
    for (const std::string& label : labels) {
        // The search runs over the labels kept so far, so the first occurrence fixes the position:
        // a, b, a gives a, b.
        if (std::find(once.begin(), once.end(), label) == once.end()) once.push_back(label);
    }
    return once;
}

}  // namespace

// The profile is loaded again on each call. An unset value becomes an empty string rather than an
// absent one.
KeyDefaults ReadKeyDefaults() {
    const ProfileFile profile = ProfileFile::Load(ProfilePath());
    KeyDefaults defaults;
    defaults.ring = profile.value(kOptionsSection, "DefaultKeyRing").value_or("");
    defaults.key = profile.value(kOptionsSection, "DefaultKeyID").value_or("");
    return defaults;
}

// A --ring given on the command line wins over the profile, even when its value is empty.
std::string RingOption(const OptionParser& options) {
    if (auto ring = options.value(Opt::Ring)) return *ring;
    return ReadKeyDefaults().ring;
}

// Same precedence as RingOption: --key first, then the profile's key.
std::string KeyOption(const OptionParser& options) {
    if (auto key = options.value(Opt::Key)) return *key;
    return ReadKeyDefaults().key;
}

// An empty ring name, an unreadable ring and an unknown label each end with a message and nothing.
std::optional<KeyRecord> FindKey(const std::string& ring, const std::string& label,
                                 Interaction& ui) {
    if (ring.empty()) {
        ui.message(Box::Error, "No key ring selected (use --ring RING or set a default key ring)");
        return std::nullopt;
    }
    KeyRing keys = ReadKeyRing(ring, SIZE_MAX);
    if (keys.status != RingStatus::Ok) {
        ui.message(Box::Error, RingErrorText(keys.status, ring, keys.error));
        return std::nullopt;
    }
    // A label that does not parse leaves wanted empty, so no record matches and the not-found
    // message follows.
    auto wanted = ParseKeyLabel(label);
    for (const KeyRecord& record : keys.records) {
        // The first record with both the same size code and the same key ID is returned.
        if (wanted && record.sizeCode() == wanted->sizeCode && record.keyId() == wanted->keyId)
            return record;
    }
    ui.message(Box::Error, "Key " + label + " not found in " + ring);
    return std::nullopt;
}

// An argument counts as a label when it is nine characters long, starts with '-' and parses as a
// key label. It is moved only when it stands alone: it is first, or the argument before it takes
// no value. Example: export r.ppk -0123ABCD becomes export r.ppk -- -0123ABCD.
Arguments LabelsAsArguments(const Arguments& arguments, OptionSet allowed) {
    Arguments options, labels;
    bool ended = false;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& arg = arguments[i];
        // Only the first "--" ends the options; everything after it, including a later "--", is
        // moved with the labels.
        if (!ended && arg == "--") {
            ended = true;
            continue;
        }
        const bool label = arg.size() == 9 && arg[0] == '-' && ParseKeyLabel(arg).has_value();
        // The i == 0 test keeps arguments[i - 1] in range.
        if (ended || (label && (i == 0 || !TakesValue(allowed, arguments[i - 1])))) {
            labels.push_back(arg);
        } else {
            options.push_back(arg);
        }
    }
    // With nothing moved, the arguments come back without the first "--", if there was one.
    if (labels.empty()) return options;
    // The labels follow the other arguments; their order among themselves is kept.
    options.push_back("--");
    options.insert(options.end(), labels.begin(), labels.end());
    return options;
}

EncryptKeys::EncryptKeys() = default;
EncryptKeys::~EncryptKeys() = default;

// The trustee policy is read first. It sets the password-encryption flag on the request even when
// no key options are given, and its threshold decides whether a trustee ring is loaded. The
// signer's password is checked before any recipient is looked up. With no --recipient options it
// returns true with only the signer attached, if any.
bool EncryptKeys::prepare(const OptionParser& options, EncryptRequest& request, Interaction& ui) {
    const std::vector<std::string> trusteeFolders = TrusteeSearchFolders();
    const TrusteePolicy policy = FindTrusteePolicy(trusteeFolders).policy;
    request.passwordEncryptionDisabled = policy.passwordEncryptionDisabled;
    const std::string ring = RingOption(options);
    const CivilDate today = Today();

    if (auto label = options.value(Opt::Sign)) {
        auto key = FindKey(ring, *label, ui);
        if (!key) return false;
        SecretNumber x;
        if (!CheckKeyPassword(*key, today, ui, x)) return false;
        // The signer is owned here and the request only holds its pointer, so EncryptKeys must
        // outlive the encryption.
        signer_ = std::make_unique<ContainerSigner>(*key, x, pool_.random());
        request.signer = signer_.get();
    }

    const std::vector<std::string> labels = options.values(Opt::Recipient);
    if (labels.empty()) return true;
    RecipientList recipients;
    for (const std::string& label : labels) {
        auto key = FindKey(ring, label, ui);
        if (!key) return false;
        // Any outcome other than Stopped lets the loop go on; if no record was added, the size
        // check below refuses.
        const AddOutcome added = recipients.add(*key, today, ui);
        if (added == AddOutcome::Stopped) return false;
    }
    if (recipients.size() == 0) {
        ui.message(Box::Error, "No recipients left to encrypt for.");
        return false;
    }
    std::vector<KeyRecord> trustees;
    // With a threshold of zero, no trustee ring is read and the wrapper gets an empty trustee
    // list.
    if (policy.threshold > 0) {
        auto loaded = LoadTrusteeRing(TrusteeRingFolder(trusteeFolders), policy.threshold, ui);
        if (!loaded) return false;
        trustees = std::move(*loaded);
    }
    // The wrapper is owned here like the signer and lent to the request.
    wrapper_ = std::make_unique<RecipientKeyWrapper>(recipients.records(), std::move(trustees),
                                                     policy.threshold, pool_.random());
    request.publicKey = wrapper_.get();
    return true;
}

DecryptKeys::DecryptKeys() = default;
DecryptKeys::~DecryptKeys() = default;

void DecryptKeys::beforeOpen(const OptionParser& options, DecryptEngine& engine) {
    ring_ = RingOption(options);
    // A trustee named twice gives one share: the repeat is dropped here rather than refused
    // halfway through the run.
    const std::vector<std::string> trustees = withoutRepeats(options.values(Opt::Trustee));
    // With trustees named, the own key of the recipient path does not apply.
    const std::string key = trustees.empty() ? KeyOption(options) : std::string();
    // Without a ring the inner prompt stays null, and CommandLinePrompt then refuses every request
    // with the no-ring message.
    std::unique_ptr<PrivateKeyPrompt> ringPrompt;
    if (!ring_.empty()) ringPrompt = std::make_unique<RingKeyPrompt>(ring_, key, trustees);
    prompt_ = std::make_unique<CommandLinePrompt>(std::move(ringPrompt), trustees.size());
    // The prompt, the unlocker and the engine are linked by reference and raw pointer, so these
    // members must stay alive while the engine can ask for a key.
    unlocker_ = std::make_unique<PrivateKeyUnlocker>(*prompt_);
    engine.setUnlocker(unlocker_.get());
}

// With no signature or no ring, nothing is installed and the verify question is left to the user.
void DecryptKeys::afterOpen(DecryptEngine& engine, const std::string& containerPath,
                            TerminalInteraction& ui) {
    const std::optional<SignatureBlock> signature = engine.signature();
    if (!signature || ring_.empty()) return;
    KeyRing keys = ReadKeyRing(ring_, SIZE_MAX);
    for (const KeyRecord& record : keys.records) {
        // Records are matched by size code and key ID, as in FindKey. The first match installs the
        // verifier and answers the verify question Yes in advance.
        if (record.sizeCode() == signature->sizeCode && record.keyId() == signature->keyId) {
            verifier_ = std::make_unique<ContainerVerifier>(record, FileNameOf(containerPath));
            engine.setVerifier(verifier_.get());
            ui.answer(Topic::VerifySignature, Reply::Yes);
            return;
        }
    }
}

}  // namespace sarvel::cli
