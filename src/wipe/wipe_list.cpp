/*
 * Keeps the Wipe page's list as two parallel vectors, the paths in ListOrder and each path's size
 * and slack as measured when it was inserted, plus the running totals. Adding goes through Insert,
 * which puts both items at the same index, and removing goes through Erase or a full clear, which
 * touch both vectors, so entries_ and sizes_ stay matched index for index. StartWipe sends the
 * Wipe button to the file, slack or free-space wipe and, for a file wipe only, drops the wiped
 * entries afterwards.
 */
#include "wipe/wipe_list.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>

#include "platform/drive_info.h"
#include "wipe/free_space_wipe.h"
#include "wipe/slack_wipe.h"

namespace sarvel {
namespace {

// Alphabetical with letter case ignored; names that differ only in case keep a fixed
// order, so that equal names always stand next to each other.
bool ListOrder(const std::string& a, const std::string& b) {
    const auto folded = [](unsigned char c) { return std::tolower(c); };
    const bool less =
        std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [&](char x, char y) {
            return folded(static_cast<unsigned char>(x)) < folded(static_cast<unsigned char>(y));
        });
    if (less) return true;
    const bool greater =
        std::lexicographical_compare(b.begin(), b.end(), a.begin(), a.end(), [&](char x, char y) {
            return folded(static_cast<unsigned char>(x)) < folded(static_cast<unsigned char>(y));
        });
    // Names that are equal once case is folded fall back to a byte comparison, so "Abc" sorts
    // before "abc" ('A' is 65, 'a' 97), which keeps the order strict for std::upper_bound.
    return !greater && a < b;
}

ListTotals TotalsOfFile(const std::string& path) {
    return TotalsOf(std::span(&path, 1));
}

constexpr Rgb kGrey{128, 128, 128};
constexpr Rgb kPurple{128, 0, 128};
constexpr Rgb kBlack{0, 0, 0};

}  // namespace

ListTotals WipeList::Insert(const std::string& path) {
    // upper_bound puts a new path after every entry equal to it under ListOrder, so the same path
    // added twice appears twice, side by side.
    const auto at = std::upper_bound(entries_.begin(), entries_.end(), path, ListOrder);
    const ListTotals file = TotalsOfFile(path);
    // The index is taken from at before entries_.insert invalidates it, so both vectors get the
    // new item at the same position.
    sizes_.insert(sizes_.begin() + (at - entries_.begin()), file);
    entries_.insert(at, path);
    return file;
}

void WipeList::Erase(size_t index) {
    totals_.bytes -= sizes_[index].bytes;
    totals_.slack -= sizes_[index].slack;
    sizes_.erase(sizes_.begin() + static_cast<std::ptrdiff_t>(index));
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(index));
}

bool WipeList::Add(const std::string& path) {
    if (entries_.size() >= kLimit) return false;
    // Insert only measures the file; the totals grow here because CopyEncryptList also inserts but
    // takes its totals from the caller.
    const ListTotals file = Insert(path);
    totals_.bytes += file.bytes;
    totals_.slack += file.slack;
    return true;
}

void WipeList::AddWipeFiles(const PickerAnswer& picked, Interaction& ui) {
    if (picked.nameField.empty()) return;
    std::string directory = picked.directory;
    // A missing trailing slash is added, so "/home" and "/home/" both give "/home/name", and an
    // empty directory gives "/name".
    if (directory.empty() || directory.back() != '/') directory += '/';
    if (picked.nameField.find(" files selected") != std::string::npos) {
        // Add's false at the limit is ignored, so the remaining names are dropped and only the
        // limit message follows.
        for (const std::string& name : picked.selected) Add(directory + name);
    } else {
        // A typed name is kept as typed (names differ by case here); a full path stands
        // for itself. Only files can be wiped, so a folder counts as missing.
        const std::string& name = picked.nameField;
        const std::string path = name.front() == '/' ? name : directory + name;
        struct stat st {};
        // lstat does not follow links, so a link is checked and added as itself, even one that
        // points at a folder.
        if (::lstat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) {
            ui.message(Box::Error, path + " does not exist.", Buttons::Ok);
            return;
        }
        Add(path);
    }
    AnnounceFullList(ui);
}

void WipeList::AddFiles(const std::vector<std::string>& paths, Interaction& ui) {
    for (const std::string& path : paths) Add(path);
    AnnounceFullList(ui);
}

void WipeList::AnnounceFullList(Interaction& ui) const {
    // Only an exactly full list is announced, and again after every later add call while it stays
    // full.
    if (entries_.size() == kLimit) {
        ui.message(Box::Information, "1000 file limit has been reached.", Buttons::Ok);
    }
}

void WipeList::RemoveWipeFiles(const std::vector<size_t>& selected) {
    std::vector<size_t> indexes = selected;
    std::sort(indexes.begin(), indexes.end());
    indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
    // Sorted, without duplicates and erased from the highest index down, so each erase leaves the
    // lower indexes valid: {2, 0, 2} becomes {0, 2} and erases 2, then 0; indexes past the end are
    // skipped.
    for (auto it = indexes.rbegin(); it != indexes.rend(); ++it) {
        if (*it < entries_.size()) Erase(*it);
    }
}

void WipeList::ClearWipeList() {
    entries_.clear();
    sizes_.clear();
    totals_ = {};
}

void WipeList::CopyEncryptList(const std::vector<std::string>& paths, const ListTotals& totals) {
    entries_.clear();
    sizes_.clear();
    for (const std::string& path : paths) {
        // Paths past the limit are dropped, while totals_ becomes the given totals as they are,
        // not a sum over the kept paths.
        if (entries_.size() >= kLimit) break;
        Insert(path);
    }
    totals_ = totals;
}

void WipeList::ApplyWipe(const WipeResult& result) {
    const size_t count = std::min(result.wiped, entries_.size());
    // With 3 files wiped, indexes 2, 1 and 0 go in that order, and the totals lose the sizes those
    // entries joined with.
    for (size_t i = count; i > 0; --i) Erase(i - 1);
}

std::string WipeList::Label() const {
    const size_t n = entries_.size();
    return std::to_string(n) + " file" + PluralS(n) + ", " + std::to_string(totals_.bytes) +
           " bytes";
}

size_t WipeList::LongestEntry() const {
    size_t longest = 0;
    for (const auto& entry : entries_) longest = std::max(longest, entry.size());
    return longest;
}

WipePageState WipeList::PageState(WipeSourceIndex source, bool anySelected,
                                  bool encryptListEmpty) const {
    WipePageState state;
    // The drive sources ignore the list, so its text and label go grey and Wipe is the only
    // enabled button.
    if (source == WipeSourceIndex::SlackOnDrive || source == WipeSourceIndex::FreeDriveSpace) {
        state.listText = kGrey;
        state.labelText = kGrey;
        state.wipe = true;
        return state;
    }
    state.listText = kPurple;
    state.labelText = kBlack;
    state.copy = !encryptListEmpty;
    state.add = true;
    state.remove = anySelected;
    state.clear = state.wipe = !entries_.empty();
    return state;
}

WipeResult StartWipe(WipeList& list, WipeSourceIndex source, const std::string& drive,
                     WipeContext& context) {
    switch (source) {
        case WipeSourceIndex::FilesInList: {
            const WipeResult result =
                WipeFiles(list.Entries(), list.Totals(), WipeSource::WipeList, context);
            // Only a file wipe removes entries; the slack wipe leaves the list as it is, and the
            // drive sources use drive instead of the list.
            list.ApplyWipe(result);
            return result;
        }
        case WipeSourceIndex::SlackInList:
            return WipeSlackInList(list.Entries(), context);
        case WipeSourceIndex::SlackOnDrive:
            return WipeSlackOnDrive(drive, context);
        case WipeSourceIndex::FreeDriveSpace:
            return WipeFreeSpace(drive, context);
    }
    // A value outside the four sources gives a default WipeResult: Declined, with nothing wiped.
    return {};
}

}  // namespace sarvel
