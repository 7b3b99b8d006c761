#pragma once
// The Wipe page's list without widgets: full paths in alphabetical order (letter case
// ignored), at most 1000, with the running totals of their sizes and slack, the label text
// and the state of the page's buttons. The page only shows what this holds.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/interaction.h"
#include "wipe/file_wipe.h"
#include "wipe/wipe_run.h"

namespace sarvel {

// What the multi-file picker hands back when it closes.
struct PickerAnswer {
    std::string nameField;  // " files selected" in it means: take the selection
    std::string directory;
    std::vector<std::string> selected;  // names in the picker's list order
};

struct Rgb {
    uint8_t red = 0, green = 0, blue = 0;
    bool operator==(const Rgb&) const = default;
};

struct WipePageState {
    bool copy = false, add = false, remove = false, clear = false, wipe = false;
    Rgb listText;
    Rgb labelText;
};

// The sources of the "Source to wipe" group.
enum class WipeSourceIndex {
    FilesInList = 0,
    SlackInList = 1,
    SlackOnDrive = 2,
    FreeDriveSpace = 3
};

class WipeList {
  public:
    static constexpr size_t kLimit = 1000;

    // Adds a path, its size and its slack; false once the list holds 1000 entries.
    bool Add(const std::string& path);
    // The Add button after the picker closed: adds the picked names, with the messages for
    // a typed name that does not exist and for reaching the limit.
    void AddWipeFiles(const PickerAnswer& picked, Interaction& ui);
    // Adds full paths that are known to be files (a drop) while there is room, with the
    // message for reaching the limit.
    void AddFiles(const std::vector<std::string>& paths, Interaction& ui);
    // Removes the entries at the given indexes and takes their sizes off the totals.
    void RemoveWipeFiles(const std::vector<size_t>& selected);
    void ClearWipeList();
    // Replaces the list by the Encrypt page's paths and takes over its totals.
    void CopyEncryptList(const std::vector<std::string>& paths, const ListTotals& totals);
    // Drops the entries a file wipe removed from the front and takes them off the totals.
    void ApplyWipe(const WipeResult& result);

    const std::vector<std::string>& Entries() const { return entries_; }
    size_t Count() const { return entries_.size(); }
    int64_t WipeListBytes() const { return totals_.bytes; }
    int64_t WipeListSlack() const { return totals_.slack; }
    const ListTotals& Totals() const { return totals_; }
    bool HasDuplicates() const { return HasDuplicateNames(entries_); }
    // "N file(s), B bytes".
    std::string Label() const;
    // Length of the longest entry, for the list's horizontal extent.
    size_t LongestEntry() const;
    // Enabled buttons and text colours for a source, a selection and the Encrypt list.
    WipePageState PageState(WipeSourceIndex source, bool anySelected, bool encryptListEmpty) const;

  private:
    // Puts path in its place with its size and slack as they are now, and returns them.
    ListTotals Insert(const std::string& path);
    // Takes an entry out, and its size and slack off the totals.
    void Erase(size_t index);
    void AnnounceFullList(Interaction& ui) const;
    std::vector<std::string> entries_;
    // Each entry's size and slack when it joined; a file that changes or goes away later
    // takes off the totals what it added.
    std::vector<ListTotals> sizes_;
    ListTotals totals_;
};

// The Wipe button: runs the chosen source on the list or on the drive.
WipeResult StartWipe(WipeList& list, WipeSourceIndex source, const std::string& drive,
                     WipeContext& context);

}  // namespace sarvel
