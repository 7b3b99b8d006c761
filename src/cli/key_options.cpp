#include "cli/key_options.h"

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

KeyDefaults ReadKeyDefaults() {
    const ProfileFile profile = ProfileFile::Load(ProfilePath());
    KeyDefaults defaults;
    defaults.ring = profile.value(kOptionsSection, "DefaultKeyRing").value_or("");
    defaults.key = profile.value(kOptionsSection, "DefaultKeyID").value_or("");
    return defaults;
}

std::string RingOption(const OptionParser& options) {
    if (auto ring = options.value("ring")) return *ring;
    return ReadKeyDefaults().ring;
}

std::string KeyOption(const OptionParser& options, const char* name) {
    if (auto key = options.value(name)) return *key;
    return ReadKeyDefaults().key;
}

std::optional<KeyRecord> FindKey(const std::string& ring, const std::string& label,
                                 Interaction& ui) {
    if (ring.empty()) {
        ui.message(Box::Error, "No key ring selected (use --ring RING or set a default key ring)");
        return std::nullopt;
    }
    KeyRing keys = ReadKeyRing(ring, SIZE_MAX);
    if (keys.status != RingStatus::Ok) {
        ui.message(Box::Error, RingErrorText(keys.status, ring));
        return std::nullopt;
    }
    auto wanted = ParseKeyLabel(label);
    for (const KeyRecord& record : keys.records) {
        if (wanted && record.sizeCode() == wanted->sizeCode && record.keyId() == wanted->keyId)
            return record;
    }
    ui.message(Box::Error, "Key " + label + " not found in " + ring);
    return std::nullopt;
}

Arguments LabelsAsArguments(const Arguments& arguments, const std::vector<OptionSpec>& specs) {
    auto takesValue = [&](const std::string& arg) {
        for (const OptionSpec& definition : specs) {
            if (!definition.takesValue) continue;
            if (arg == std::string("--") + definition.longName) return true;
            if (definition.shortName != 0 && arg == std::string("-") + definition.shortName)
                return true;
        }
        return false;
    };
    Arguments options, labels;
    bool ended = false;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& arg = arguments[i];
        if (!ended && arg == "--") {
            ended = true;
            continue;
        }
        const bool label = arg.size() == 9 && arg[0] == '-' && ParseKeyLabel(arg).has_value();
        if (ended || (label && (i == 0 || !takesValue(arguments[i - 1])))) {
            labels.push_back(arg);
        } else {
            options.push_back(arg);
        }
    }
    if (labels.empty()) return options;
    // The labels follow the other arguments; their order among themselves is kept.
    options.push_back("--");
    options.insert(options.end(), labels.begin(), labels.end());
    return options;
}

void addEncryptKeyOptions(std::vector<OptionSpec>& specs) {
    specs.push_back({'r', "recipient", true});
    specs.push_back({0, "ring", true});
    specs.push_back({0, "sign", true});
}

EncryptKeys::EncryptKeys() = default;
EncryptKeys::~EncryptKeys() = default;

bool EncryptKeys::prepare(const OptionParser& options, EncryptRequest& request, Interaction& ui) {
    const std::vector<std::string> trusteeFolders = TrusteeSearchFolders();
    const TrusteePolicy policy = FindTrusteePolicy(trusteeFolders).policy;
    request.passwordEncryptionDisabled = policy.passwordEncryptionDisabled;
    const std::string ring = RingOption(options);
    const CivilDate today = Today();

    if (auto label = options.value("sign")) {
        auto key = FindKey(ring, *label, ui);
        if (!key) return false;
        SecretNumber x;
        if (!CheckKeyPassword(*key, today, ui, x)) return false;
        signer_ = std::make_unique<ContainerSigner>(*key, x, pool_.random());
        request.signer = signer_.get();
    }

    const std::vector<std::string> labels = options.values("recipient");
    if (labels.empty()) return true;
    RecipientList recipients;
    for (const std::string& label : labels) {
        auto key = FindKey(ring, label, ui);
        if (!key) return false;
        const AddOutcome added = recipients.add(*key, today, ui);
        if (added == AddOutcome::Stopped) return false;
    }
    if (recipients.size() == 0) {
        ui.message(Box::Error, "No recipients left to encrypt for.");
        return false;
    }
    std::vector<KeyRecord> trustees;
    if (policy.threshold > 0) {
        auto loaded = LoadTrusteeRing(TrusteeRingFolder(trusteeFolders), policy.threshold, ui);
        if (!loaded) return false;
        trustees = std::move(*loaded);
    }
    wrapper_ = std::make_unique<RecipientKeyWrapper>(recipients.records(), std::move(trustees),
                                                     policy.threshold, pool_.random());
    request.publicKey = wrapper_.get();
    return true;
}

void addDecryptKeyOptions(std::vector<OptionSpec>& specs) {
    specs.push_back({0, "ring", true});
    specs.push_back({0, "key", true});
    specs.push_back({0, "trustee", true});
}

DecryptKeys::DecryptKeys() = default;
DecryptKeys::~DecryptKeys() = default;

void DecryptKeys::beforeOpen(const OptionParser& options, DecryptEngine& engine) {
    ring_ = RingOption(options);
    const std::vector<std::string> trustees = options.values("trustee");
    // With trustees named, the own key of the recipient path does not apply.
    const std::string key = trustees.empty() ? KeyOption(options) : std::string();
    prompt_ = std::make_unique<RingKeyPrompt>(ring_, key, trustees);
    unlocker_ = std::make_unique<PrivateKeyUnlocker>(*prompt_);
    engine.setUnlocker(unlocker_.get());
}

void DecryptKeys::afterOpen(DecryptEngine& engine, const std::string& containerPath,
                            TerminalInteraction& ui) {
    const std::optional<SignatureBlock> signature = engine.signature();
    if (!signature || ring_.empty()) return;
    KeyRing keys = ReadKeyRing(ring_, SIZE_MAX);
    for (const KeyRecord& record : keys.records) {
        if (record.sizeCode() == signature->sizeCode && record.keyId() == signature->keyId) {
            verifier_ = std::make_unique<ContainerVerifier>(record, FileNameOf(containerPath));
            engine.setVerifier(verifier_.get());
            ui.setAnswerer([](Box, std::string_view text, Buttons) -> std::optional<Reply> {
                if (text.starts_with("Plaintext was signed with public key ")) return Reply::Yes;
                return std::nullopt;
            });
            return;
        }
    }
}

}  // namespace sarvel::cli
