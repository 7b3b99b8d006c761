/*
 * Adapts TPW3Form to PrivateKeyPrompt. The form is built on the first choose and then kept, so
 * later calls for further trustee shares show the same ring, lists and marks. shareDecrypted
 * passes its counts on only once the form exists.
 */
#include "keys/gui/pw3_prompt.h"

namespace sarvel {

Pw3Prompt::Pw3Prompt(QWidget* parent, ModalRun run, TPW3Form::RingChooser chooser, std::string ring,
                     std::string ownLabel)
    : parent_(parent),
      run_(std::move(run)),
      chooser_(std::move(chooser)),
      ring_(std::move(ring)),
      ownLabel_(std::move(ownLabel)) {}

Pw3Prompt::~Pw3Prompt() = default;

std::optional<PrivateKeyChoice> Pw3Prompt::choose(const PublicKeyContainer& container,
                                                  std::string_view sourceName, Interaction& ui) {
    // The form, and with it setContainer, is set up only on the first call; later calls do not
    // read their container or sourceName.
    if (!form_) {
        form_ = std::make_unique<TPW3Form>(ui, parent_);
        form_->setRingChooser(chooser_);
        form_->setOwnKey(ring_, ownLabel_);
        form_->setContainer(container, std::string(sourceName));
    }
    form_->prepare();
    if (run_(*form_) != QDialog::Accepted) return std::nullopt;
    return form_->takeChoice();
}

void Pw3Prompt::shareDecrypted(size_t row, size_t count, size_t threshold) {
    if (form_) form_->shareDecrypted(row, count, threshold);
}

}  // namespace sarvel
