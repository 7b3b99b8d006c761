/*
 * Reads the kernel's mount table and file-system statistics to tell the wipe engines which local
 * drives exist, which mount holds a path, and how large its clusters and free space are.
 * readMountTable parses /proc/self/mounts into entries with unescaped mount points. LocalDrives
 * filters and de-duplicates those entries, while MountOf matches a resolved path against them by
 * longest prefix. DriveInfo takes its figures from statvfs, and ClusterSize and DriveFreeBytes
 * reduce them to single values with fallbacks. Nothing is cached: each call rereads the table or
 * asks the kernel again.
 */
#include "platform/drive_info.h"

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace sarvel {
namespace {

// Plain type names are compared exactly; FUSE types carry a "fuse." prefix and are checked
// separately in IsNetworkFileSystem.
constexpr std::array<std::string_view, 19> kNetworkTypes = {
    "nfs",       "nfs4",  "cifs", "smb3",   "smbfs", "ncpfs", "sshfs",  "9p",   "afs",      "ceph",
    "glusterfs", "davfs", "coda", "lustre", "gfs2",  "ocfs2", "beegfs", "gpfs", "orangefs",
};

// File systems of the kernel's own making: nothing on them is worth wiping.
constexpr std::array<std::string_view, 22> kPseudoTypes = {
    "proc",     "sysfs",     "devpts",      "cgroup", "cgroup2",    "securityfs",
    "debugfs",  "tracefs",   "pstore",      "bpf",    "mqueue",     "hugetlbfs",
    "configfs", "fusectl",   "binfmt_misc", "autofs", "rpc_pipefs", "nsfs",
    "efivarfs", "selinuxfs", "devtmpfs",    "ramfs",
};

// A linear search, enough for tables of about twenty entries; it takes any container whose values
// compare with a string_view.
bool contains(const auto& table, std::string_view value) {
    return std::find(table.begin(), table.end(), value) != table.end();
}

// Mount points in the mount table write space, tab, newline and backslash as octal escapes.
std::string unescapeMountField(const std::string& field) {
    std::string out;
    for (size_t i = 0; i < field.size(); ++i) {
        // An escape needs a backslash and three more characters; for example "\040" becomes a
        // space. A backslash not followed by three octal digits is copied as it is.
        if (field[i] == '\\' && i + 3 < field.size()) {
            const std::string digits = field.substr(i + 1, 3);
            if (std::all_of(digits.begin(), digits.end(),
                            [](char c) { return c >= '0' && c <= '7'; })) {
                out.push_back(static_cast<char>(std::strtol(digits.c_str(), nullptr, 8)));
                // Skips the three digits; the loop's ++i then moves past the last of them.
                i += 3;
                continue;
            }
        }
        out.push_back(field[i]);
    }
    return out;
}

std::vector<MountEntry> readMountTable() {
    std::vector<MountEntry> mounts;
    std::ifstream in("/proc/self/mounts");
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string device, mountPoint, type;
        // Only the first three fields (device, mount point, type) are used, and a line with fewer
        // is skipped; a table that cannot be opened gives an empty list.
        if (!(fields >> device >> mountPoint >> type)) continue;
        mounts.push_back({unescapeMountField(mountPoint), type});
    }
    return mounts;
}

// The directory part of path made absolute with symbolic links resolved, plus the last
// component as it is, so that a final link names the mount that holds the link itself.
std::optional<std::string> resolvedPath(const std::string& path) {
    struct stat st {};
    // lstat, so a final symbolic link is looked at itself rather than its target; a missing path
    // gives nothing.
    if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
    char buffer[PATH_MAX];
    // A directory here cannot be a link, so it is resolved whole.
    if (S_ISDIR(st.st_mode)) {
        if (::realpath(path.c_str(), buffer) == nullptr) return std::nullopt;
        return std::string(buffer);
    }
    const size_t slash = path.find_last_of('/');
    // "notes.txt" has the folder "." and "/x" has "/". The folder is resolved and the name
    // appended, so with /home/u as the current folder "notes.txt" gives "/home/u/notes.txt".
    const std::string directory =
        slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (::realpath(directory.c_str(), buffer) == nullptr) return std::nullopt;
    std::string resolved(buffer);
    // Avoids a doubled slash when the folder resolves to the root.
    if (resolved != "/") resolved += '/';
    return resolved + name;
}

bool isUnder(const std::string& path, const std::string& mountPoint) {
    // The root mount holds every absolute path.
    if (mountPoint == "/") return true;
    if (path.compare(0, mountPoint.size(), mountPoint) != 0) return false;
    // The boundary check keeps "/mnt/data2" from counting as lying under "/mnt/data".
    return path.size() == mountPoint.size() || path[mountPoint.size()] == '/';
}

}  // namespace

bool IsNetworkFileSystem(std::string_view type) {
    // FUSE mounts report "fuse." plus the helper's name; only the helpers named here count as
    // network ones, and other FUSE mounts are treated as local.
    if (type.starts_with("fuse.")) {
        const std::string_view inner = type.substr(5);
        return inner == "sshfs" || inner == "rclone" || inner == "s3fs" || inner == "gcsfuse" ||
               inner == "davfs" || inner == "glusterfs" || inner == "cephfs";
    }
    return contains(kNetworkTypes, type);
}

std::vector<MountEntry> LocalDrives() {
    std::vector<MountEntry> drives;
    for (auto& mount : readMountTable()) {
        // Network and pseudo mounts are dropped before the duplicate check, so such a mount does
        // not remove an earlier local entry on the same point.
        if (IsNetworkFileSystem(mount.type) || contains(kPseudoTypes, mount.type)) continue;
        // A later mount on the same point hides the earlier one.
        std::erase_if(drives,
                      [&](const MountEntry& m) { return m.mountPoint == mount.mountPoint; });
        drives.push_back(std::move(mount));
    }
    // Mount points are unique by now, so this order is fully determined.
    std::sort(drives.begin(), drives.end(),
              [](const MountEntry& a, const MountEntry& b) { return a.mountPoint < b.mountPoint; });
    return drives;
}

std::optional<MountEntry> MountOf(const std::string& path) {
    const auto resolved = resolvedPath(path);
    // Without a resolved path no mount can match, so the table is not read.
    if (!resolved) return std::nullopt;
    std::optional<MountEntry> best;
    for (auto& mount : readMountTable()) {
        if (!isUnder(*resolved, mount.mountPoint)) continue;
        // The longest mount point wins; among equals the later mount, which hides the others.
        if (!best || mount.mountPoint.size() >= best->mountPoint.size()) best = std::move(mount);
    }
    // The resolved path is absolute, so a root entry always matches; nothing is returned when no
    // entry matched.
    return best;
}

std::optional<DriveFigures> DriveInfo(const std::string& path) {
    struct statvfs vfs {};
    if (::statvfs(path.c_str(), &vfs) != 0) return std::nullopt;
    // f_blocks, f_bfree and f_bavail count fragments of f_frsize bytes; f_bsize is used only when
    // a file system reports a zero fragment size.
    const uint64_t fragment = vfs.f_frsize != 0 ? vfs.f_frsize : vfs.f_bsize;
    DriveFigures figures;
    figures.clusterSize = vfs.f_bsize;
    // Root may write into the reserved blocks and so gets f_bfree; others get f_bavail. For
    // example, 1000 available fragments of 4096 bytes give 4096000 free bytes.
    figures.freeBytes = fragment * (::geteuid() == 0 ? vfs.f_bfree : vfs.f_bavail);
    figures.totalBytes = fragment * vfs.f_blocks;
    return figures;
}

uint32_t ClusterSize(const std::string& path) {
    const auto figures = DriveInfo(path);
    // A value of zero or above 1 GiB is treated as unusable, and the next source is tried.
    if (figures && figures->clusterSize > 0 && figures->clusterSize <= (1u << 30)) {
        return static_cast<uint32_t>(figures->clusterSize);
    }
    struct stat st {};
    // lstat's preferred I/O size is the second source, and 512 is the last resort.
    if (::lstat(path.c_str(), &st) == 0 && st.st_blksize > 0 && st.st_blksize <= (1 << 30)) {
        return static_cast<uint32_t>(st.st_blksize);
    }
    return 512;
}

double DriveFreeBytes(const std::string& path) {
    const auto figures = DriveInfo(path);
    // -1 marks failure, since 0 is a real reading for a full drive.
    return figures ? static_cast<double>(figures->freeBytes) : -1.0;
}

}  // namespace sarvel
