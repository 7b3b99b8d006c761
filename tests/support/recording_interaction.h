#pragma once
// A scripted Interaction for tests: answers questions by their topic or from a queue, records
// every message with its topic, box kind and buttons, and can cancel a progress window after a
// given number of updates.

#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/interaction.h"

namespace sarvel::testing {

struct RecordedMessage {
    Topic topic;
    Box box;
    std::string text;
    Buttons buttons;
};

class RecordingInteraction : public Interaction {
  public:
    // Scripted answers, taken front first. A box whose topic has answers in `answers` takes the
    // next of those; any other box takes the next of `replies`. When both are empty: message
    // boxes answer Ok for Buttons::Ok, otherwise Yes/Ok as fits; prompts answer "cancelled".
    std::map<Topic, std::deque<Reply>> answers;
    std::deque<Reply> replies;
    std::deque<std::optional<NewPassword>> newPasswords;
    std::deque<std::optional<std::string>> passwords;
    std::deque<std::optional<std::string>> directories;
    std::deque<std::optional<int>> splitPieces;  // answers of the split dialog

    // Cancel once progress has been called this many times (negative: never).
    int cancelAfterProgressCalls = -1;

    std::vector<RecordedMessage> messages;
    std::vector<Progress> progressLog;
    int progressCalls = 0;
    int progressEnds = 0;
    std::vector<std::string> passwordCaptions;
    int pausedMilliseconds = 0;

    using Interaction::message;
    Reply message(Topic topic, Box box, std::string_view text, Buttons buttons) override;
    bool progress(const Progress& state) override;
    void progressEnd() override;
    void pause(int milliseconds) override { pausedMilliseconds += milliseconds; }
    std::optional<NewPassword> askNewPassword() override;
    std::optional<SecureString> askPassword(std::string_view caption, bool caseSensitive) override;
    std::optional<std::string> chooseDirectory(std::string_view title,
                                               std::string_view startDirectory) override;
    std::optional<int> askSplitPieces(int maxPieces, uint32_t dataLines) override;

    // Convenience for scripts.
    void answer(Topic topic, Reply reply) { answers[topic].push_back(reply); }
    // The messages of one topic, in order.
    std::vector<RecordedMessage> messagesAbout(Topic topic) const;
    void queueNewPassword(std::string_view password, bool caseSensitive = true);
    void queuePassword(std::string_view password) { passwords.emplace_back(std::string(password)); }
    std::vector<std::string> texts() const;
    bool cancelled() const { return cancelled_; }

  private:
    bool cancelled_ = false;
};

}  // namespace sarvel::testing
