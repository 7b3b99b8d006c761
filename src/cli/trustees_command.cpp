// sarvel trustees: shows the trustee policy in force and where it was read, or sets the
// threshold and whether password encryption is allowed. The policy and the trustee ring are
// an administrator's: they are looked up beside the program first, then in the system
// configuration folders, and written to the first of those that this user may write.

#include <algorithm>
#include <cstdio>
#include <string>

#include "cli/command_support.h"
#include "cli/commands.h"
#include "keys/key_ring.h"
#include "keys/trustee_location.h"
#include "keys/trustee_ring.h"
#include "platform/file_paths.h"

namespace sarvel::cli {
namespace {

constexpr const char* kHelp =
    "Usage: sarvel trustees [--threshold N] [--disable-password-encryption |\n"
    "                        --allow-password-encryption]\n"
    "Show the trustee policy and where it was read, or change it.\n"
    "\n"
    "Trustees are extra key holders: a container encrypted for public keys also carries a\n"
    "share of its session key for each of the first 10 keys of the trustee ring\n"
    "trustee.ppk, and any N of them together can open it. The ring and the policy file\n"
    "sarvel3.cfg are looked up in the program's folder first, then in sarvel/ under each\n"
    "folder of XDG_CONFIG_DIRS (default /etc/xdg/sarvel/). A change is written to the first\n"
    "of those folders that can be written; otherwise it needs administrator rights.\n"
    "\n"
    "      --threshold N                  trustees needed to recover a file, 0-10 (0: off)\n"
    "      --disable-password-encryption  refuse to encrypt under a password\n"
    "      --allow-password-encryption    allow password encryption again\n"
    "  -q, --quiet                        no result message\n"
    "  -h, --help                         show this help\n";

// Prints the policy in force, its file, the trustee ring and the folders searched. It prints to
// standard output, one labelled line each. The policy values come from FindTrusteePolicy even when
// no file or only a damaged one was found, so the defaults are shown then.
void ShowPolicy(const std::vector<std::string>& folders) {
    const FoundTrusteePolicy found = FindTrusteePolicy(folders);
    const TrusteePolicy& policy = found.policy;
    if (policy.threshold == 0) {
        std::printf("Trustee threshold:   0 (trustees off)\n");
    } else {
        std::printf("Trustee threshold:   %d\n", policy.threshold);
    }
    std::printf("Password encryption: %s\n",
                policy.passwordEncryptionDisabled ? "disabled" : "allowed");
    if (found.path.empty()) {
        std::printf("Policy file:         none found, the defaults apply\n");
    } else if (found.damaged) {
        std::printf("Policy file:         %s (damaged, ignored: the defaults apply)\n",
                    found.path.c_str());
    } else {
        std::printf("Policy file:         %s\n", found.path.c_str());
    }
    // The ring is looked up in the folder that TrusteeRingFolder picks from the same search list,
    // joined with the fixed ring file name.
    const std::string ringFolder = TrusteeRingFolder(folders);
    const std::string ring = JoinPath(ringFolder, kTrusteeRingFile);
    RingStatus status = RingStatus::Ok;
    // A count means the ring was read. Without a count, OpenFailed is reported as no ring at all,
    // while any other status is shown with its error text beside the path.
    const auto count = CountKeyRecords(ring, &status);
    if (count) {
        // Only the first 10 keys act as trustees. A ring of 12 keys prints "12 keys, trustees:
        // 10", and a ring of one prints "1 key, trustees: 1".
        std::printf("Trustee ring:        %s (%zu key%s, trustees: %zu)\n", ring.c_str(), *count,
                    *count == 1 ? "" : "s", std::min<size_t>(*count, 10));
    } else if (status == RingStatus::OpenFailed) {
        std::printf("Trustee ring:        none found\n");
    } else {
        std::printf("Trustee ring:        %s (%s)\n", ring.c_str(),
                    RingErrorText(status, ring).c_str());
    }
    // Each folder is printed after a space, so the label's 20 characters plus that space put the
    // first folder in column 21. That is the column where the other lines' values start.
    std::printf("Looked in:          ");
    for (const std::string& folder : folders) std::printf(" %s", folder.c_str());
    std::printf("\n");
}

}  // namespace

// With no change option this only shows the policy. Otherwise it reads the policy found, changes
// the requested fields and stores it again.
int runTrustees(const Arguments& arguments) {
    OptionParser options(kTrusteesOptions);
    if (!options.parse(arguments)) return usageError("trustees", options.error());
    if (options.has(Opt::Help)) {
        std::fputs(kHelp, stdout);
        return kExitSuccess;
    }
    // The command takes no FILE, so any positional argument is a usage error.
    if (!options.positionals().empty())
        return usageError("trustees", "unexpected argument '" + options.positionals()[0] + "'");
    const bool disable = options.has(Opt::DisablePasswordEncryption);
    const bool allow = options.has(Opt::AllowPasswordEncryption);
    if (disable && allow)
        return usageError("trustees",
                          "--disable-password-encryption and --allow-password-encryption "
                          "exclude each other");
    std::optional<long> threshold;
    if (auto text = options.value(Opt::Threshold)) {
        // A text that parseCount does not accept under the bound 10 ends the run with a usage
        // error.
        threshold = parseCount(*text, 10);
        if (!threshold) return usageError("trustees", "--threshold takes a number from 0 to 10");
    }

    // The folders are computed once and used for both reading and writing. This keeps the policy
    // that is modified the same one that was shown and looked up.
    const std::vector<std::string> folders = TrusteeSearchFolders();
    // With no change requested, nothing is written and no interaction is created.
    if (!threshold && !disable && !allow) {
        ShowPolicy(folders);
        return kExitSuccess;
    }

    TerminalOptions terminal;
    terminal.quiet = options.has(Opt::Quiet);
    // No password is ever asked here, so an empty source is enough. The interaction is passed to
    // StoreTrusteePolicy.
    TerminalInteraction ui(terminal, PasswordSource{});
    // The reserved bytes are written back as they were read.
    TrusteePolicy policy = FindTrusteePolicy(folders).policy;
    if (threshold) policy.threshold = static_cast<uint8_t>(*threshold);
    // --disable stores true and --allow stores false; with neither flag the value read is kept.
    if (disable || allow) policy.passwordEncryptionDisabled = disable;
    const auto written = StoreTrusteePolicy(folders, policy, ui);
    // A failed store ends with status 1 directly, without going through ui.end.
    if (!written) return kExitFailure;
    // The confirmation is an information box, so --quiet leaves it out.
    ui.message(Box::Information, "Trustee policy written to " + *written + ".");
    return kExitSuccess;
}

}  // namespace sarvel::cli
