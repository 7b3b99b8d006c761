/*
 * Reads, edits and writes an INI profile while keeping every line as written. Parse turns the text
 * into a list of Line records; each holds its raw text, the lower-cased section it falls under
 * and, for a Key=value line, its lower-cased key. value and setValue search that list, and text
 * joins the raw lines back together. UpdateProfile resolves links and takes an exclusive file
 * lock, then loads, lets the caller edit and saves, so the read and the write happen under one
 * lock.
 */
#include "platform/profile_file.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>

#include "platform/atomic_file.h"
#include "platform/file_lock.h"
#include "platform/file_paths.h"
#include "platform/input_file.h"

namespace sarvel {
namespace {

constexpr size_t kMaxProfileBytes = 1 << 20;

std::string lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// Strips spaces, tabs and carriage returns from both ends. A line made only of those becomes
// empty, which is how setValue tells a blank line.
std::string_view trim(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

}  // namespace

std::string ProfilePath() {
    std::string base;
    // Only an absolute directory counts, so an unset, empty or relative value falls through to
    // HOME.
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config == '/') {
        base = config;
    } else if (const char* home = std::getenv("HOME"); home && *home == '/') {
        base = std::string(home) + "/.config";
    } else {
        // The path is empty when neither variable is absolute, so callers must check for that.
        return {};
    }
    return base + "/sarvel/sarvel.ini";
}

ProfileFile ProfileFile::Load(const std::string& path) {
    // A profile is a few hundred bytes; anything past a megabyte is not ours to read.
    const std::optional<std::string> text = ReadSmallFile(path, kMaxProfileBytes);
    return text ? Parse(*text) : ProfileFile{};
}

ProfileFile ProfileFile::Parse(std::string_view text) {
    ProfileFile profile;
    std::string section;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view raw = text.substr(0, end);
        // The last line may lack a '\n'; npos then empties text and ends the loop. A trailing '\n'
        // leaves text empty as well, so it adds no extra empty line.
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        // The '\r' of a CRLF file is dropped and text() writes '\n' alone, so a rewrite turns CRLF
        // endings into LF.
        if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
        Line line{std::string(raw), {}, {}};
        const std::string_view body = trim(raw);
        // A header such as "[ Sarvel Options ]" sets section to "sarvel options". The header line
        // itself is stored under the new section with an empty key.
        if (body.size() >= 2 && body.front() == '[' && body.back() == ']') {
            section = lower(trim(body.substr(1, body.size() - 2)));
        } else if (!body.empty() && body.front() != ';' &&
                   body.find('=') != std::string_view::npos) {
            // The key is the text before the first '='. "Name = a=b" gives the key "name", and
            // value later returns "a=b".
            line.key = lower(trim(body.substr(0, body.find('='))));
        }
        // Lines before any header get an empty section.
        line.section = section;
        profile.lines_.push_back(std::move(line));
    }
    return profile;
}

std::optional<std::string> ProfileFile::value(std::string_view section,
                                              std::string_view key) const {
    const std::string s = lower(section), k = lower(key);
    for (const Line& line : lines_) {
        // When a key repeats in a section, the first line wins here and in setValue.
        if (!line.key.empty() && line.section == s && line.key == k) {
            const std::string_view raw = line.raw;
            // Lines that have a key always contain '='. "  Name =  Ann " yields "Ann".
            return std::string(trim(raw.substr(raw.find('=') + 1)));
        }
    }
    return std::nullopt;
}

void ProfileFile::setValue(std::string_view section, std::string_view key, std::string_view value) {
    const std::string s = lower(section), k = lower(key);
    // A line break would start a new line of the file: keep only the first line of the value.
    value = value.substr(0, value.find_first_of("\r\n"));
    // The written line keeps the caller's spelling of the key, while matching uses the lower-cased
    // form.
    const std::string raw = std::string(key) + "=" + std::string(value);
    // Replace the key where it stands, or remember the last line of its section.
    std::optional<size_t> lastInSection;
    bool sectionSeen = false;
    for (size_t i = 0; i < lines_.size(); ++i) {
        if (lines_[i].section != s) continue;
        sectionSeen = true;
        if (lines_[i].key == k) {
            lines_[i].raw = raw;
            return;
        }
        // Blank lines are not counted, so a new key goes after the section's last non-blank line,
        // ahead of the blank line before the next header.
        if (!trim(lines_[i].raw).empty()) lastInSection = i;
    }
    if (!sectionSeen) {
        // Puts one blank line between earlier content and the new header, unless the file already
        // ends with one.
        if (!lines_.empty() && !trim(lines_.back().raw).empty()) lines_.push_back({"", {}, {}});
        lines_.push_back({"[" + std::string(section) + "]", s, {}});
        lastInSection = lines_.size() - 1;
    }
    // Example: the header is at 3, keys at 4 and 5, and 6 is blank. lastInSection is then 5, and
    // the new line is inserted at 6.
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(*lastInSection + 1), {raw, s, k});
}

std::string ProfileFile::text() const {
    std::string out;
    for (const Line& line : lines_) {
        out += line.raw;
        out += '\n';
    }
    return out;
}

bool ProfileFile::save(const std::string& path, bool* separatedLinks) const {
    return WriteFileAtomically(path, text(), true, separatedLinks);
}

ProfileUpdate UpdateProfile(const std::string& path,
                            const std::function<void(ProfileFile&)>& change, bool* separatedLinks) {
    std::error_code ignored;
    // Links are resolved first, so the folder creation, the lock and the write all apply to the
    // real file.
    const std::string real = FollowLinks(path);
    if (real.empty()) return ProfileUpdate::Failed;
    // A failure here is ignored; the lock or the save then fails and reports it.
    std::filesystem::create_directories(DirectoryOf(real), ignored);
    FileLock lock;
    const LockResult locked = lock.lock(real, true);
    // Busy is kept apart from Failed, so a caller can tell that another program holds the profile.
    if (locked == LockResult::Busy) return ProfileUpdate::Busy;
    if (locked != LockResult::Locked) return ProfileUpdate::Failed;
    // The profile is loaded only after locking, so the edit starts from what the last writer
    // saved. A missing file loads as empty and is created by the save; the lock is released only
    // when the function returns.
    ProfileFile profile = ProfileFile::Load(real);
    change(profile);
    return profile.save(real, separatedLinks) ? ProfileUpdate::Saved : ProfileUpdate::Failed;
}

}  // namespace sarvel
