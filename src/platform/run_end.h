#pragma once
// How a long run (an encryption, a decryption) ended, as one value: the kind of ending and,
// for a failure on a file, which file and the system's reason. The user has already been told
// in the run's own words; front ends turn this into an exit status or a line of their own.

#include <optional>
#include <string>

#include "platform/interaction.h"

namespace sarvel {

enum class RunEnd {
    Done,         // the run finished and showed its result
    Stopped,      // a check, a refused key or a declined dialog ended it before any output
    Cancelled,    // the user cancelled; nothing was left behind
    WriteError,   // the output could not be created, written or put in place
    SourceError,  // a source could not be opened or read
    TooLarge,     // a source, or the container, does not fit the format's 4 GB limits
};

struct RunStatus {
    RunEnd end = RunEnd::Stopped;
    std::string path;    // WriteError, SourceError, TooLarge: the file concerned, when there is one
    std::string reason;  // WriteError, SourceError: the system's reason, when one is known

    bool done() const { return end == RunEnd::Done; }
    // A failure on a file with the system's reason taken from an errno value (0: none known).
    static RunStatus Failure(RunEnd end, std::string path, int error = 0);
    // One line for a terminal, e.g. "cannot write out.qex: No space left on device"; empty for
    // Done, Stopped and Cancelled, whose messages the run has shown already.
    std::string describe() const;
};

// The ending of a run in progress. The first stop counts: a cancel that follows a write error
// does not turn it into a cancel.
class RunState {
  public:
    bool running() const { return !status_.has_value(); }
    void stop(RunStatus status) {
        if (!status_) status_ = std::move(status);
    }
    void stop(RunEnd end) { stop(RunStatus{end, {}, {}}); }
    void fail(RunEnd end, std::string path, int error = 0) {
        stop(RunStatus::Failure(end, std::move(path), error));
    }
    // Shows the run's progress; Cancel in the window stops the run. True while it goes on.
    bool showProgress(Interaction& ui, const Progress& progress) {
        if (!ui.progress(progress)) stop(RunEnd::Cancelled);
        return running();
    }
    // Done when nothing stopped the run.
    RunStatus status() const { return status_ ? *status_ : RunStatus{RunEnd::Done, {}, {}}; }

  private:
    std::optional<RunStatus> status_;
};

}  // namespace sarvel
