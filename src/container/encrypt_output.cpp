/*
 * Opens the container's destination and wraps it in one ContainerOutput stream. For the editor and
 * the clipboard that stream collects armour lines in memory. For the three file targets it writes
 * an AtomicFile, which first receives the stub for a self-extracting file, the armour preamble for
 * an ASCII file, or the five start bytes for a binary file. Every write checks the shared
 * RunState, and the first failure records a write error and shows its message. open must come
 * before stream or write, and finish comes last to commit or discard the file.
 */
#include "container/encrypt_output.h"

#include <cerrno>

#include "container/run_messages.h"
#include "container/sfx_builder.h"

namespace sarvel {

EncryptOutput::EncryptOutput(const EncryptRequest& request, std::string displayName,
                             Interaction& ui, RunState& state)
    : request_(request), displayName_(std::move(displayName)), ui_(ui), state_(state) {}

bool EncryptOutput::isFile() const {
    return request_.target == EncryptTarget::BinaryFile ||
           request_.target == EncryptTarget::AsciiFile ||
           request_.target == EncryptTarget::SelfExtract;
}

const std::string& EncryptOutput::name() const {
    // For file targets a failure names the chosen path; text targets use the display name.
    return isFile() ? request_.outputPath : displayName_;
}

bool EncryptOutput::open(GeneralRandom& random, uint8_t typeCode) {
    if (!isFile()) {
        // Text targets cannot fail to open: the armour goes into lines_ under the entry name
        // "MESSAGE.QEX".
        out_ = MakeArmourLinesOutput(lines_, random, "MESSAGE.QEX", typeCode);
        return true;
    }
    if (!file_.open(request_.outputPath, LinkPolicy::Follow)) {
        state_.fail(RunEnd::WriteError, request_.outputPath, errno);
        ui_.message(Box::Error, "Error creating " + request_.outputPath, Buttons::Ok);
        return false;
    }
    if (request_.target == EncryptTarget::SelfExtract) {
        std::string stub =
            request_.stubPath.empty() ? DefaultStubPath(request_.algorithm) : request_.stubPath;
        // A failed stub copy hands its status to the run state and drops the temporary file, so
        // the target is left untouched.
        if (RunStatus copied = CopyStub(stub, file_, ui_); !copied.done()) {
            state_.stop(std::move(copied));
            file_.discard();
            return false;
        }
    }
    if (request_.target == EncryptTarget::AsciiFile) {
        bool ok = false;
        out_ = MakeArmourFileOutput(file_, random, displayName_, typeCode, ok);
        if (!ok) {
            failed();
            file_.discard();
            return false;
        }
        return true;
    }
    out_ = MakeBinaryOutput(file_);
    // A self-extracting file gets these five bytes right after the stub, just as a binary file
    // gets them at its start.
    uint8_t start[5] = {'Q', 'E', 'X', 'X', typeCode};
    if (!out_->write(start, sizeof start)) {
        failed();
        file_.discard();
        return false;
    }
    return true;
}

bool EncryptOutput::write(const uint8_t* data, size_t length) {
    // Once the run has stopped or failed, writes are refused without a second message.
    if (!state_.running()) return false;
    if (out_->write(data, length)) return true;
    return failed();
}

// The errno of the failed call is taken as the reason.
bool EncryptOutput::failed() {
    // An errno of 0 would give no reason, so EIO is reported in its place.
    const int error = errno != 0 ? errno : EIO;
    // Only the first failure while the run is going is recorded and shown; later calls just return
    // false.
    if (state_.running()) {
        state_.fail(RunEnd::WriteError, name(), error);
        ShowWriteError(ui_);
    }
    return false;
}

uint32_t EncryptOutput::armourDataLines() const {
    return out_ ? ArmourDataLines(*out_) : 0;
}

void EncryptOutput::finish(bool keep) {
    // out_ was built on file_ for file targets, so it is destroyed before file_ is committed or
    // discarded.
    out_.reset();
    if (!isFile()) {
        if (!keep) lines_.clear();
        return;
    }
    if (!keep) {
        file_.discard();
        return;
    }
    // With replaceOutput the commit overwrites. Without it, commitNew can report Exists when a
    // file of that name has appeared since the run began, and that case gets its own message.
    const CommitResult placed = request_.replaceOutput
                                    ? (file_.commit() ? CommitResult::Done : CommitResult::Failed)
                                    : file_.commitNew();
    if (placed == CommitResult::Exists) {
        state_.fail(RunEnd::WriteError, request_.outputPath, EEXIST);
        ui_.message(Box::Error, request_.outputPath + " already exists.", Buttons::Ok);
    } else if (placed != CommitResult::Done) {
        state_.fail(RunEnd::WriteError, request_.outputPath, errno);
        ui_.message(Box::Error, "Error creating " + request_.outputPath, Buttons::Ok);
    } else if (file_.separatedLinks()) {
        TellSeparatedLinks(ui_, request_.outputPath);
    }
}

}  // namespace sarvel
