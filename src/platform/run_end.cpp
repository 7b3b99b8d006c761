/*
 * Builds and words how a run ended. Failure stores the file and, for a nonzero errno, the system's
 * text. describe turns a failure into one terminal line and returns empty for endings the run has
 * already reported.
 */
#include "platform/run_end.h"

#include <cstring>

namespace sarvel {

RunStatus RunStatus::Failure(RunEnd end, std::string path, int error) {
    RunStatus status;
    status.end = end;
    status.path = std::move(path);
    // An errno of 0 leaves reason empty, so describe adds no ": " suffix.
    if (error != 0) status.reason = std::strerror(error);
    return status;
}

std::string RunStatus::describe() const {
    std::string what;
    switch (end) {
        case RunEnd::Done:
        case RunEnd::Stopped:
        case RunEnd::Cancelled:
            return {};
        case RunEnd::WriteError:
            what = path.empty() ? "cannot write the output" : "cannot write " + path;
            break;
        case RunEnd::SourceError:
            what = path.empty() ? "cannot read the source" : "cannot read " + path;
            break;
        case RunEnd::TooLarge:
            what =
                path.empty() ? "too large for a QEX file" : path + " is too large for a QEX file";
            break;
    }
    // Without a path the line is generic, e.g. "cannot read the source" followed by the reason
    // when one is known.
    return reason.empty() ? what : what + ": " + reason;
}

}  // namespace sarvel
