#pragma once
// Where the administrator's trustee files live: the trustee ring "trustee.ppk" and the
// policy "sarvel3.cfg". They are looked up in the program's own folder first (a build tree
// or a portable copy), then in "sarvel" under each folder of XDG_CONFIG_DIRS (by default
// /etc/xdg/sarvel). A program installed in the system's program folders (/usr/..., /bin,
// /sbin) is configured through the system configuration folders only.

#include <optional>
#include <string>
#include <vector>

#include "keys/trustee_policy.h"
#include "platform/interaction.h"

namespace sarvel {

// The folders to look in, in order, for a program in programDirectory and the given value of
// XDG_CONFIG_DIRS (null or empty: /etc/xdg). Relative entries are ignored.
std::vector<std::string> TrusteeSearchFolders(const std::string& programDirectory,
                                              const char* xdgConfigDirs);
// The same for the running program and its environment.
std::vector<std::string> TrusteeSearchFolders();

// The first folder that holds the named file, or nothing.
std::optional<std::string> FolderHolding(const std::vector<std::string>& folders,
                                         const std::string& name);

// The folder of the trustee ring: the first holding "trustee.ppk", else the first folder (so
// that the message about a missing ring names the place it belongs in).
std::string TrusteeRingFolder(const std::vector<std::string>& folders);

// The policy in force and where it came from.
struct FoundTrusteePolicy {
    TrusteePolicy policy;  // the defaults when no usable file was found
    std::string path;      // the file read; empty when there is none
    bool damaged = false;  // a file was there but is short or fails its check value
};
FoundTrusteePolicy FindTrusteePolicy(const std::vector<std::string>& folders);

// Where a changed policy is written: the folder already holding the policy file when it can
// be written there, else the first writable folder before it. A policy file in a folder that
// cannot be written shadows every later folder, so then there is no place.
struct PolicyPlace {
    std::string folder;  // empty when the policy cannot be changed by this user
    std::string path;    // the file that is written, or that would need administrator rights
};
PolicyPlace TrusteePolicyPlace(const std::vector<std::string>& folders);

// Writes the policy to its place (creating the "sarvel" folder when it is missing). When no
// folder can be written, says that administrator rights are needed and changes nothing; a
// failed write shows "Error updating SARVEL3.CFG file.". Returns the path written.
std::optional<std::string> StoreTrusteePolicy(const std::vector<std::string>& folders,
                                              const TrusteePolicy& policy, Interaction& ui);

}  // namespace sarvel
