/*
 * Carries out the file wipe. WipeFiles asks for confirmation, refuses a wipe list whose adjacent
 * names repeat, and hands the files to a FileWipeRun. The run takes the files in order: it opens
 * each one, overwrites its size plus cluster slack with keystream in 64 KiB chunks for each pass
 * and syncs after each pass. It then truncates the file, renames it to a fixed temporary name in
 * its directory and unlinks it. Progress and Cancel are checked on every chunk. The run ends at
 * the first file that cannot be opened, written or removed. The counts it returns tell the caller
 * what to take off its list.
 */
#include "wipe/file_wipe.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/drive_info.h"
#include "platform/secure_memory.h"
#include "platform/wipe_io.h"
#include "wipe/wipe_pattern_feed.h"

namespace sarvel {
namespace {

// Each chunk asked of the pattern feed must fit in one of its slabs.
static_assert(kFileWipeChunk <= WipePatternFeed::kSlab);

// The trailing slash is kept so the temporary name joins directly: /a/b.txt gives /a/. A bare name
// gives an empty string, and the temporary file lands in the working directory.
std::string DirectoryOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Lines are separated by \r. The wipe-list text counts the files; the other text names plaintext
// files.
std::string Confirmation(WipeSource source, size_t n, int passes) {
    if (source == WipeSource::WipeList) {
        return "Wipe " + std::to_string(n) + " file" + PluralS(n) + " in wipe list?" + "\r" +
               "Passes selected: " + std::to_string(passes);
    }
    return std::string("Wipe plaintext file") + PluralS(n) + "?" + "\r" +
           "Passes selected: " + std::to_string(passes);
}

class FileWipeRun {
  public:
    // grandTotal_ is bytes plus slack over all passes, the denominator of the overall bar. For
    // example, 1000 bytes and 24 slack at 3 passes gives 3072.
    FileWipeRun(WipeContext& context, const ListTotals& totals)
        : ui_(context.ui),
          settings_(context.settings),
          passes_(ClampPasses(settings_.passes)),
          pattern_(context.random) {
        progress_.window = ProgressWindow::Gauge;
        progress_.caption = std::to_string(passes_) + "-Pass File Wipe";
        grandTotal_ = static_cast<double>(totals.bytes + totals.slack) * passes_;
    }

    WipeResult Run(std::span<const std::string> files) {
        WipeResult result;
        result.status = WipeStatus::Completed;
        // A false reply here cancels before any writing: the first file is opened, its pass loop
        // is skipped and WipeOne returns false.
        cancelled_ = !ui_.progress(progress_);
        std::string current;
        for (const std::string& file : files) {
            // current keeps the file the run stopped at, for the cancel message.
            current = file;
            if (!WipeOne(file, result)) break;
            // The settle pause comes after each file, before the cancel check.
            ui_.pause(settings_.settleMilliseconds);
            if (cancelled_) break;
        }
        ui_.progressEnd();
        // failure_ changes only through WriteFailed; otherwise it stays Done.
        if (cancelled_) result.status = WipeStatus::Cancelled;
        result.failure = failure_;
        Report(result, current);
        return result;
    }

  private:
    // Wipes one file; false when the run has to end at it.
    bool WipeOne(const std::string& file, WipeResult& result) {
        const std::string directory = DirectoryOf(file);
        // Every file in a directory uses the same temporary name, so any file already at that name
        // is unlinked before each wipe.
        const std::string tmp = directory + "pwiped$$.tmp";
        ::unlink(tmp.c_str());
        progress_.line = BaseName(file);
        progress_.current = 0;
        progress_.overall = Percent(done_, grandTotal_);
        if (!ui_.progress(progress_)) cancelled_ = true;

        WipeFileHandle handle;
        const WipeOpenResult opened = handle.Open(file);
        if (opened != WipeOpenResult::Opened) {
            std::string text = RefusalMessage(opened, file);
            // An empty text from RefusalMessage falls back to the generic read-only message. Any
            // open failure stops the whole run.
            if (text.empty()) {
                text = "Cannot open " + file + " for writing." + "\r" +
                       "It may be a read-only or open file.";
            }
            ui_.message(Box::Error, text, Buttons::Ok);
            result.status = WipeStatus::Stopped;
            return false;
        }
        const uint64_t size = handle.Size();
        // For example, size 5000 on 4096-byte clusters gives slack 3192, so each pass writes 8192
        // bytes.
        const uint64_t slack = SlackOf(size, ClusterSize(file));
        const uint64_t length = size + slack;
        // Each pass rewrites from offset 0. A failed write or sync sets cancelled_, which ends the
        // passes and skips afterPass.
        for (int pass = 1; pass <= passes_ && !cancelled_; ++pass) {
            WritePass(handle, file, pass, length);
            if (!cancelled_ && !handle.Sync()) WriteFailed(file);
            if (!cancelled_ && settings_.afterPass) settings_.afterPass(file, pass);
        }
        if (cancelled_) return false;  // the file keeps its new contents and its name

        // This is reached only when every pass finished; the content is cut to zero length and the
        // handle closed before the name goes.
        handle.Truncate(0);
        handle.Close();
        // A file that cannot take the temporary name still goes. A name that cannot be removed
        // at all (a sticky folder of another user, an immutable folder) ends the run with an
        // error: its contents are gone, but the file was not erased as the user asked.
        bool removed = false;
        if (::rename(file.c_str(), tmp.c_str()) == 0) {
            removed = ::unlink(tmp.c_str()) == 0;
        } else {
            removed = ::unlink(file.c_str()) == 0;
        }
        if (!removed) {
            // errno is saved before building the message, since the string calls may change it.
            const int reason = errno;
            ui_.message(Box::Error,
                        "Cannot remove " + file + ": " + std::strerror(reason) + "\r" +
                            "Its contents were overwritten, but the file was not erased.",
                        Buttons::Ok);
            result.status = WipeStatus::Stopped;
            return false;
        }
        // Size and slack are added separately so the caller can take each off its list's totals.
        result.bytesWiped += static_cast<int64_t>(size);
        result.slackWiped += static_cast<int64_t>(slack);
        ++result.wiped;
        return true;
    }

    // For a 150000-byte length, the chunks are 65536, 65536 and 18928 bytes. The current bar spans
    // every pass of this file: in pass 2 of 3 after 65536 bytes, it is Percent of 215536 over
    // 450000.
    void WritePass(WipeFileHandle& handle, const std::string& file, int pass, uint64_t length) {
        uint64_t written = 0;
        while (written < length && !cancelled_) {
            const size_t chunk =
                static_cast<size_t>(std::min<uint64_t>(kFileWipeChunk, length - written));
            // Any short write counts as a failure and ends the pass.
            if (handle.WriteAt(written, pattern_.Next(chunk), chunk) != chunk) {
                WriteFailed(file);
                return;
            }
            written += chunk;
            done_ += static_cast<double>(chunk);
            progress_.current =
                Percent(static_cast<double>(pass - 1) * static_cast<double>(length) +
                            static_cast<double>(written),
                        static_cast<double>(passes_) * static_cast<double>(length));
            progress_.overall = Percent(done_, grandTotal_);
            if (!ui_.progress(progress_)) cancelled_ = true;
        }
    }

    // errno is recorded at the moment of failure. Setting cancelled_ makes the passes, the file
    // loop and the report all treat the run as cancelled.
    void WriteFailed(const std::string& file) {
        failure_ = RunStatus::Failure(RunEnd::WriteError, file, errno);
        ui_.message(Box::Error, "Error writing to " + file, Buttons::Ok);
        cancelled_ = true;
    }

    // A write failure also gets the cancelled text, naming the file. An open or remove failure
    // leaves cancelled_ false, so the count message shows the files wiped before it.
    void Report(const WipeResult& result, const std::string& current) {
        if (cancelled_) {
            ui_.message(Box::Information,
                        "Wipe operation cancelled.  " + BaseName(current) + "\r" +
                            "was partially wiped but not erased.",
                        Buttons::Ok);
        } else {
            ui_.message(Box::Information,
                        std::to_string(result.wiped) + " file" + PluralS(result.wiped) + " wiped.",
                        Buttons::Ok);
        }
    }

    Interaction& ui_;
    const WipeSettings& settings_;
    const int passes_;
    Progress progress_;
    WipePatternFeed pattern_;
    double grandTotal_ = 0;
    double done_ = 0;
    bool cancelled_ = false;
    RunStatus failure_{RunEnd::Done, {}, {}};
};

}  // namespace

// Only neighbours are compared, so a, a, b is caught but a, b, a is not.
bool HasDuplicateNames(std::span<const std::string> files) {
    for (size_t i = 1; i < files.size(); ++i) {
        if (files[i] == files[i - 1]) return true;
    }
    return false;
}

// A zero cluster size gives no slack. For example, size 10000 on 4096 leaves rest 1808 and slack
// 2288, while size 8192 gives 0.
uint64_t SlackOf(uint64_t size, uint32_t clusterSize) {
    if (clusterSize == 0) return 0;
    const uint64_t rest = size % clusterSize;
    return rest == 0 ? 0 : clusterSize - rest;
}

int64_t FileSizeOf(const std::string& path) {
    struct stat st {};
    // lstat gives a link's own length rather than its target's; any error gives 0.
    if (::lstat(path.c_str(), &st) != 0) return 0;
    return static_cast<int64_t>(st.st_size);
}

WipeResult WipeFiles(std::span<const std::string> files, const ListTotals& totals,
                     WipeSource source, WipeContext& context) {
    const int passes = ClampPasses(context.settings.passes);
    WipeResult result;
    // Any reply but Ok returns the default result without touching a file. The duplicate check
    // comes only after Ok, and only for the wipe list.
    if (context.ui.message(Topic::WipeFiles, Box::Confirmation,
                           WithOverwriteLimits(Confirmation(source, files.size(), passes)),
                           Buttons::OkCancel) != Reply::Ok) {
        return result;
    }
    if (source == WipeSource::WipeList && HasDuplicateNames(files)) {
        context.ui.message(Box::Error, "File list contains duplicate file names.", Buttons::Ok);
        result.status = WipeStatus::Refused;
        return result;
    }
    FileWipeRun run(context, totals);
    return run.Run(files);
}

// A missing file adds 0 bytes and 0 slack, because SlackOf of size 0 is 0.
ListTotals TotalsOf(std::span<const std::string> files) {
    ListTotals totals;
    for (const std::string& file : files) {
        const int64_t size = FileSizeOf(file);
        totals.bytes += size;
        totals.slack +=
            static_cast<int64_t>(SlackOf(static_cast<uint64_t>(size), ClusterSize(file)));
    }
    return totals;
}

// Plaintext files carry no list totals, so they are measured now.
WipeResult WipePlaintextFiles(std::span<const std::string> files, WipeContext& context) {
    return WipeFiles(files, TotalsOf(files), WipeSource::EncryptList, context);
}

}  // namespace sarvel
