/*
 * Checks the drive queries and the wipe formatting helpers: network file system detection by type
 * name; mount point, cluster size and free space on a fresh tmpfs; the fallbacks for a missing
 * path; and thousands separators and percent rounding. The tmpfs test skips itself where mounting
 * is not allowed.
 */
#include "platform/drive_info.h"

#include <gtest/gtest.h>

#include "wipe/wipe_run.h"
#include "wipe_test_support.h"

namespace sarvel {
namespace {

using testing::ScratchMount;
using testing::WriteFile;

TEST(DriveInfo, NetworkFileSystemsAreRecognisedByType) {
    for (const char* type : {"nfs", "nfs4", "cifs", "smb3", "fuse.sshfs", "sshfs", "9p", "afs",
                             "ceph", "glusterfs", "davfs"}) {
        EXPECT_TRUE(IsNetworkFileSystem(type)) << type;
    }
    // fuse.encfs counts as local while fuse.sshfs counts as network, so a "fuse." prefix alone
    // does not decide it.
    for (const char* type : {"ext4", "xfs", "btrfs", "tmpfs", "vfat", "fuse.encfs", "overlay"}) {
        EXPECT_FALSE(IsNetworkFileSystem(type)) << type;
    }
}

TEST(DriveInfo, MountClusterAndFreeSpaceOfATmpfs) {
    ScratchMount drive("size=1m");
    if (!drive.ok()) GTEST_SKIP() << "cannot mount a tmpfs here (needs root)";
    WriteFile(drive / "file", "x");
    const auto mount = MountOf(drive / "file");
    ASSERT_TRUE(mount);
    EXPECT_EQ(mount->mountPoint, drive.path());
    EXPECT_EQ(mount->type, "tmpfs");
    EXPECT_EQ(ClusterSize(drive / "file"), 4096u);
    // size=1m gives 1,048,576 bytes, and the one-byte file takes a whole 4096-byte cluster,
    // leaving 1,044,480.
    EXPECT_EQ(DriveFreeBytes(drive.path()), 1048576.0 - 4096);
    const auto drives = LocalDrives();
    EXPECT_TRUE(std::any_of(drives.begin(), drives.end(),
                            [&](auto& d) { return d.mountPoint == drive.path(); }));
    EXPECT_FALSE(
        std::any_of(drives.begin(), drives.end(), [](auto& d) { return d.type == "proc"; }));
}

TEST(DriveInfo, UnreadableDriveFallsBackTo512ByteClusters) {
    // A path that cannot be read gives 512-byte clusters, -1 free bytes and no mount.
    EXPECT_EQ(ClusterSize("/no/such/path"), 512u);
    EXPECT_EQ(DriveFreeBytes("/no/such/path"), -1.0);
    EXPECT_FALSE(MountOf("/no/such/path"));
}

TEST(WipeFormatting, ThousandsSeparatorsAndMeters) {
    const std::pair<uint64_t, const char*> cases[] = {{0, "0"},
                                                      {999, "999"},
                                                      {1000, "1,000"},
                                                      {123456, "123,456"},
                                                      {3221225472, "3,221,225,472"}};
    for (const auto& [value, text] : cases) EXPECT_EQ(WithThousands(value), text);
    // Percent rounds to the nearest whole number: 1/3 is 33.3 and gives 33, and 2/3 is 66.7 and
    // gives 67.
    EXPECT_EQ(Percent(1, 3), 33);
    EXPECT_EQ(Percent(2, 3), 67);
    EXPECT_EQ(Percent(5, 4), 100);  // totals taken before the files grew
    EXPECT_EQ(Percent(5, -1), 0);   // drive figures that could not be read
}

}  // namespace
}  // namespace sarvel
