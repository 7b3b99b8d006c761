#include "wipe/slack_wipe.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <optional>

#include "platform/drive_info.h"
#include "platform/secure_memory.h"
#include "platform/wipe_io.h"
#include "platform/write_lease.h"
#include "wipe/file_wipe.h"
#include "wipe/local_drive.h"
#include "wipe/wipe_pattern.h"

namespace sarvel {
namespace {

constexpr size_t kChunk = 8192;
// The root is level 1; directories more than 19 levels below it are not visited.
constexpr int kMaxDepth = 20;

// The run state of one slack wipe.
class SlackWipeRun {
  public:
    explicit SlackWipeRun(WipeContext& context)
        : ui_(context.ui),
          settings_(context.settings),
          passes_(ClampPasses(settings_.passes)),
          pattern_(context.random) {
        progress_.window = ProgressWindow::Slack;
        progress_.caption = std::to_string(passes_) + "-Pass Slack Wipe";
        cancelled_ = !ui_.progress(progress_);
    }
    ~SlackWipeRun() { secureZero(buffer_.data(), buffer_.size()); }

    bool Cancelled() const { return cancelled_; }

    // Slack of one listed file; a file that is no regular file is refused with a message.
    void SlackWipeFile(const std::string& path, uint32_t clusterSize) {
        WipeFileHandle handle;
        const WipeOpenResult opened = handle.Open(path);
        if (opened != WipeOpenResult::Opened) {
            const std::string refusal = RefusalMessage(opened, path);
            if (!refusal.empty()) ui_.message(Box::Error, refusal, Buttons::Ok);
            ++skipped_;
            return;
        }
        WipeOpen(handle, path, clusterSize);
    }

    // Walks the directory dirFd (shown as display, ending in "/") and everything below it
    // on the same file system.
    void SlackWipeTree(int dirFd, const std::string& display, dev_t device, uint32_t clusterSize) {
        if (depth_ == kMaxDepth) {
            ::close(dirFd);
            return;
        }
        ++depth_;
        DIR* dir = ::fdopendir(dirFd);
        if (dir == nullptr) {
            ::close(dirFd);
        } else {
            WipeFilesIn(dir, display, device, clusterSize);
            if (!cancelled_) {
                ::rewinddir(dir);
                WalkDirectoriesIn(dir, display, device, clusterSize);
            }
            ::closedir(dir);
        }
        --depth_;
    }

    void Finish(WipeResult& result) {
        ui_.pause(settings_.settleMilliseconds);
        ui_.progressEnd();
        result.status = cancelled_ ? WipeStatus::Cancelled : WipeStatus::Completed;
        result.wiped = wiped_;
        result.skipped = skipped_;
        result.failure = failure_;
        ui_.message(Box::Information,
                    "Files with slack wiped: " + std::to_string(wiped_) + "\r" +
                        "Read-only/open files skipped: " + std::to_string(skipped_),
                    Buttons::Ok);
    }

  private:
    // The type of a directory entry without following a link.
    static unsigned char EntryType(int dirFd, const dirent* entry) {
        if (entry->d_type != DT_UNKNOWN) return entry->d_type;
        struct stat st {};
        if (::fstatat(dirFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) return DT_UNKNOWN;
        if (S_ISREG(st.st_mode)) return DT_REG;
        if (S_ISDIR(st.st_mode)) return DT_DIR;
        return DT_UNKNOWN;
    }

    // Names starting with "." are hidden; that also leaves out "." and "..".
    static bool Hidden(const dirent* entry) { return entry->d_name[0] == '.'; }

    void WipeFilesIn(DIR* dir, const std::string& display, dev_t device, uint32_t clusterSize) {
        const int dirFd = ::dirfd(dir);
        while (!cancelled_) {
            const dirent* entry = ::readdir(dir);
            if (entry == nullptr) break;
            if (Hidden(entry) || EntryType(dirFd, entry) != DT_REG) continue;
            WipeFileHandle handle;
            if (handle.OpenAt(dirFd, entry->d_name) != WipeOpenResult::Opened) {
                ++skipped_;
                continue;
            }
            if (handle.Status().st_dev != device) continue;  // a file mounted over this one
            WipeOpen(handle, display + entry->d_name, clusterSize);
        }
    }

    void WalkDirectoriesIn(DIR* dir, const std::string& display, dev_t device,
                           uint32_t clusterSize) {
        const int dirFd = ::dirfd(dir);
        while (!cancelled_) {
            const dirent* entry = ::readdir(dir);
            if (entry == nullptr) break;
            if (Hidden(entry) || EntryType(dirFd, entry) != DT_DIR) continue;
            const int child =
                ::openat(dirFd, entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (child < 0) continue;
            struct stat st {};
            if (::fstat(child, &st) != 0 || st.st_dev != device) {  // another file system
                ::close(child);
                continue;
            }
            SlackWipeTree(child, display + entry->d_name + "/", device, clusterSize);
        }
    }

    // Writes over the slack of an open file. A file another program has open is skipped: the
    // size we take, the slack we write and the cut back would lose what it appends meanwhile.
    // The write lease proves nobody else has it open, and a program that opens it while we
    // work makes us stop, put the file back and let go at once.
    void WipeOpen(WipeFileHandle& handle, const std::string& path, uint32_t clusterSize) {
        WriteLease lease(handle.Fd());
        if (!lease.held()) {
            ++skipped_;
            return;
        }
        progress_.line = path;
        if (!ui_.progress(progress_)) cancelled_ = true;
        // The size as it is now that nobody else has the file open; whatever was appended
        // between our open and the lease is part of it.
        if (!handle.Refresh()) {
            ++skipped_;
            return;
        }
        const uint64_t size = handle.Size();
        const uint64_t slack = SlackOf(size, clusterSize);
        bool interrupted = false;
        for (int pass = 1; slack > 0 && pass <= passes_ && !cancelled_ && !interrupted; ++pass) {
            interrupted = !WritePass(handle, lease, path, size, slack);
            if (!interrupted && !cancelled_ && !handle.Sync()) WriteFailed(path);
            if (!interrupted && !cancelled_ && settings_.afterPass) {
                // The hook (tests only) may open the file itself, which the lease would make
                // wait; it runs without the lease, and a file changed meanwhile is left alone.
                lease.release();
                settings_.afterPass(path, pass);
                struct stat now {};
                if (!lease.take() || ::fstat(handle.Fd(), &now) != 0 ||
                    static_cast<uint64_t>(now.st_size) != size + slack) {
                    ++skipped_;
                    return;
                }
            }
        }
        // Whatever happened, the file gets its length, time and mode back before the lease
        // is given up and a waiting program may write.
        if (slack > 0) {
            handle.Truncate(size);
            handle.RestoreStamp();
            handle.RestoreMode();
        }
        interrupted = interrupted || lease.broken();
        lease.release();
        ++(interrupted ? skipped_ : wiped_);
    }

    // One pass; false when another program opened the file meanwhile.
    bool WritePass(WipeFileHandle& handle, const WriteLease& lease, const std::string& path,
                   uint64_t size, uint64_t slack) {
        uint64_t written = 0;
        while (written < slack && !cancelled_) {
            if (lease.broken()) return false;
            const size_t chunk = static_cast<size_t>(std::min<uint64_t>(kChunk, slack - written));
            pattern_.Fill(chunk, buffer_.data());
            if (handle.WriteAt(size + written, buffer_.data(), chunk) != chunk) {
                WriteFailed(path);
                return true;
            }
            written += chunk;
        }
        return true;
    }

    void WriteFailed(const std::string& path) {
        failure_ = RunStatus::Failure(RunEnd::WriteError, path, errno);
        ui_.message(Box::Error, "Error writing over slack on " + path, Buttons::Ok);
        cancelled_ = true;
    }

    Interaction& ui_;
    const WipeSettings& settings_;
    const int passes_;
    Progress progress_;
    WipePattern pattern_;
    std::array<uint8_t, kChunk> buffer_{};
    size_t wiped_ = 0;
    size_t skipped_ = 0;
    int depth_ = 0;
    bool cancelled_ = false;
    RunStatus failure_{RunEnd::Done, {}, {}};
};

}  // namespace

WipeResult WipeSlackInList(std::span<const std::string> files, WipeContext& context) {
    const int passes = ClampPasses(context.settings.passes);
    const size_t n = files.size();
    WipeResult result;
    if (context.ui.message(Topic::WipeSlack, Box::Confirmation,
                           WithOverwriteLimits("Wipe slack on the " + std::to_string(n) + " file" +
                                               PluralS(n) + " in the list?" + "\r" +
                                               "Passes selected: " + std::to_string(passes)),
                           Buttons::OkCancel) != Reply::Ok) {
        return result;
    }
    if (HasDuplicateNames(files)) {
        context.ui.message(Box::Error, "File list contains duplicate file names.", Buttons::Ok);
        result.status = WipeStatus::Refused;
        return result;
    }
    SlackWipeRun run(context);
    for (const std::string& file : files) {
        if (run.Cancelled()) break;
        run.SlackWipeFile(file, ClusterSize(file));
    }
    run.Finish(result);
    return result;
}

WipeResult WipeSlackOnDrive(const std::string& drive, WipeContext& context) {
    WipeResult result;
    const auto root = LocalDriveRoot(drive, context.ui);
    if (!root) {
        result.status = WipeStatus::Refused;
        return result;
    }
    const int passes = ClampPasses(context.settings.passes);
    if (context.ui.message(Topic::WipeDriveSlack, Box::Confirmation,
                           WithOverwriteLimits("Wipe the slack on all drive " + *root + ": files?" +
                                               "\r" + "Passes selected: " + std::to_string(passes)),
                           Buttons::OkCancel) != Reply::Ok) {
        return result;
    }
    SlackWipeRun run(context);
    const int rootFd = ::open(root->c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct stat st {};
    if (rootFd >= 0 && ::fstat(rootFd, &st) == 0) {
        const std::string display = *root == "/" ? "/" : *root + "/";
        run.SlackWipeTree(rootFd, display, st.st_dev, ClusterSize(*root));
    } else if (rootFd >= 0) {
        ::close(rootFd);
    }
    run.Finish(result);
    return result;
}

}  // namespace sarvel
