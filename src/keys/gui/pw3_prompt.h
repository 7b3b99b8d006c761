#pragma once
// The workbench's private-key prompt: one TPW3Form for one key check, shown again for every
// further trustee share, so that the ring and the choices stay as the user left them.

#include <QDialog>
#include <functional>
#include <memory>

#include "keys/gui/pw3_form.h"
#include "keys/private_key_unlock.h"

namespace sarvel {

// Runs a dialog modally and returns its result code (exec, or a test's script).
using ModalRun = std::function<int(QDialog&)>;

class Pw3Prompt : public PrivateKeyPrompt {
  public:
    Pw3Prompt(QWidget* parent, ModalRun run, TPW3Form::RingChooser chooser, std::string ring,
              std::string ownLabel);
    ~Pw3Prompt() override;
    std::optional<PrivateKeyChoice> choose(const PublicKeyContainer& container,
                                           std::string_view sourceName, Interaction& ui) override;
    void shareDecrypted(size_t row, size_t count, size_t threshold) override;

  private:
    QWidget* parent_;
    ModalRun run_;
    TPW3Form::RingChooser chooser_;
    std::string ring_;
    std::string ownLabel_;
    std::unique_ptr<TPW3Form> form_;
};

}  // namespace sarvel
