#pragma once
// The decryption engine: opens a QEX container (binary file, ASCII armour in a file or in
// text lines, split pieces from .P01 on), lists its entries, checks the password or private
// key before any entry is touched, and decrypts selected entries to a folder or to text
// lines. It talks to the user only through the Interaction port.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "container/container_format.h"
#include "container/entry_listing.h"
#include "container/open_request.h"
#include "container/public_key_hooks.h"
#include "container/signature_hooks.h"
#include "platform/interaction.h"
#include "platform/run_end.h"

namespace sarvel {

enum class DecryptTarget { Disk = 0, Editor = 1, Clipboard = 2 };

struct DecryptRequest {
    std::vector<size_t> selected;  // indexes into entries(), any order; decrypted in list order
    DecryptTarget target = DecryptTarget::Disk;
    // Disk: the destination folder. Empty: ask with chooseDirectory("Select Destination
    // Directory", startDirectory).
    std::string directory;
    std::string startDirectory;
    // Instead of files: when set, the plaintext of each selected entry is handed to this sink
    // in list order (no folder, no overwrite question, nothing created; the CRC is checked as
    // usual); a false return is a write error. The command line streams to standard output
    // through it, and tests every CRC with a sink that drops the bytes.
    std::function<bool(const uint8_t* data, size_t length)> sink;
    // Editor / Clipboard: puts the plaintext lines into the editor or onto the clipboard
    // before the result message. Returning false (the clipboard refused the text) shows
    // "Error placing text onto clipboard.\rFile may be too large." and cancels the run. When
    // empty the lines are only returned.
    std::function<bool(const std::vector<std::string>& lines, const std::string& name)> deliverText;
};

struct DecryptResult {
    // How the run ended; Done is the completion flag. A run that ends on a cancel or on a
    // failed read or write in an entry's data still tells how many files were decrypted.
    RunStatus status;
    size_t decryptedCount = 0;
    size_t crcFailures = 0;      // decrypted entries whose CRC-32 did not match
    size_t unusableEntries = 0;  // entries passed over: no usable name, unknown compression
    std::string directory;       // Disk: the folder used (the new last-used directory)
    // Editor / Clipboard: the plaintext as lines (line ends removed) and the entry's name.
    std::vector<std::string> textLines;
    std::string outputName;
};

class ContainerReader;  // the open container (container_reader.h)

class DecryptEngine {
  public:
    explicit DecryptEngine(Interaction& ui);
    ~DecryptEngine();
    DecryptEngine(const DecryptEngine&) = delete;
    DecryptEngine& operator=(const DecryptEngine&) = delete;

    // Attachment points for the key subsystem; either may stay null (a public-key container
    // then cannot be unlocked, a signed one is decrypted without the verification question).
    void setUnlocker(SessionKeyUnlocker* unlocker) { unlocker_ = unlocker; }
    void setVerifier(SignatureVerifier* verifier) { verifier_ = verifier; }

    // Opens and lists a container; on failure the message has been shown and nothing is open.
    // The completion flag is set when the listing is complete.
    bool Open(const OpenRequest& request);
    // Decrypts the selected entries (key check first unless already verified).
    DecryptResult Decrypt(const DecryptRequest& request);
    // Forgets the open container (the page reset).
    void Close();

    bool isOpen() const;
    bool completed() const { return completed_; }
    bool keyVerified() const;
    const std::vector<ListedEntry>& entries() const;
    ContainerInfo info() const;
    const ContainerType& type() const;
    std::optional<SignatureBlock> signature() const;

  private:
    Interaction& ui_;
    SessionKeyUnlocker* unlocker_ = nullptr;
    SignatureVerifier* verifier_ = nullptr;
    std::unique_ptr<ContainerReader> reader_;
    std::vector<ListedEntry> entries_;
    bool completed_ = false;
};

}  // namespace sarvel
