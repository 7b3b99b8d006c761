#pragma once
// The encryption engine: turns a file list or a text into a QEX container (binary file,
// ASCII file, self-extracting file, or armour lines for the editor or clipboard). Dialogs
// that come before the run (the encryption options, the save dialog, the recipient dialog,
// the signing key) are the caller's; everything from the checks on is here, talking to the
// user through the Interaction port.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "container/public_key_hooks.h"
#include "container/signature_hooks.h"
#include "crypto/cipher_context.h"
#include "crypto/random.h"
#include "platform/interaction.h"

namespace sarvel {

// Stream: one entry read byte for byte from a descriptor (the command line's standard input).
enum class EncryptSource { FileList = 0, Editor = 1, Clipboard = 2, Stream = 3 };
enum class EncryptTarget {
    BinaryFile = 0,
    AsciiFile = 1,
    SelfExtract = 2,
    Editor = 3,
    Clipboard = 4
};

struct EncryptRequest {
    EncryptSource source = EncryptSource::FileList;
    EncryptTarget target = EncryptTarget::BinaryFile;
    Algorithm algorithm = Algorithm::Blowfish;
    bool compress = false;
    bool encryptHeaders = false;
    bool wipePlaintext = false;

    // FileList: full paths in list order (the Encrypt page keeps them sorted).
    std::vector<std::string> files;
    // Editor / Clipboard: the text as lines without line ends (each is written followed by
    // CR LF; trailing empty lines are ignored). For the clipboard, clipboardHasText false means
    // the clipboard holds no text at all.
    std::vector<std::string> textLines;
    bool clipboardHasText = true;
    // Stream: the descriptor, read to its end and not closed.
    int streamDescriptor = -1;
    // Stream, Editor, Clipboard: the entry's name; empty means "message.txt".
    std::string streamName;

    // BinaryFile, AsciiFile, SelfExtract: the chosen output path (a symbolic link there is
    // followed). replaceOutput false: an existing file of that name is never replaced, even
    // one that appears while the run writes.
    std::string outputPath;
    bool replaceOutput = true;
    // SelfExtract: the stub; empty means the program's own directory + "QEXSFX<id>.DAT".
    std::string stubPath;

    // From the options record: password encryption turned off by the trustee configuration.
    bool passwordEncryptionDisabled = false;

    // Key source. Null: a password run (askNewPassword). Set: a public-key run.
    SessionKeyWrapper* publicKey = nullptr;
    // Set when the plaintext is signed (the signing key is already unlocked).
    PlaintextSigner* signer = nullptr;

    // Editor / Clipboard targets: puts the armour lines into the editor or onto the
    // clipboard before the result message. Returning false (the clipboard refused the text)
    // shows "Error placing text onto clipboard.\rFile may be too large." and ends the run
    // without the result message and without wiping. When empty the lines are only returned.
    std::function<bool(const std::vector<std::string>& armourLines)> deliverText;

    // The "Wipe Plaintext" step of a file-list run: receives the encrypted list. When empty the
    // wipe engine's WipePlaintextFiles runs with wipePasses.
    std::function<void(const std::vector<std::string>& files, Interaction& ui)> wipeFiles;
    int wipePasses = 1;
};

enum class EncryptOutcome {
    Completed,  // result shown; completion flag set
    Stopped,    // a check, a dialog or a failure ended the run before or during output
    Cancelled,  // the user cancelled during the run; no output left behind
};

struct EncryptResult {
    EncryptOutcome outcome = EncryptOutcome::Stopped;
    // The completion flag: true only after a run that was neither stopped nor cancelled.
    bool completed = false;
    // Editor / Clipboard targets: the armoured container, one element per line.
    std::vector<std::string> armourLines;
    // "Wipe Plaintext" for text sources: the user agreed (or editor to editor / clipboard to
    // clipboard, where the ciphertext replaces the text) that the caller clears the editor
    // (and its file-name label) or the clipboard.
    bool clearEditor = false;
    bool clearClipboard = false;
    // AsciiFile: the number of armour data lines (for the split that the engine offers).
    uint32_t armourDataLines = 0;
};

// The checks that precede the save dialog, in order: password encryption disabled,
// self-extracting with public keys or signing, duplicate names in the list, empty editor,
// no clipboard text. Shows the message and returns false when one applies.
bool CheckEncryptRequest(const EncryptRequest& request, Interaction& ui);

// Runs the whole encryption: the checks above, the password dialog (password runs), the
// container, the result message, the split question (ASCII file), the wipe step.
EncryptResult RunEncryption(const EncryptRequest& request, Interaction& ui, GeneralRandom& random);

// The result sentence, e.g. "3 files encrypted to out.qex with the 160-bit Blowfish algorithm.".
std::string EncryptResultMessage(const EncryptRequest& request, const std::string& displayName);

}  // namespace sarvel
