#pragma once
// The key steps of the Encrypt and Decrypt pages: for an encryption, the signing key with its
// password and the recipients (with the trustees of the policy); for a decryption, the
// private-key dialog and the choice of the key that verifies a signature. They hold what the
// engines' hooks use while the run lasts.

#include <memory>
#include <optional>
#include <string>

#include "container/decrypt_engine.h"
#include "container/encrypt_engine.h"
#include "keys/container_signing.h"
#include "keys/gui/pw3_prompt.h"
#include "keys/private_key_unlock.h"
#include "keys/recipients.h"

class QWidget;

namespace sarvel {

class FileDialogs;
class Interaction;
struct Workbench;

// What the steps need from the page that runs them.
struct KeyStepContext {
    QWidget* parent = nullptr;
    Workbench& workbench;
    Interaction& ui;
    FileDialogs& files;
    ModalRun run;
    std::function<void(const QString&)> help;
};

// Runs a dialog with exec().
int ExecDialog(QDialog& dialog);

class EncryptKeySteps {
  public:
    explicit EncryptKeySteps(KeyStepContext context) : context_(std::move(context)) {}
    // "Sign Plaintext": the signing key (default key preselected) and its password; false when
    // either was not given.
    bool chooseSigner(EncryptRequest& request);
    // "Public key(s)": the trustees when the policy asks for them, then the recipient dialog
    // over the list that lives as long as the page; false when either failed or was cancelled.
    bool chooseRecipients(EncryptRequest& request, RecipientList& recipients);

  private:
    KeyStepContext context_;
    std::unique_ptr<ContainerSigner> signer_;
    std::unique_ptr<RecipientKeyWrapper> wrapper_;
};

// Lets the user pick the signer's key with TPubKeySelect, then verifies with it.
class ChosenKeyVerifier : public SignatureVerifier {
  public:
    ChosenKeyVerifier(const KeyStepContext& context, std::string sourceName)
        : context_(context), sourceName_(std::move(sourceName)) {}
    std::optional<SignerIdentity> pickKey(Interaction& ui) override;
    void begin() override;
    void update(const uint8_t* data, size_t length) override;
    void verify(const SignatureBlock& block, Interaction& ui) override;

  private:
    const KeyStepContext& context_;
    std::string sourceName_;
    std::unique_ptr<ContainerVerifier> inner_;
};

// Attaches the private-key dialog and the verifier to an engine for one Open or Decrypt, and
// takes them off again when it goes.
class DecryptKeySteps {
  public:
    DecryptKeySteps(KeyStepContext context, DecryptEngine& engine, std::string sourceName);
    ~DecryptKeySteps();

  private:
    KeyStepContext context_;
    DecryptEngine& engine_;
    Pw3Prompt prompt_;
    PrivateKeyUnlocker unlocker_;
    ChosenKeyVerifier verifier_;
};

}  // namespace sarvel
