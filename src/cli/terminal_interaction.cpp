/*
 * Runs the commands' dialogue on a terminal. Messages go to standard error, questions and split
 * counts are read from /dev/tty, progress is one standard-error line rewritten in place, and
 * passwords come from the given PasswordSource. Each output path calls clearProgressLine() first,
 * so text never lands after a half-drawn meter. errors_ and warnings_ count notices, and heldBack_
 * keeps the last information a quiet run suppressed, for end() to print if the run fails. A
 * question is decided by a per-topic answer, then the --overwrite choice, then --yes or --no, then
 * the terminal. Without a terminal it takes the negative reply and counts as an error.
 */
#include "cli/terminal_interaction.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <utility>

#include "cli/display_text.h"
#include "container/password_rules.h"
#include "container/split_file.h"

namespace sarvel::cli {
namespace {

// Reads one answer line from the terminal; nothing when there is none or on Ctrl-C.
std::optional<std::string> readTerminalAnswer(std::string_view question) {
    int tty = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (tty < 0) return std::nullopt;
    if (::write(tty, question.data(), question.size()) < 0) {
        ::close(tty);
        return std::nullopt;
    }
    std::string answer;
    char c = 0;
    bool any = false;
    // The answer is cut to 64 characters, but the rest of the line is still read. An end of input
    // or read error before any byte gives nothing, while a bare Enter gives an empty answer.
    while (!InterruptGuard::interrupted()) {
        ssize_t n = ::read(tty, &c, 1);
        if (n <= 0) break;
        any = true;
        if (c == '\n') break;
        if (answer.size() < 64) answer += c;
    }
    ::close(tty);
    if (!any || InterruptGuard::interrupted()) return std::nullopt;
    return answer;
}

const char* choicesFor(Buttons buttons) {
    switch (buttons) {
        case Buttons::Ok:
            return "";
        case Buttons::OkCancel:
            return " [o]k/[c]ancel: ";
        case Buttons::YesNo:
            return " [y]es/[n]o: ";
        case Buttons::YesNoCancel:
            return " [y]es/[n]o/[c]ancel: ";
        case Buttons::YesNoCancelAll:
            return " [y]es/[n]o/[a]ll/[c]ancel: ";
    }
    return "";
}

// Only the first letter counts, in either case, so "Yes", "y" and "yep" all mean Yes. 'o' is
// accepted only for OK/Cancel, and 'c' for every set except yes/no. Anything else gives nothing,
// and ask() repeats the question.
std::optional<Reply> parseAnswer(std::string_view answer, Buttons buttons) {
    if (answer.empty()) return std::nullopt;
    const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(answer.front())));
    const bool okButtons = buttons == Buttons::OkCancel;
    const bool cancel = buttons != Buttons::YesNo;
    if (okButtons && c == 'o') return Reply::Ok;
    if (!okButtons && c == 'y') return Reply::Yes;
    if (!okButtons && c == 'n') return Reply::No;
    if (buttons == Buttons::YesNoCancelAll && c == 'a') return Reply::All;
    if (cancel && c == 'c') return Reply::Cancel;
    return std::nullopt;
}

Reply affirmative(Buttons buttons) {
    return buttons == Buttons::OkCancel || buttons == Buttons::Ok ? Reply::Ok : Reply::Yes;
}

Reply negative(Buttons buttons) {
    // Only a yes/no question answers No; every other button set gets Cancel.
    return buttons == Buttons::YesNo ? Reply::No : Reply::Cancel;
}

// One terminal line: caption and file name (cut to fit), then the meter.
std::string progressLine(const Progress& state) {
    // For a current value of 45, filled is 45 * 20 / 100 = 9, giving " [#########-----------]
    // 45%". Values are clamped to 0-100 first.
    constexpr size_t kWidth = 78;
    constexpr int kBar = 20;
    std::string text = state.caption;
    if (!state.line.empty()) text += "  " + state.line;
    std::string meter;
    switch (state.window) {
        case ProgressWindow::Gauge:
        case ProgressWindow::Exponentiation: {
            const int percent = std::clamp(state.current, 0, 100);
            const int filled = percent * kBar / 100;
            meter = " [" + std::string(filled, '#') + std::string(kBar - filled, '-') + "] " +
                    std::to_string(percent) + "%";
            if (state.window == ProgressWindow::Gauge && state.overall != state.current) {
                meter += " (all " + std::to_string(std::clamp(state.overall, 0, 100)) + "%)";
            }
            break;
        }
        case ProgressWindow::PrimeSearch:
            meter = "  q " + std::to_string(state.q.passed) + "/" + std::to_string(state.q.failed) +
                    "  p " + std::to_string(state.p.passed) + "/" + std::to_string(state.p.failed);
            break;
        case ProgressWindow::Slack:
            break;
    }
    // The caption gets what the meter leaves of 78 columns. With a 28-character meter, a longer
    // caption is cut to 47 characters plus "...", and with three columns or fewer it is dropped.
    const size_t room = kWidth > meter.size() ? kWidth - meter.size() : 0;
    if (text.size() > room) text = room > 3 ? text.substr(0, room - 3) + "..." : std::string();
    return text + meter;
}

}  // namespace

std::string terminalText(std::string_view text) {
    std::string out(text);
    // A bare CR, as in "a\rb", becomes a line break. CR LF becomes two line breaks.
    std::replace(out.begin(), out.end(), '\r', '\n');
    return DisplayText(out);
}

TerminalInteraction::TerminalInteraction(TerminalOptions options, PasswordSource passwords)
    : options_(std::move(options)),
      passwords_(std::move(passwords)),
      progressTerminal_(::isatty(STDERR_FILENO) == 1) {}

TerminalInteraction::~TerminalInteraction() {
    clearProgressLine();
}

std::string TerminalInteraction::errorPrefix() const {
    return options_.programName + ": ";
}

void TerminalInteraction::fail(std::string_view text) {
    ++errors_;
    note(errorPrefix() + std::string(text));
}

int TerminalInteraction::end(int status) {
    // A failing run that printed no error yet shows the information held back by --quiet as its
    // error, unless Ctrl-C ended it.
    if (status != 0 && errors_ == 0 && !heldBack_.empty() && !InterruptGuard::interrupted()) {
        note(errorPrefix() + heldBack_);
    }
    return status;
}

void TerminalInteraction::note(std::string_view text) {
    clearProgressLine();
    std::fprintf(stderr, "%s\n", terminalText(text).c_str());
    std::fflush(stderr);
}

Reply TerminalInteraction::message(Topic topic, Box box, std::string_view text, Buttons buttons) {
    // Errors and warnings that end in OK count against the run; a question is not a fault.
    const bool notice =
        buttons == Buttons::Ok || (box == Box::Information && buttons == Buttons::OkCancel);
    if (notice && box == Box::Error) ++errors_;
    // A file separated from its other hard links was still written whole: worth a word, not a
    // failed run.
    if (notice && box == Box::Warning && topic != Topic::SeparatedLinks) ++warnings_;
    if (auto own = answers_.find(topic); own != answers_.end()) return own->second();
    if (notice) {
        // A notice: the OK of an information box with Cancel only lets the run go on.
        if (box == Box::Error) {
            // --quiet silences only information; errors and warnings are always printed.
            note(errorPrefix() + std::string(text));
        } else if (box == Box::Warning) {
            note(errorPrefix() + "warning: " + std::string(text));
        } else if (!options_.quiet) {
            note(text);
        } else {
            heldBack_ = std::string(text);
        }
        return Reply::Ok;
    }
    // --yes and --no never decide overwrite questions. Without --overwrite=all or none these reach
    // the terminal.
    if (topic == Topic::Overwrite && options_.overwrite != OverwriteChoice::Ask) {
        return options_.overwrite == OverwriteChoice::All ? Reply::All : Reply::No;
    }
    // --yes is checked first, so it wins when both are given.
    if (options_.assumeYes && topic != Topic::Overwrite) return affirmative(buttons);
    if (options_.assumeNo && topic != Topic::Overwrite) {
        return buttons == Buttons::OkCancel ? Reply::Cancel : Reply::No;
    }
    return ask(topic, text, buttons);
}

Reply TerminalInteraction::ask(Topic topic, std::string_view text, Buttons buttons) {
    clearProgressLine();
    const std::string question = terminalText(text) + choicesFor(buttons);
    for (;;) {
        std::optional<std::string> answer = readTerminalAnswer(question);
        // With no terminal answer the question text and a hint are printed and an error is
        // counted, except after Ctrl-C. The negative reply is returned either way.
        if (!answer) {
            if (!InterruptGuard::interrupted()) {
                note(terminalText(text));
                note(errorPrefix() +
                     (topic == Topic::Overwrite
                          ? "no terminal to answer; use --overwrite=all or --overwrite=none"
                          : "no terminal to answer; use --yes to agree or --no to decline"));
                ++errors_;
            }
            return negative(buttons);
        }
        if (std::optional<Reply> reply = parseAnswer(*answer, buttons)) return *reply;
    }
}

bool TerminalInteraction::progress(const Progress& state) {
    // Returning false once Ctrl-C was pressed tells the caller to stop its work.
    if (InterruptGuard::interrupted()) return false;
    if (!progressTerminal_) return true;
    std::string line = progressLine(state);
    // Redrawn only when the text changed. "\r\x1b[K" returns to the line start and erases the old
    // meter.
    if (!progressShown_ || line != lastProgressLine_) {
        std::fprintf(stderr, "\r\x1b[K%s", line.c_str());
        std::fflush(stderr);
        lastProgressLine_ = std::move(line);
        progressShown_ = true;
    }
    return true;
}

void TerminalInteraction::clearProgressLine() {
    if (!progressShown_) return;
    std::fprintf(stderr, "\r\x1b[K");
    std::fflush(stderr);
    progressShown_ = false;
    lastProgressLine_.clear();
}

void TerminalInteraction::progressEnd() {
    clearProgressLine();
}

// The workbench lets its windows settle here; on the terminal there is nothing to wait for.
void TerminalInteraction::pause(int /*milliseconds*/) {}

std::optional<SecureString> TerminalInteraction::nextPassword(std::string_view prompt,
                                                              bool refuseLong) {
    for (;;) {
        clearProgressLine();
        std::optional<SecureString> typed = passwords_.next(prompt);
        // After Ctrl-C the failure is not printed; passwordFailed_ is set on every failed path.
        if (!typed) {
            passwordFailed_ = true;
            if (!InterruptGuard::interrupted()) note(errorPrefix() + passwords_.failure());
            return std::nullopt;
        }
        std::string problem;
        std::optional<SecureString> password =
            PasswordFromTyped(typed->view(), problem, refuseLong);
        if (password) return password;
        message(Box::Error, problem);
        // Only a terminal asks again after a refused password; a file or descriptor gives up on
        // the first bad line.
        if (!passwords_.interactive()) {
            passwordFailed_ = true;
            return std::nullopt;
        }
    }
}

std::optional<NewPassword> TerminalInteraction::askNewPassword() {
    for (;;) {
        std::optional<SecureString> password = nextPassword("Enter password: ", true);
        if (!password) return std::nullopt;
        std::optional<SecureString> confirmation;
        // The terminal asks twice. A file or descriptor uses the following line as confirmation
        // when there is one, and otherwise repeats the password, so a one-line file still works.
        if (passwords_.interactive()) {
            confirmation = nextPassword("Enter again to confirm: ", true);
            if (!confirmation) return std::nullopt;
        } else if (passwords_.hasMoreLines()) {
            confirmation = nextPassword("", true);
            if (!confirmation) return std::nullopt;
        } else {
            confirmation = *password;
        }
        NewPasswordInput input;
        input.password = password->view();
        input.confirmation = confirmation->view();
        input.caseSensitive = options_.caseSensitive;
        input.eightCharacterMinimum = options_.minimumLength;
        NewPasswordCheck check = CheckNewPassword(input);
        std::string problem = std::move(check.error);
        if (problem.empty()) return std::move(check.accepted);
        message(Box::Error, problem);
        if (!passwords_.interactive()) {
            passwordFailed_ = true;
            return std::nullopt;
        }
    }
}

std::optional<SecureString> TerminalInteraction::askPassword(std::string_view caption,
                                                             bool caseSensitive) {
    // With caption "Open" and caseSensitive true, the prompt reads "Open (Case sensitivity is ON)"
    // followed by "Enter password: " on the next line.
    std::string prompt = std::string(caption) + " (Case sensitivity is ";
    prompt += caseSensitive ? "ON" : "OFF";
    prompt += ")\nEnter password: ";
    // A longer password is cut to 50 characters, as the password edit and the one that
    // encrypted did.
    return nextPassword(prompt, false);
}

std::optional<std::string> TerminalInteraction::chooseDirectory(std::string_view /*title*/,
                                                                std::string_view /*start*/) {
    // No prompt on a terminal: the --directory value, or nothing.
    return options_.directory;
}

std::optional<int> TerminalInteraction::askSplitPieces(int maxPieces, uint32_t dataLines) {
    clearProgressLine();
    const std::string question = "Number of files (2-" + std::to_string(maxPieces) + "): ";
    for (;;) {
        std::optional<std::string> answer = readTerminalAnswer(question);
        if (!answer || answer->empty()) return std::nullopt;
        int pieces = 0;
        for (char c : *answer) {
            // Only digits are accepted. The check before each multiply stops growth past three
            // digits: for "1000", pieces is 100 when the fourth digit arrives and is reset to 0.
            if (c < '0' || c > '9' || pieces > 99) {
                pieces = 0;
                break;
            }
            pieces = pieces * 10 + (c - '0');
        }
        // Out-of-range or invalid answers ask again, and only an empty or missing answer gives up.
        if (pieces >= 2 && pieces <= maxPieces) {
            note("Bytes per file: " + std::to_string(SplitBytesPerFile(dataLines, pieces)));
            return pieces;
        }
    }
}

}  // namespace sarvel::cli
