// sarvel wipe: overwrites files, the slack behind files, or the free space of a file system.

#include <sys/stat.h>

#include <csignal>
#include <cstdio>
#include <filesystem>

#include "cli/command_support.h"
#include "cli/commands.h"
#include "wipe/wipe_list.h"

namespace sarvel::cli {
namespace {

constexpr const char* kHelp =
    "Usage: sarvel wipe [OPTIONS] FILE...\n"
    "       sarvel wipe [OPTIONS] --slack FILE...\n"
    "       sarvel wipe [OPTIONS] --slack-drive MOUNTPOINT\n"
    "       sarvel wipe [OPTIONS] --free-space MOUNTPOINT\n"
    "Overwrite files with random bytes up to the end of their last cluster, then cut them to\n"
    "nothing, rename and delete them. With --slack only the bytes behind each file's end are\n"
    "overwritten and the files stay as they are; --slack-drive does that for every visible\n"
    "file of a local file system; --free-space fills a local file system's free space\n"
    "through temporary files in its root and deletes them. Symbolic links, devices, FIFOs\n"
    "and sockets are never wiped.\n"
    "\n"
    "What overwriting cannot reach: journaling and copy-on-write file systems (btrfs, ZFS)\n"
    "may keep older copies of the data elsewhere; snapshots and backups keep theirs; SSDs,\n"
    "USB sticks and memory cards remap writes to fresh blocks (wear levelling) and may have\n"
    "released the old ones (TRIM) where overwriting never reaches them. On such storage a\n"
    "wipe removes the data from the file system, not from the device: only encryption from\n"
    "the start (or the device's own secure erase) protects those copies.\n"
    "\n"
    "  -n, --passes PASSES     overwrite PASSES times, 1 to 10 (default 1)\n"
    "      --slack             wipe the slack of the listed files\n"
    "      --slack-drive       wipe the slack of every file on the file system\n"
    "      --free-space        wipe the free space of the file system\n"
    "  -y, --yes               do not ask for confirmation\n"
    "      --no                answer every question with no\n"
    "  -q, --quiet             no result message\n"
    "  -h, --help              show this help\n"
    "\n"
    "Exit status: 0 when everything asked for was wiped, 1 when something was not\n"
    "(cancelled, refused, a file that could not be opened), 2 on a usage error.\n"
    "\n"
    "Examples:\n"
    "  sarvel wipe -n 3 old-letter.txt\n"
    "  sarvel wipe --yes --free-space /home\n";

// Exactly one mode applies per run. It is chosen from --slack, --slack-drive and --free-space,
// with Files when none is given.
enum class Mode { Files, Slack, SlackDrive, FreeSpace };

// The list holds full paths; links are kept as given, never resolved.
std::string FullPath(const std::string& path) {
    std::error_code error;
    const std::filesystem::path full = std::filesystem::absolute(path, error);
    // std::filesystem::absolute only prefixes the working directory and does not follow links. If
    // it fails, the path is used as it was given.
    return error ? path : full.string();
}

// Builds the list the way the Wipe page would; false, after the message, when a file is
// missing or there are too many.
bool BuildList(const std::vector<std::string>& paths, WipeList& list, Interaction& ui) {
    // A list longer than WipeList::kLimit is refused as a whole, before any path is checked.
    if (paths.size() > WipeList::kLimit) {
        ui.message(Box::Error, "1000 file limit has been reached.", Buttons::Ok);
        return false;
    }
    for (const std::string& path : paths) {
        const std::string full = FullPath(path);
        struct stat st {};
        // lstat examines the link itself rather than its target, so a link whose target is gone
        // still counts as existing.
        if (::lstat(full.c_str(), &st) != 0) {
            ui.message(Box::Error, full + " does not exist.", Buttons::Ok);
            // The first missing path stops the build. Paths added before it stay in the list, but
            // the caller ends the run.
            return false;
        }
        list.Add(full);
    }
    return true;
}

// A run counts as successful only if it completed. In Slack mode every listed file must also have
// been handled: with 3 files and 1 skipped the exit status is 1. Skipped files do not matter in
// the other modes.
bool Succeeded(Mode mode, const WipeResult& result) {
    if (result.status != WipeStatus::Completed) return false;
    return mode != Mode::Slack || result.skipped == 0;
}

}  // namespace

int runWipe(const Arguments& arguments) {
    OptionParser options(kWipeOptions);
    if (!options.parse(arguments)) return usageError("wipe", options.error());
    if (options.has(Opt::Help)) {
        std::fputs(kHelp, stdout);
        return kExitSuccess;
    }
    int passes = 1;
    if (const std::optional<std::string> text = options.value(Opt::Passes)) {
        const std::optional<long> count = parseCount(*text, 10);
        // Besides what parseCount refuses under the bound 10, a count below 1 is refused, so "-n
        // 0" is a usage error.
        if (!count || *count < 1) return usageError("wipe", "PASSES must be a number from 1 to 10");
        passes = static_cast<int>(*count);
    }
    // The flags add up as 0 or 1 each, so any value above 1 means conflicting modes were given.
    const int modes =
        options.has(Opt::Slack) + options.has(Opt::SlackDrive) + options.has(Opt::FreeSpace);
    if (modes > 1)
        return usageError("wipe", "--slack, --slack-drive and --free-space exclude each other");
    const Mode mode = options.has(Opt::Slack)        ? Mode::Slack
                      : options.has(Opt::SlackDrive) ? Mode::SlackDrive
                      : options.has(Opt::FreeSpace)  ? Mode::FreeSpace
                                                     : Mode::Files;
    const auto& positionals = options.positionals();
    const bool drive = mode == Mode::SlackDrive || mode == Mode::FreeSpace;
    // The drive modes need exactly one mount point. The file modes need at least one FILE.
    if (drive && positionals.size() != 1) return usageError("wipe", "one MOUNTPOINT is needed");
    if (!drive && positionals.empty()) return usageError("wipe", "at least one FILE is needed");

    // A file-size limit makes writes fail instead of ending the program mid-wipe.
    std::signal(SIGXFSZ, SIG_IGN);
    TerminalOptions terminal;
    terminal.assumeYes = options.has(Opt::Yes);
    terminal.assumeNo = options.has(Opt::No);
    // Answering every question with both yes and no is contradictory, so the pair is rejected as a
    // usage error.
    if (terminal.assumeYes && terminal.assumeNo)
        return usageError("wipe", "--yes and --no exclude each other");
    terminal.quiet = options.has(Opt::Quiet);
    TerminalInteraction ui(terminal, PasswordSource());
    GeneralRandom random = GeneralRandom::FromClock();
    WipeContext context{ui, random, {}};
    // The number of overwrites given with -n (1 to 10, default 1) is passed to the wipe here.
    context.settings.passes = passes;
    context.settings.settleMilliseconds = 0;

    WipeList list;
    // Only the file modes build a list. The drive modes pass an empty list plus the mount point to
    // StartWipe.
    if (!drive && !BuildList(positionals, list, ui)) return ui.end(kExitFailure);
    WipeResult result;
    switch (mode) {
        case Mode::Files:
            // The file modes have no mount point, so they pass an empty location.
            result = StartWipe(list, WipeSourceIndex::FilesInList, "", context);
            break;
        case Mode::Slack:
            result = StartWipe(list, WipeSourceIndex::SlackInList, "", context);
            break;
        case Mode::SlackDrive:
            result = StartWipe(list, WipeSourceIndex::SlackOnDrive, positionals.front(), context);
            break;
        case Mode::FreeSpace:
            result = StartWipe(list, WipeSourceIndex::FreeDriveSpace, positionals.front(), context);
            break;
    }
    // A failure that stopped the wipe is turned into the exit status by endFailedRun. Otherwise
    // ui.end still shows a reason that --quiet held back.
    if (!result.failure.done()) return endFailedRun(ui, result.failure);
    return ui.end(Succeeded(mode, result) ? kExitSuccess : kExitFailure);
}

}  // namespace sarvel::cli
