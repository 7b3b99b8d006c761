/*
 * Runs the steps that follow an encryption once its container is written, in a fixed order: text
 * delivery for Editor and Clipboard targets, the result message, the split offer for an ASCII
 * file, then the plaintext wipe. A failed delivery records a write error in RunState and returns
 * before any later step, so nothing is wiped when the ciphertext never reached its target.
 */
#include "container/encrypt_after_run.h"

#include <optional>

#include "container/split_file.h"
#include "wipe/file_wipe.h"

namespace sarvel {

namespace {

// Editor / Clipboard targets: false (the run ends) when the text could not be put there.
bool deliverText(const EncryptRequest& request, const std::string& displayName,
                 EncryptResult& result, Interaction& ui, RunState& state) {
    const bool textTarget =
        request.target == EncryptTarget::Editor || request.target == EncryptTarget::Clipboard;
    // Also true when the target is a file or no delivery callback was given; only a callback that
    // returns false ends the run.
    if (!textTarget || !request.deliverText || request.deliverText(result.armourLines)) return true;
    if (request.target == EncryptTarget::Clipboard) {
        ui.message(Box::Error, "Error placing text onto clipboard.\rFile may be too large.",
                   Buttons::Ok);
    }
    // Only a Clipboard failure shows a box; an Editor failure ends the run with just the RunState
    // record.
    result.armourLines.clear();
    state.fail(RunEnd::WriteError, displayName);
    return false;
}

void offerSplit(const EncryptRequest& request, const std::string& displayName, uint32_t lines,
                Interaction& ui) {
    // The figure is the armour data line count times 66, widened to 64 bits first; 100 lines give
    // "6600 bytes".
    std::string question = displayName + " contains " + std::to_string(uint64_t{lines} * 66) +
                           " bytes of data.\rWould you like to split it for e-mail delivery?";
    if (ui.message(Topic::SplitForMail, Box::Confirmation, question, Buttons::YesNo) !=
        Reply::Yes) {
        return;
    }
    int most = MaxSplitPieces(lines);
    std::optional<int> pieces = most >= 2 ? ui.askSplitPieces(most, lines) : std::nullopt;
    // A dismissed dialog or a count outside 2..most leaves the file unsplit.
    if (pieces && *pieces >= 2 && *pieces <= most) {
        SplitArmourFile(request.outputPath, *pieces, ui, lines);
    }
}

void wipePlaintext(const EncryptRequest& request, EncryptResult& result, Interaction& ui,
                   GeneralRandom& random) {
    switch (request.source) {
        case EncryptSource::FileList:
            // A caller-supplied wipeFiles replaces the built-in wipe and its pass setting.
            if (request.wipeFiles) {
                request.wipeFiles(request.files, ui);
            } else {
                WipeContext context{ui, random, WipeSettings{}};
                context.settings.passes = request.wipePasses;
                WipePlaintextFiles(request.files, context);
            }
            return;
        case EncryptSource::Editor:
            // Editor to editor: the ciphertext replaces the text anyway.
            result.clearEditor =
                request.target == EncryptTarget::Editor ||
                ui.message(Topic::WipeEditorText, Box::Confirmation, "Wipe plaintext from editor?",
                           Buttons::OkCancel) == Reply::Ok;
            return;
        case EncryptSource::Clipboard:
            // As in the editor case, a Clipboard target is cleared without asking, because the
            // short-circuit skips the question.
            result.clearClipboard =
                request.target == EncryptTarget::Clipboard ||
                ui.message(Topic::WipeClipboardText, Box::Confirmation,
                           "Wipe plaintext from clipboard?", Buttons::OkCancel) == Reply::Ok;
            return;
        case EncryptSource::Stream:
            return;  // a stream read once leaves nothing to wipe
    }
}

}  // namespace

void RunAfterEncryption(const EncryptRequest& request, const std::string& displayName,
                        EncryptResult& result, Interaction& ui, GeneralRandom& random,
                        RunState& state) {
    if (!deliverText(request, displayName, result, ui, state)) return;
    ui.message(Topic::Result, Box::Information, EncryptResultMessage(request, displayName),
               Buttons::Ok);
    if (request.target == EncryptTarget::AsciiFile) {
        offerSplit(request, displayName, result.armourDataLines, ui);
    }
    if (request.wipePlaintext) wipePlaintext(request, result, ui, random);
}

}  // namespace sarvel
