#pragma once
// Where an encryption writes its container: a binary file, an ASCII (armour) file, a
// self-extracting file (the stub, then the binary container), or armour lines for the editor
// or the clipboard. Files are written beside their target and put in place only when the run
// completes; a failed or cancelled run leaves the target as it was.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "container/container_output.h"
#include "container/encrypt_engine.h"
#include "crypto/random.h"
#include "platform/atomic_file.h"
#include "platform/interaction.h"
#include "platform/run_end.h"

namespace sarvel {

class EncryptOutput {
  public:
    // displayName: the output as the messages name it (the file name, "Editor", "Clipboard").
    EncryptOutput(const EncryptRequest& request, std::string displayName, Interaction& ui,
                  RunState& state);
    EncryptOutput(const EncryptOutput&) = delete;
    EncryptOutput& operator=(const EncryptOutput&) = delete;

    // Creates the output and writes what comes before the container's header: the stub, the
    // armour preamble, or "QEXX" and the type code. Shows the failure and returns false.
    bool open(GeneralRandom& random, uint8_t typeCode);

    // The stream the container goes through (only after a successful open).
    ContainerOutput& stream() { return *out_; }

    // Writes through the stream; a failure ends the run with a write error.
    bool write(const uint8_t* data, size_t length);
    // Ends the run on a failed write of the stream (the message is shown once); returns false.
    bool failed();

    // The armour data lines written so far (0 for binary output).
    uint32_t armourDataLines() const;

    // keep: puts the file in place (a failure there shows "Error creating ...", and without
    // request.replaceOutput a file of that name that exists by then "... already exists.") or
    // keeps the lines; otherwise the temporary file or the lines are dropped.
    void finish(bool keep);
    // Editor / Clipboard: the armour lines, once finished.
    std::vector<std::string> takeLines() { return std::move(lines_); }

    // The output as a failure report names it: the path, or "Editor" / "Clipboard".
    const std::string& name() const;

  private:
    bool isFile() const;

    const EncryptRequest& request_;
    std::string displayName_;
    Interaction& ui_;
    RunState& state_;
    AtomicFile file_;
    std::vector<std::string> lines_;
    std::unique_ptr<ContainerOutput> out_;
};

}  // namespace sarvel
