/*
 * Holds the Keys page's state in one object: setRing records a path, list reads that ring and
 * fills in the records, the index of the first record whose label equals the default label and the
 * number of records expired on the given day, and close empties all of it. The text, line and
 * button methods only read that state, so they show nothing of a ring until list has succeeded.
 */
#include "keys/keys_page_model.h"

#include "keys/key_ring.h"

namespace sarvel {

std::string KeysPageModel::ringName() const {
    return RingFileName(ringPath_);
}

void KeysPageModel::setRing(const std::string& path) {
    close();
    ringPath_ = path;
}

void KeysPageModel::close() {
    ringPath_.clear();
    records_.clear();
    defaultIndex_.reset();
    expired_ = 0;
}

bool KeysPageModel::list(const std::string& defaultLabel, const CivilDate& today, Interaction& ui) {
    KeyRing ring = ReadKeyRing(ringPath_);
    records_.clear();
    defaultIndex_.reset();
    expired_ = 0;
    if (ring.status != RingStatus::Ok) {
        ui.message(Box::Error, RingErrorText(ring.status, ringPath_));
        // close also forgets the path, so isOpen turns false and every button reports disabled.
        close();
        return false;
    }
    records_ = std::move(ring.records);
    for (size_t i = 0; i < records_.size(); ++i) {
        // The !defaultIndex_ test keeps the first match, so of two records labelled alike the
        // earlier index wins; an empty defaultLabel matches nothing.
        if (!defaultLabel.empty() && KeyLabel(records_[i]) == defaultLabel && !defaultIndex_) {
            defaultIndex_ = i;
        }
        if (IsExpired(records_[i], today)) ++expired_;
    }
    return true;
}

std::string KeysPageModel::labelText() const {
    if (!isOpen()) return "No key ring selected";
    return CountLine(records_.size(), ringName());
}

std::vector<std::string> KeysPageModel::lines() const {
    std::vector<std::string> lines;
    lines.reserve(records_.size());
    for (const KeyRecord& record : records_) lines.push_back(ListLine(record));
    return lines;
}

KeysPageButtons KeysPageModel::buttons(size_t selected) const {
    KeysPageButtons buttons;
    buttons.create = isOpen();
    buttons.exportDelete = isOpen() && selected >= 1;
    buttons.signVerify = isOpen() && selected == 1;
    return buttons;
}

void KeysPageModel::warnExpired(Interaction& ui) const {
    if (expired_ == 0) return;
    ui.message(Box::Warning, ringName() + " contains " + std::to_string(expired_) + " expired key" +
                                 (expired_ == 1 ? "." : "s."));
}

std::string DeleteQuestion(size_t selected) {
    return std::to_string(selected) + " key" + (selected == 1 ? "" : "s") +
           " selected.  Delete from key ring?";
}

}  // namespace sarvel
