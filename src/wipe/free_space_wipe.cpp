/*
 * Wipes a drive's free space by filling it with filler files named PWIPED$$. plus a number in the
 * drive root. WipeFreeSpace resolves the root, confirms, removes fillers left behind, and starts a
 * FreeSpaceRun. For each filler, the run writes keystream chunks on every pass until the disk is
 * full or the file reaches the settings' cap. It moves to the next number only when the cap was
 * reached, and unlinks every filler it made once the disk is full, cancelled or failed. Progress
 * counts filled bytes against free space times passes.
 */
#include "wipe/free_space_wipe.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "platform/drive_info.h"
#include "platform/secure_memory.h"
#include "platform/wipe_io.h"
#include "wipe/local_drive.h"
#include "wipe/wipe_pattern.h"

namespace sarvel {
namespace {

// This is the size of each write and of the buffer that is zeroed at the end.
constexpr size_t kChunk = 8192;
constexpr std::string_view kFillerPrefix = "PWIPED$$.";

// The prefix must be followed by one or more decimal digits: PWIPED$$.12 matches, while PWIPED$$.
// and PWIPED$$.1a do not.
bool IsFillerName(std::string_view name) {
    if (!name.starts_with(kFillerPrefix) || name.size() == kFillerPrefix.size()) return false;
    const std::string_view number = name.substr(kFillerPrefix.size());
    return std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The run state of one free-space wipe.
class FreeSpaceRun {
  public:
    FreeSpaceRun(WipeContext& context, std::string root)
        : ui_(context.ui),
          settings_(context.settings),
          passes_(ClampPasses(settings_.passes)),
          root_(std::move(root)),
          pattern_(context.random) {
        progress_.window = ProgressWindow::Gauge;
        progress_.caption = std::to_string(passes_) + "-Pass Free Space Wipe";
        cancelled_ = !ui_.progress(progress_);
        // Each pass refills the same room, so the target is free bytes times passes; for example,
        // 1 GB free at 3 passes gives 3 GB.
        target_ = DriveFreeBytes(root_) * passes_;
    }
    // The last keystream chunk is cleared from memory when the run ends.
    ~FreeSpaceRun() { secureZero(buffer_.data(), buffer_.size()); }

    WipeResult Run() {
        uint32_t index = 1;
        uint32_t highest = 0;
        // last starts at a full chunk so the loop enters for filler 1.
        size_t last = kChunk;
        while (last == kChunk && !cancelled_ && !failed_) {
            const std::string name = FillerName(index);
            progress_.line = name;
            if (!ui_.progress(progress_)) cancelled_ = true;
            bool full = false;
            // Every pass reuses the same name: pass 1 creates the file and later passes empty and
            // refill it.
            for (int pass = 1; pass <= passes_ && !cancelled_ && !failed_; ++pass) {
                WipeFileHandle filler;
                if (!CreateFiller(name, pass == 1, filler)) break;
                // highest is set only after a successful create, so the cleanup unlinks only names
                // this run made.
                highest = index;
                last = FillFiller(filler, name, full);
                // A sync that fails with ENOSPC means a full disk, not an error.
                if (!cancelled_ && !failed_ && !filler.Sync() && errno != ENOSPC) WriteFailed(name);
                if (!cancelled_ && !failed_ && settings_.afterPass) settings_.afterPass(name, pass);
            }
            // full means the cap was reached; only then does the next number start. A full disk
            // leaves last short and ends the loop.
            if (full) ++index;
        }
        // Cleanup runs whether the run completed, was cancelled or failed.
        for (uint32_t i = 1; i <= highest; ++i) ::unlink(FillerName(i).c_str());
        ui_.progressEnd();
        return Report();
    }

  private:
    std::string FillerName(uint32_t index) const {
        // Without this check, root / would give //PWIPED$$.1.
        const std::string directory = root_ == "/" ? "/" : root_ + "/";
        return directory + std::string(kFillerPrefix) + std::to_string(index);
    }

    // The first pass makes a new file and never takes over an existing name (a planted link
    // or another program's file); later passes empty the file this run made.
    bool CreateFiller(const std::string& name, bool first, WipeFileHandle& filler) {
        // O_NOFOLLOW refuses a link at the name and O_EXCL refuses any existing file. The
        // descriptor only creates or empties the file; the WipeFileHandle then opens it by name.
        const int flags = O_WRONLY | O_NOFOLLOW | O_CLOEXEC | (first ? O_CREAT | O_EXCL : O_TRUNC);
        const int fd = ::open(name.c_str(), flags, 0600);
        if (fd >= 0) ::close(fd);
        if (fd < 0 || filler.Open(name) != WipeOpenResult::Opened || !filler.Truncate(0)) {
            // errno is reported only when the open failed; a later handle failure records 0.
            failure_ = RunStatus::Failure(RunEnd::WriteError, name, fd < 0 ? errno : 0);
            ui_.message(Box::Error, "Error creating " + name + ".", Buttons::Ok);
            failed_ = true;
            return false;
        }
        return true;
    }

    // Writes keystream until the disk is full, the file reaches the cap, or the run is
    // cancelled. Returns the byte count of the last write.
    size_t FillFiller(WipeFileHandle& filler, const std::string& name, bool& full) {
        // The offset starts at 0 on every call, so each pass overwrites the filler from its start.
        uint64_t written = 0;
        size_t last = 0;
        do {
            pattern_.Fill(kChunk, buffer_.data());
            last = filler.WriteAt(written, buffer_.data(), kChunk);
            // A write that takes nothing on a full disk or quota gets one last try with the
            // remaining free room, at most one chunk.
            if (last == 0 && (errno == ENOSPC || errno == EDQUOT)) {
                last = FinalShortWrite(filler, written);
            } else if (last < kChunk && errno != ENOSPC && errno != EDQUOT) {
                WriteFailed(name);
            }
            written += last;
            filled_ += last;
            progress_.current = progress_.overall = Percent(static_cast<double>(filled_), target_);
            if (!ui_.progress(progress_)) cancelled_ = true;
            // The cap is compared with this filler's bytes alone. Once written reaches it after
            // full chunks, last is still kChunk, so Run goes on to the next name.
            full = written >= settings_.fillerCap;
        } while (last == kChunk && !cancelled_ && !failed_ && !full);
        return last;
    }

    // A full disk may still take a few bytes less than a whole chunk.
    size_t FinalShortWrite(WipeFileHandle& filler, uint64_t offset) {
        // room is the smaller of the free bytes and one chunk, and the write must take all of it
        // or it counts as 0.
        const auto figures = DriveInfo(root_);
        const size_t room =
            figures ? static_cast<size_t>(std::min<uint64_t>(figures->freeBytes, kChunk)) : 0;
        if (room == 0) return 0;
        const size_t n = filler.WriteAt(offset, buffer_.data(), room);
        return n == room ? n : 0;
    }

    // A write that fails for another reason than a full disk ends the run as cancelled.
    void WriteFailed(const std::string& name) {
        failure_ = RunStatus::Failure(RunEnd::WriteError, name, errno);
        ui_.message(Box::Error, "Error writing to " + name, Buttons::Ok);
        failed_ = true;
        cancelled_ = true;
    }

    // bytesFilled is per pass: 3000 filled at 3 passes reports 1000. A write failure also sets
    // cancelled_, so it takes the first branch with status Failed and the cancelled message.
    WipeResult Report() {
        WipeResult result;
        result.failure = failure_;
        result.bytesFilled =
            static_cast<uint64_t>(std::llround(static_cast<double>(filled_) / passes_));
        if (cancelled_) {
            result.status = failed_ ? WipeStatus::Failed : WipeStatus::Cancelled;
            ui_.message(Box::Information, "Wipe process cancelled", Buttons::Ok);
            return result;
        }
        result.status = failed_ ? WipeStatus::Failed : WipeStatus::Completed;
        ui_.message(Box::Information,
                    WithThousands(result.bytesFilled) + " bytes of " +
                        "unused/erased space were wiped on drive " + root_ + ".",
                    Buttons::Ok);
        return result;
    }

    Interaction& ui_;
    const WipeSettings& settings_;
    const int passes_;
    const std::string root_;
    Progress progress_;
    WipePattern pattern_;
    std::array<uint8_t, kChunk> buffer_{};
    double target_ = 0;
    uint64_t filled_ = 0;
    bool cancelled_ = false;
    bool failed_ = false;
    RunStatus failure_{RunEnd::Done, {}, {}};
};

}  // namespace

// The directory is read through its own descriptor, so fstatat and unlinkat act relative to it.
// Only regular files with a filler name are removed; links and other types stay. closedir also
// closes dirFd. An unreadable root gives 0.
int RemoveLeftoverFillers(const std::string& root) {
    const int dirFd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) return 0;
    DIR* dir = ::fdopendir(dirFd);
    if (dir == nullptr) {
        ::close(dirFd);
        return 0;
    }
    int removed = 0;
    while (const dirent* entry = ::readdir(dir)) {
        if (!IsFillerName(entry->d_name)) continue;
        struct stat st {};
        if (::fstatat(dirFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
            continue;
        if (::unlinkat(dirFd, entry->d_name, 0) == 0) ++removed;
    }
    ::closedir(dir);
    return removed;
}

WipeResult WipeFreeSpace(const std::string& drive, WipeContext& context) {
    WipeResult result;
    // No root refuses the wipe before any confirmation.
    const auto root = LocalDriveRoot(drive, context.ui);
    if (!root) {
        result.status = WipeStatus::Refused;
        return result;
    }
    const int passes = ClampPasses(context.settings.passes);
    if (context.ui.message(
            Topic::WipeFreeSpace, Box::Confirmation,
            WithOverwriteLimits("Wipe the free space on drive " + *root + ": ?" + "\r" +
                                "Passes selected: " + std::to_string(passes) + "\r" + "\r" +
                                "** Close all other programs first **"),
            Buttons::OkCancel) != Reply::Ok) {
        return result;
    }
    // Leftover fillers are removed after Ok and before the run, so they hold no free space and
    // their names are free again for O_EXCL.
    RemoveLeftoverFillers(*root);
    FreeSpaceRun run(context, *root);
    return run.Run();
}

}  // namespace sarvel
