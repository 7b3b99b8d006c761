#pragma once
// Signing and verifying documents: a disk file with a stand-alone signature file, or a text
// (the editor's or the clipboard's) signed in place as clear-signed text.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "crypto/random.h"
#include "keys/key_date.h"
#include "keys/key_record.h"
#include "platform/interaction.h"

namespace sarvel {

enum class SignSource { File = 0, Editor = 1, Clipboard = 2 };

struct SignRequest {
    SignSource source = SignSource::File;
    std::string documentPath;      // File: the document
    std::string signaturePath;     // File: the signature file to write
    bool replaceSignature = true;  // false: never replace an existing file of that name
    // File: when set, asked once the password is proved for the document and the signature
    // file (the workbench's two file dialogs); false stops without a message.
    std::function<bool(std::string& documentPath, std::string& signaturePath)> chooseFiles;
    std::vector<std::string> textLines;  // Editor / Clipboard: the text
    bool clipboardHasText = true;
    // Editor / Clipboard: when set, receives the clear-signed text before the result message.
    std::function<void(const std::vector<std::string>&)> deliverText;
    std::string sourceName;  // Editor / Clipboard: a name other than "Editor" / "Clipboard"
    CivilDate today;
};

struct SignResult {
    bool signedOk = false;
    std::vector<std::string> clearSigned;  // Editor / Clipboard: the text that replaces it
};

// Asks for the key's password (CheckKeyPassword), hashes the document with the hashing
// window, signs, and writes the signature file or builds the clear-signed text, with the
// result message. Nothing is written unless a signature exists.
SignResult SignDocument(const KeyRecord& key, const SignRequest& request, RandomBytes& random,
                        Interaction& ui);

struct VerifyRequest {
    SignSource source = SignSource::File;
    std::string signaturePath;  // File: a signature file or a clear-signed text file
    // File: when set, names the signature file once the key has been looked at (the
    // workbench's file dialog); nothing stops without a message.
    std::function<std::optional<std::string>()> chooseSignatureFile;
    std::vector<std::string> textLines;  // Editor / Clipboard
    std::string sourceName;              // Editor / Clipboard: another name for messages
    // A stand-alone signature: after the user's OK, names the signed document; nothing when
    // the user gives none.
    std::function<std::optional<std::string>()> chooseSignedDocument;
    CivilDate today;
};

enum class VerifyOutcome { Valid, Invalid, Stopped };

// Finds the signature in the text, checks that it names this key, hashes the signed bytes
// and reports the verdict.
VerifyOutcome VerifyDocument(const KeyRecord& key, const VerifyRequest& request, Interaction& ui);

// The lines of a text file (LF or CR LF), for signature files and clear-signed files. Nothing
// when the file cannot be read or is larger than a signed text can sensibly be (16 MiB).
std::optional<std::vector<std::string>> ReadTextLines(const std::string& path);
// The same from an open descriptor (standard input), with the same limit.
std::optional<std::vector<std::string>> ReadTextLinesFrom(int fd);

}  // namespace sarvel
