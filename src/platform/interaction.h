#pragma once
// The one port through which every engine talks to the user: message boxes, questions,
// progress windows with Cancel, and the few prompts the engines need. The workbench
// implements it with its dialogs, the command line on the terminal, and the tests with a
// scripted fake that records every call.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/secure_memory.h"

namespace sarvel {

// The four kinds of message box.
enum class Box { Error, Warning, Information, Confirmation };

// The fixed button sets of those boxes.
enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel, YesNoCancelAll };

enum class Reply { Ok, Cancel, Yes, No, All };

// Which progress window a long operation shows.
enum class ProgressWindow {
    Gauge,           // caption, file-name panel, "Current file" and "All files" meters, Cancel
    Exponentiation,  // caption, one line, one meter, Cancel
    PrimeSearch,     // the two Rabin-Miller rows (q and p) with their counts, Cancel
    Slack,           // one panel with the current file name, Cancel
};

// One row of the prime search window.
struct PrimeRow {
    uint16_t failed = 0;
    uint16_t passed = 0;
    std::string status;  // "Working", "Done" or empty
};

// What a progress window shows. Fields that do not apply to a window are ignored.
struct Progress {
    ProgressWindow window = ProgressWindow::Gauge;
    std::string caption;  // window caption line
    std::string line;     // file-name panel (Gauge, Slack) or the single line (Exponentiation)
    int current = 0;      // "Current file" meter, or the single meter, in percent
    int overall = 0;      // "All files" meter in percent
    int primeBits = 0;    // PrimeSearch: the size of p, for the row label
    PrimeRow q;           // PrimeSearch: the "160-bit q" row
    PrimeRow p;           // PrimeSearch: the p row
};

// The gauge window's state: its caption, the file line and both meters.
inline Progress GaugeProgress(std::string caption, std::string line, int current, int overall) {
    Progress progress;
    progress.caption = std::move(caption);
    progress.line = std::move(line);
    progress.current = current;
    progress.overall = overall;
    return progress;
}

// The answers of the encryption password dialog, already checked against its rules.
struct NewPassword {
    // Windows-1252 bytes, at most 50 (see PasswordFromTyped); the key derivation applies the
    // case rule.
    SecureString password;
    bool caseSensitive = true;
};

// Which box is shown. Every question the engines ask has its own topic, and so do the few
// notices a front end may answer in its own way; everything else is a plain Notice. Front ends
// and tests choose answers by topic, never by the wording of the text.
enum class Topic {
    Notice,      // a box with OK only and nothing particular about it
    Result,      // the sentence that ends a run ("3 files decrypted.", "... encrypted to ...")
    WriteError,  // "Write error, disk may be full."
    Overwrite,   // "<name> already exists.  Overwrite?" (Yes, No, All, Cancel)
    HeadersEncrypted,     // "<name> headers are encrypted, select OK to decrypt."
    VerifySignature,      // "Plaintext was signed with public key ...  verify the signature?"
    SplitForMail,         // "<name> contains N bytes of data.  ... split it for e-mail delivery?"
    WipeEditorText,       // "Wipe plaintext from editor?"
    WipeClipboardText,    // "Wipe plaintext from clipboard?"
    WipeFiles,            // the confirmation before a file wipe
    WipeSlack,            // the confirmation before a slack wipe of listed files
    WipeDriveSlack,       // the confirmation before a slack wipe of a whole drive
    WipeFreeSpace,        // the confirmation before a free-space wipe
    StandaloneSignature,  // "Standalone signature found.  Click OK to specify signed document"
    SignWithExpiredKey,   // "Key ... expired ...  Do you still want to use it to sign ...?"
    AddExpiredRecipient,  // "Key ... expired ...  Do you still want to add it ...?"
    SaveEditorChanges,    // "The text in the editor has changed. ... save the changes?"
    ReplaceKeyFile,       // "<name> already exists.  Do you want to replace it?" (a key page save)
    DeleteKeys,           // the confirmation before keys are deleted from the ring
    SeparatedLinks,       // "<path> had other hard links; they still hold the old content."
};

// The buttons of a box without a topic: OK only. Anything else is a question, and a question
// names its Topic, which the compiler checks here.
struct NoticeButtons {
    consteval NoticeButtons(Buttons buttons) {  // NOLINT: converts on purpose
        if (buttons != Buttons::Ok) throw "a question needs its Topic";
    }
};

class Interaction {
  public:
    virtual ~Interaction() = default;

    // Shows a message box and returns the button pressed. "\r" in text is a line break.
    virtual Reply message(Topic topic, Box box, std::string_view text, Buttons buttons) = 0;

    // A plain notice with OK.
    Reply message(Box box, std::string_view text, NoticeButtons = Buttons::Ok) {
        return message(Topic::Notice, box, text, Buttons::Ok);
    }

    // Shows or updates the progress window and lets the user interface breathe. Returns
    // false once the user has pressed Cancel (and keeps returning false until
    // progressEnd). Engines call it after every chunk of work.
    virtual bool progress(const Progress& state) = 0;

    // Closes the progress window, if one is shown.
    virtual void progressEnd() = 0;

    // Waits the given time while keeping the user interface alive.
    virtual void pause(int milliseconds) = 0;

    // The encryption password dialog. Returns nothing when the user cancels.
    virtual std::optional<NewPassword> askNewPassword() = 0;

    // The decryption password dialog: caption is the source name, the note says whether case
    // sensitivity is on. Returns Windows-1252 bytes, at most 50 (see PasswordFromTyped), or
    // nothing when the user cancels.
    virtual std::optional<SecureString> askPassword(std::string_view caption,
                                                    bool caseSensitive) = 0;

    // The destination directory dialog. Returns nothing when the user cancels.
    virtual std::optional<std::string> chooseDirectory(std::string_view title,
                                                       std::string_view startDirectory) = 0;

    // The split dialog of an ASCII file: "Number of files:" from 2 to maxPieces (preset 2),
    // "Bytes per file:" following the choice for dataLines armour lines. Returns the number
    // of pieces, or nothing when the user cancels. The default declines to split.
    virtual std::optional<int> askSplitPieces(int maxPieces, uint32_t dataLines) {
        (void)maxPieces;
        (void)dataLines;
        return std::nullopt;
    }
};

}  // namespace sarvel
