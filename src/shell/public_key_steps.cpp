/*
 * Runs the key dialogs of encryption and decryption and keeps the objects the engines call back
 * into for as long as a run lasts. selectKey and ringChooser are shared by signing, recipients and
 * verification. EncryptKeySteps owns the signer and recipient wrapper and stores raw pointers to
 * them in the request. DecryptKeySteps registers its unlocker and verifier with the engine in its
 * constructor and removes them in its destructor.
 */
#include "shell/public_key_steps.h"

#include "keys/gui/pub_key_select.h"
#include "keys/gui/recipients_form.h"
#include "keys/key_ring.h"
#include "keys/signature.h"
#include "keys/trustee_location.h"
#include "keys/trustee_ring.h"
#include "shell/key_dialogs.h"
#include "shell/workbench.h"

namespace sarvel {
namespace {

TPubKeySelect::RingChooser ringChooser(const KeyStepContext& context) {
    FileDialogs* files = &context.files;
    ShellDirectories* dirs = &context.workbench.dirs;
    // Captures the addresses of the referenced FileDialogs and ShellDirectories rather than the
    // context, so the chooser stays valid even if that context copy goes away.
    return [files, dirs](QWidget* owner) { return ChooseKeyRing(owner, *files, *dirs); };
}

// TPubKeySelect on the default key ring and key; the chosen key, or nothing.
std::optional<KeyRecord> selectKey(const KeyStepContext& context, const QString& caption) {
    TPubKeySelect form(context.ui, context.parent);
    form.setRingChooser(ringChooser(context));
    const Options& options = context.workbench.options;
    form.prepare(caption, options.defaultKeyRing, options.defaultKeyId);
    if (context.run(form) != QDialog::Accepted) return std::nullopt;
    auto chosen = form.chosenKey();
    // An accepted dialog with no key chosen is treated like Cancel.
    if (!chosen) return std::nullopt;
    return chosen->record;
}

}  // namespace

int ExecDialog(QDialog& dialog) {
    return dialog.exec();
}

bool EncryptKeySteps::chooseSigner(EncryptRequest& request) {
    Workbench& workbench = context_.workbench;
    // Without a pool neither signer nor wrapper can be built, so the step fails before any dialog
    // shows.
    if (workbench.pool == nullptr) return false;
    auto key = selectKey(context_, "Select your public key for signature");
    if (!key) return false;
    SecretNumber x;
    if (!CheckKeyPassword(*key, Today(), context_.ui, x)) return false;
    // request keeps only a raw pointer, so this EncryptKeySteps must outlive the encryption; a
    // second call replaces and frees the previous signer.
    signer_ = std::make_unique<ContainerSigner>(*key, x, *workbench.pool);
    request.signer = signer_.get();
    return true;
}

bool EncryptKeySteps::chooseRecipients(EncryptRequest& request, RecipientList& recipients) {
    Workbench& workbench = context_.workbench;
    if (workbench.pool == nullptr) return false;
    const uint8_t threshold = workbench.options.trusteeThreshold;
    std::vector<KeyRecord> trustees;
    // A zero threshold means no trustees; otherwise a failed or cancelled trustee load ends the
    // step.
    if (threshold > 0) {
        auto loaded =
            LoadTrusteeRing(TrusteeRingFolder(workbench.trusteeFolders), threshold, context_.ui);
        if (!loaded) return false;
        trustees = std::move(*loaded);
    }
    TRecipients form(recipients, context_.ui, context_.parent);
    form.setRingChooser(ringChooser(context_));
    form.setDefaultKey(workbench.options.defaultKeyRing, workbench.options.defaultKeyId);
    form.setHelp([this] {
        if (context_.help) context_.help("recipients");
    });
    form.prepare(threshold, static_cast<int>(trustees.size()), Today());
    // An empty recipient list counts as a failure even when the dialog returned OK.
    if (context_.run(form) != QDialog::Accepted || recipients.size() == 0) return false;
    wrapper_ = std::make_unique<RecipientKeyWrapper>(recipients.records(), std::move(trustees),
                                                     threshold, *workbench.pool);
    request.publicKey = wrapper_.get();
    return true;
}

std::optional<SignerIdentity> ChosenKeyVerifier::pickKey(Interaction& ui) {
    auto key = selectKey(context_, "Select signer's public key");
    if (!key) return std::nullopt;
    // A new pick replaces the verifier, which is built for the chosen key and the source name.
    inner_ = std::make_unique<ContainerVerifier>(*key, sourceName_);
    return inner_->pickKey(ui);
}

void ChosenKeyVerifier::begin() {
    // Until pickKey has made a verifier, begin, update and verify do nothing.
    if (inner_) inner_->begin();
}

void ChosenKeyVerifier::update(const uint8_t* data, size_t length) {
    if (inner_) inner_->update(data, length);
}

void ChosenKeyVerifier::verify(const SignatureBlock& block, Interaction& ui) {
    if (inner_) inner_->verify(block, ui);
}

DecryptKeySteps::DecryptKeySteps(KeyStepContext context, DecryptEngine& engine,
                                 std::string sourceName)
    : context_(std::move(context)),
      engine_(engine),
      prompt_(context_.parent, context_.run, ringChooser(context_),
              context_.workbench.options.defaultKeyRing, context_.workbench.options.defaultKeyId),
      unlocker_(prompt_),
      verifier_(context_, std::move(sourceName)) {
    // Members initialise in declaration order, so context_ is ready before prompt_ and verifier_
    // read it, and unlocker_ gets the already-built prompt_.
    engine_.setUnlocker(&unlocker_);
    engine_.setVerifier(&verifier_);
}

DecryptKeySteps::~DecryptKeySteps() {
    // Detaching here keeps the engine from calling into members that are being destroyed.
    engine_.setUnlocker(nullptr);
    engine_.setVerifier(nullptr);
}

}  // namespace sarvel
