#pragma once
// The command line's face of the Interaction port: messages on standard error, questions
// answered from flags or asked on the terminal, a progress line while standard error is a
// terminal, Ctrl-C as Cancel, and passwords from the terminal (no echo), a file or a
// descriptor.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "cli/interrupt_guard.h"
#include "cli/password_source.h"
#include "platform/interaction.h"

namespace sarvel::cli {

// The answer to "... already exists.  Overwrite?".
enum class OverwriteChoice { Ask, All, None };

struct TerminalOptions {
    OverwriteChoice overwrite = OverwriteChoice::Ask;
    // Answer every other confirmation with Yes (or OK) instead of asking.
    bool assumeYes = false;
    // Answer them with No (or Cancel) instead of asking.
    bool assumeNo = false;
    // The choices of the encryption password: "Case sensitive" and "8 character minimum".
    bool caseSensitive = true;
    bool minimumLength = true;
    // What the destination directory question answers.
    std::string directory = ".";
    // Leave out information messages (results such as "3 files decrypted."); errors and
    // warnings are always shown.
    bool quiet = false;
    // The name errors and warnings start with.
    std::string programName = "sarvel";
    // The answer of the split dialog; nothing: ask on the terminal.
    std::optional<int> splitPieces;
};

class TerminalInteraction : public Interaction {
  public:
    TerminalInteraction(TerminalOptions options, PasswordSource passwords);
    ~TerminalInteraction() override;

    // A command may answer particular questions itself (return nothing to let the usual rules
    // decide): for instance the split question, whose answer is a flag.
    using Answerer = std::function<std::optional<Reply>(Box, std::string_view, Buttons)>;
    void setAnswerer(Answerer answerer) { answerer_ = std::move(answerer); }

    Reply message(Box box, std::string_view text, Buttons buttons = Buttons::Ok) override;
    bool progress(const Progress& state) override;
    void progressEnd() override;
    void pause(int milliseconds) override;
    std::optional<NewPassword> askNewPassword() override;
    std::optional<SecureString> askPassword(std::string_view caption, bool caseSensitive) override;
    std::optional<std::string> chooseDirectory(std::string_view title,
                                               std::string_view startDirectory) override;
    std::optional<int> askSplitPieces(int maxPieces, uint32_t dataLines) override;

    // What happened during the run, for the exit status.
    bool interrupted() const { return InterruptGuard::interrupted(); }
    int errors() const { return errors_; }
    int warnings() const { return warnings_; }
    // A password could not be obtained (no terminal, file exhausted, rules not met).
    bool passwordFailed() const { return passwordFailed_; }

    // Writes a line of our own to standard error, clearing the progress line first.
    void note(std::string_view text);
    // Reports a failure of the command's own checks: "sarvel: text", also when quiet.
    void fail(std::string_view text);

    // The exit status to return. A failure whose only message was an information box held
    // back by --quiet ("This key ring is full ...") still says why: that message is shown.
    int end(int status);

  private:
    std::string errorPrefix() const;
    Reply ask(std::string_view text, Buttons buttons);
    void clearProgressLine();
    // The next password, converted to the bytes keys are derived from; a refused one (no
    // Windows-1252 form, or too long for a new password) is asked again at the terminal.
    std::optional<SecureString> nextPassword(std::string_view prompt, bool refuseLong);

    TerminalOptions options_;
    PasswordSource passwords_;
    InterruptGuard interrupts_;
    Answerer answerer_;
    bool progressShown_ = false;
    bool progressTerminal_ = false;
    std::string lastProgressLine_;
    int errors_ = 0;
    int warnings_ = 0;
    std::string heldBack_;  // the last information message --quiet kept back
    bool passwordFailed_ = false;
};

// "\r" in a message is a line break of the box; on the terminal it becomes a new line.
std::string terminalText(std::string_view text);

}  // namespace sarvel::cli
