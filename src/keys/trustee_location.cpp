/*
 * Works out the ordered list of folders for the trustee files and answers lookups on it.
 * FolderHolding, TrusteeRingFolder, FindTrusteePolicy and TrusteePolicyPlace take the list from
 * TrusteeSearchFolders, and the first matching folder wins. StoreTrusteePolicy writes through
 * TrusteePolicyPlace, so reading and writing follow the same order.
 */
#include "keys/trustee_location.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string_view>

#include "keys/trustee_ring.h"
#include "platform/file_paths.h"

namespace sarvel {
namespace {

// Folders a package manager owns: a program there does not keep its settings beside itself.
bool IsSystemProgramFolder(std::string_view folder) {
    // Example: "/usr/local/bin" and "/bin/x" match but "/binaries" does not, because "/bin" and
    // "/sbin" must end the folder or be followed by '/'.
    for (std::string_view prefix : {"/usr/", "/bin", "/sbin"}) {
        if (folder.substr(0, prefix.size()) == prefix &&
            (prefix.back() == '/' || folder.size() == prefix.size() ||
             folder[prefix.size()] == '/'))
            return true;
    }
    return folder == "/usr";
}

bool IsDirectory(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A folder we may put a file into: an existing writable folder, or a missing one whose
// parent is a writable folder (the "sarvel" folder is made on first write).
bool CanWriteInto(const std::string& folder) {
    // Putting a file into a folder needs both write and search permission.
    if (IsDirectory(folder)) return ::access(folder.c_str(), W_OK | X_OK) == 0;
    if (FileExists(folder)) return false;
    // Only one missing level is allowed, matching the single mkdir in StoreTrusteePolicy.
    const std::string parent = DirectoryOf(folder);
    return IsDirectory(parent) && ::access(parent.c_str(), W_OK | X_OK) == 0;
}

}  // namespace

std::vector<std::string> TrusteeSearchFolders(const std::string& programDirectory,
                                              const char* xdgConfigDirs) {
    std::vector<std::string> folders;
    if (!programDirectory.empty() && !IsSystemProgramFolder(programDirectory))
        folders.push_back(programDirectory);
    std::string_view dirs =
        xdgConfigDirs != nullptr && *xdgConfigDirs != '\0' ? xdgConfigDirs : "/etc/xdg";
    while (!dirs.empty()) {
        const size_t colon = dirs.find(':');
        const std::string_view entry = dirs.substr(0, colon);
        // Empty entries (from "::" or a trailing colon) and relative ones are skipped.
        if (!entry.empty() && entry.front() == '/') {
            // Example: program folder /home/u/app with "/etc/xdg:/opt/c" gives /home/u/app,
            // /etc/xdg/sarvel and /opt/c/sarvel; a repeated entry is kept once.
            std::string folder = JoinPath(entry, "sarvel");
            bool seen = false;
            for (const std::string& f : folders) seen = seen || f == folder;
            if (!seen) folders.push_back(std::move(folder));
        }
        if (colon == std::string_view::npos) break;
        dirs.remove_prefix(colon + 1);
    }
    return folders;
}

std::vector<std::string> TrusteeSearchFolders() {
    return TrusteeSearchFolders(ProgramDirectory(), std::getenv("XDG_CONFIG_DIRS"));
}

std::optional<std::string> FolderHolding(const std::vector<std::string>& folders,
                                         const std::string& name) {
    for (const std::string& folder : folders) {
        if (FileExists(JoinPath(folder, name))) return folder;
    }
    return std::nullopt;
}

std::string TrusteeRingFolder(const std::vector<std::string>& folders) {
    if (auto found = FolderHolding(folders, kTrusteeRingFile)) return *found;
    return folders.empty() ? std::string(".") : folders.front();
}

FoundTrusteePolicy FindTrusteePolicy(const std::vector<std::string>& folders) {
    FoundTrusteePolicy found;
    // Only the first folder with a policy file is read. A damaged file does not fall back to later
    // folders; it leaves the defaults in policy.
    const auto folder = FolderHolding(folders, kTrusteePolicyFile);
    if (!folder) return found;
    found.path = JoinPath(*folder, kTrusteePolicyFile);
    if (auto policy = LoadTrusteePolicy(*folder)) {
        found.policy = *policy;
    } else {
        found.damaged = true;
    }
    return found;
}

PolicyPlace TrusteePolicyPlace(const std::vector<std::string>& folders) {
    PolicyPlace place;
    for (const std::string& folder : folders) {
        const std::string path = JoinPath(folder, kTrusteePolicyFile);
        const bool holds = FileExists(path);
        // A writable folder wins even when it holds no file yet, so it comes before a later folder
        // that does hold one.
        if (CanWriteInto(folder)) {
            place.folder = folder;
            place.path = path;
            return place;
        }
        // An unwritable folder that holds the file shadows later ones: the path is set and the
        // folder stays empty.
        if (holds) {
            place.path = path;
            return place;
        }
    }
    // Nothing can be written: the policy belongs in the first folder of the search.
    if (!folders.empty()) place.path = JoinPath(folders.front(), kTrusteePolicyFile);
    return place;
}

std::optional<std::string> StoreTrusteePolicy(const std::vector<std::string>& folders,
                                              const TrusteePolicy& policy, Interaction& ui) {
    const PolicyPlace place = TrusteePolicyPlace(folders);
    // An empty folder means no writable place; the message names the file that blocks the change.
    if (place.folder.empty()) {
        ui.message(Box::Error, "Changing the trustee policy needs administrator rights:\r" +
                                   place.path + " cannot be written.");
        return std::nullopt;
    }
    // EEXIST is tolerated in case the folder appears between the check and mkdir.
    if (!IsDirectory(place.folder) && ::mkdir(place.folder.c_str(), 0755) != 0 && errno != EEXIST) {
        ui.message(Box::Error, "Error updating SARVEL3.CFG file.");
        return std::nullopt;
    }
    if (!SaveTrusteePolicy(place.folder, policy, ui)) return std::nullopt;
    return place.path;
}

}  // namespace sarvel
