/*
 * Implements the scripted test Interaction: message records every call before picking a reply, and
 * each prompt method takes the front of its own queue, answering cancelled (nullopt) once that
 * queue is empty. progress counts calls and latches a cancelled flag that only progressEnd clears.
 * The query helpers return copies of the recorded messages.
 */
#include "recording_interaction.h"

namespace sarvel::testing {

// A reply comes from the topic's own queue first, then from the shared replies queue, then from
// the buttons; a topic whose queue is used up falls through to replies.
Reply RecordingInteraction::message(Topic topic, Box box, std::string_view text, Buttons buttons) {
    messages.push_back({topic, box, std::string(text), buttons});
    if (auto scripted = answers.find(topic);
        scripted != answers.end() && !scripted->second.empty()) {
        Reply reply = scripted->second.front();
        scripted->second.pop_front();
        return reply;
    }
    if (!replies.empty()) {
        Reply reply = replies.front();
        replies.pop_front();
        return reply;
    }
    // With nothing queued, Ok and OkCancel boxes answer Ok and every other button set answers Yes,
    // so an unscripted confirmation lets a run go on.
    switch (buttons) {
        case Buttons::Ok:
        case Buttons::OkCancel:
            return Reply::Ok;
        default:
            return Reply::Yes;
    }
}

bool RecordingInteraction::progress(const Progress& state) {
    ++progressCalls;
    progressLog.push_back(state);
    // With cancelAfterProgressCalls = 3, calls one to three return true and the fourth returns
    // false; the flag then stays set for later calls.
    if (cancelAfterProgressCalls >= 0 && progressCalls > cancelAfterProgressCalls)
        cancelled_ = true;
    return !cancelled_;
}

void RecordingInteraction::progressEnd() {
    ++progressEnds;
    // Clearing here lets the next window start uncancelled, while progressCalls keeps counting
    // across windows.
    cancelled_ = false;
}

std::optional<NewPassword> RecordingInteraction::askNewPassword() {
    if (newPasswords.empty()) return std::nullopt;
    auto answer = std::move(newPasswords.front());
    newPasswords.pop_front();
    return answer;
}

std::optional<SecureString> RecordingInteraction::askPassword(std::string_view caption, bool) {
    passwordCaptions.emplace_back(caption);
    if (passwords.empty()) return std::nullopt;
    auto answer = std::move(passwords.front());
    passwords.pop_front();
    // A queued nullopt answers cancelled just as an empty queue does, and the caption is recorded
    // either way.
    if (!answer) return std::nullopt;
    return SecureString(*answer);
}

std::optional<std::string> RecordingInteraction::chooseDirectory(std::string_view,
                                                                 std::string_view) {
    if (directories.empty()) return std::nullopt;
    auto answer = std::move(directories.front());
    directories.pop_front();
    return answer;
}

std::optional<int> RecordingInteraction::askSplitPieces(int, uint32_t) {
    if (splitPieces.empty()) return std::nullopt;
    auto answer = splitPieces.front();
    splitPieces.pop_front();
    return answer;
}

void RecordingInteraction::queueNewPassword(std::string_view password, bool caseSensitive) {
    NewPassword answer;
    answer.password.assign(password);
    answer.caseSensitive = caseSensitive;
    newPasswords.emplace_back(std::move(answer));
}

std::vector<RecordedMessage> RecordingInteraction::messagesAbout(Topic topic) const {
    std::vector<RecordedMessage> out;
    for (const auto& m : messages) {
        if (m.topic == topic) out.push_back(m);
    }
    return out;
}

std::vector<std::string> RecordingInteraction::texts() const {
    std::vector<std::string> out;
    for (const auto& m : messages) out.push_back(m.text);
    return out;
}

}  // namespace sarvel::testing
