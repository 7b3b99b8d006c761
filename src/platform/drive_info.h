#pragma once
// Drives for the wipe engines: a drive is a mounted local file system, named by its mount
// point. Cluster size, free space and the file-system type come from the kernel.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sarvel {

struct MountEntry {
    std::string mountPoint;
    std::string type;  // as in /proc/self/mounts: "ext4", "tmpfs", "nfs4", "fuse.sshfs", ...
};

// The figures of one file system.
struct DriveFigures {
    uint64_t clusterSize = 0;  // bytes per cluster (the file system's block size)
    uint64_t freeBytes = 0;    // bytes we may still write (root may use the reserved blocks)
    uint64_t totalBytes = 0;
};

// Mounted file systems that hold files of their own: network and kernel pseudo file
// systems are left out. Sorted by mount point.
std::vector<MountEntry> LocalDrives();

// The mount that holds path (the file or directory itself, not following a final symbolic
// link). Nothing when the path does not exist or the mount table cannot be read.
std::optional<MountEntry> MountOf(const std::string& path);

// True for file systems whose files live on another machine.
bool IsNetworkFileSystem(std::string_view type);

// Figures of the file system that holds path; nothing when statvfs fails.
std::optional<DriveFigures> DriveInfo(const std::string& path);

// Bytes per cluster of the file system that holds path; 512 when it cannot be read.
uint32_t ClusterSize(const std::string& path);

// Free bytes of the file system that holds path; -1 when it cannot be read.
double DriveFreeBytes(const std::string& path);

}  // namespace sarvel
