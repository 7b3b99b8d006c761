#pragma once
// The one writer for every file that may already hold the user's data: containers, decrypted
// entries, key rings, signatures, the profile, split pieces. The bytes go to an unnamed file
// in the target's folder (O_TMPFILE), which commit() links into place once it is complete and
// flushed. Until then, and after a failure, a cancel or a crash, the target keeps whatever it
// held before, and a killed run leaves nothing behind: the kernel drops an unnamed file's
// data when its last descriptor closes.
//
// Where the file system cannot make unnamed files, a short name of our own is used instead
// (".sarvel-tmp-" and eight letters or digits), independent of the target's name length, and
// locked while in use. Leftovers of that pattern, owned by us and no longer locked by a live
// run, are removed the next time a file is written in that folder.
//
// Modes: a new file gets 0666 less the umask. Replacing a regular file keeps its permission
// bits, never its setuid, setgid or sticky bit.

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace sarvel {

class Interaction;

// What happens when the target's name is a symbolic link.
enum class LinkPolicy {
    // The link itself is replaced by a regular file; nothing is written through it. Used for
    // names that come from outside (entries of a container).
    Replace,
    // The file the link points to is updated. Used for files the user named (a key ring,
    // -o OUTPUT, the profile, an editor Save).
    Follow,
};

enum class CommitResult {
    Done,
    Exists,  // commitNew(): a file appeared under the name meanwhile; it was left alone
    Failed,
};

class AtomicFile {
  public:
    AtomicFile() = default;
    ~AtomicFile();  // discards an uncommitted temporary file
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Creates the temporary file in the target's folder. False when the folder is missing
    // or not writable (errno tells why).
    bool open(const std::string& target, LinkPolicy links = LinkPolicy::Replace);
    bool isOpen() const { return fd_ >= 0; }
    // The name as given to open().
    const std::string& target() const { return target_; }
    // The descriptor, for writers that work on one (-1 when closed).
    int fd() const { return fd_; }

    // Writes all bytes at the current position; false on a short write.
    bool write(const void* data, size_t length);
    bool write(std::string_view text) { return write(text.data(), text.size()); }
    uint64_t position() const { return position_; }
    bool seek(uint64_t offset);
    uint64_t size() const;
    // Cuts the file to length and moves the position there.
    bool truncate(uint64_t length);
    // Sets the modification time that the file will carry (seconds since the epoch).
    bool setModificationTime(int64_t seconds);

    // Flushes the file, gives it its mode and puts it in place of the target, replacing
    // whatever is there.
    bool commit();
    // The same, but never replaces: when something exists under the name by now (even one
    // that appeared after the caller looked), the result is Exists and that file is untouched.
    CommitResult commitNew();
    // Removes the temporary file; the target is untouched.
    void discard();

    // After a commit that replaced a file with other hard links: those names still show the
    // old content. Callers tell the user.
    bool separatedLinks() const { return separatedLinks_; }
    // errno of the last failure.
    int error() const { return error_; }

  private:
    CommitResult finish(bool replace);
    bool createNamed();
    bool fail();

    int fd_ = -1;
    int dirFd_ = -1;
    std::string target_;
    std::string name_;  // final name inside dirFd_
    std::string temp_;  // our short name inside dirFd_ when an unnamed file was not possible
    uint64_t position_ = 0;
    bool separatedLinks_ = false;
    int error_ = 0;
};

// The text shown when a commit separated a file from its other hard links.
std::string SeparatedLinksText(const std::string& path);

// Tells the user that path was separated from its other hard links: a warning of its own
// topic, which does not make the run a failure (the new content is in place).
void TellSeparatedLinks(Interaction& ui, const std::string& path);

// Writes data to path through an AtomicFile (following a symbolic link the user gave). With
// createFolders, missing folders on the way are made first. separatedLinks, when given, is
// set when the file replaced had other hard links.
bool WriteFileAtomically(const std::string& path, std::string_view data, bool createFolders = false,
                         bool* separatedLinks = nullptr);

// Resolves a chain of symbolic links at path to the name it ends at (which need not exist).
// Gives path unchanged when it is not a link; empty when the chain loops.
std::string FollowLinks(const std::string& path);

}  // namespace sarvel
