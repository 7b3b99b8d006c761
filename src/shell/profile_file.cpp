/*
 * Keeps an INI file as a list of lines, each with its raw text plus the lower-cased section and
 * key it belongs to. Parse builds that list, value searches it, setValue replaces a line in place
 * or inserts one, and text joins the raw lines back. Because only raw text is written, comments,
 * blank lines and unknown keys come out unchanged. save passes the text to WriteFileAtomically,
 * which writes a temporary file beside the target and renames it over.
 */
#include "shell/profile_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace sarvel {
namespace {

std::string lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// Only space, tab and CR count as blanks; other whitespace stays part of names and values.
std::string_view trim(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

// write may accept fewer bytes than asked, so the loop keeps writing the rest and retries a call
// interrupted by a signal.
bool writeAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

}  // namespace

ProfileFile ProfileFile::Load(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // An unopenable file yields an empty profile; the caller cannot tell it from an empty file.
    if (!in) return {};
    std::ostringstream text;
    text << in.rdbuf();
    return Parse(text.str());
}

ProfileFile ProfileFile::Parse(std::string_view text) {
    ProfileFile profile;
    std::string section;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view raw = text.substr(0, end);
        // A final line without '\n' is still taken; a trailing '\n' leaves text empty, so no extra
        // blank line is added and text() rebuilds it.
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
        Line line{std::string(raw), {}, {}};
        const std::string_view body = trim(raw);
        if (body.size() >= 2 && body.front() == '[' && body.back() == ']') {
            // A header line gets the section it opens, because section is updated before
            // line.section is set below.
            section = lower(trim(body.substr(1, body.size() - 2)));
        } else if (!body.empty() && body.front() != ';' &&
                   body.find('=') != std::string_view::npos) {
            // Lines starting with ';' or lacking '=' keep an empty key and are never matched by
            // value or setValue.
            line.key = lower(trim(body.substr(0, body.find('='))));
        }
        line.section = section;
        profile.lines_.push_back(std::move(line));
    }
    return profile;
}

std::optional<std::string> ProfileFile::value(std::string_view section,
                                              std::string_view key) const {
    const std::string s = lower(section), k = lower(key);
    for (const Line& line : lines_) {
        // The first matching line wins when a key appears twice in a section.
        if (!line.key.empty() && line.section == s && line.key == k) {
            const std::string_view raw = line.raw;
            // The value is everything after the first '=', so "Path=a=b" reads as "a=b".
            return std::string(trim(raw.substr(raw.find('=') + 1)));
        }
    }
    return std::nullopt;
}

void ProfileFile::setValue(std::string_view section, std::string_view key, std::string_view value) {
    const std::string s = lower(section), k = lower(key);
    // A line break would start a new line of the file: keep only the first line of the value.
    value = value.substr(0, value.find_first_of("\r\n"));
    // The key is written with the caller's letter case, while matching uses the lower-cased copy.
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
        // Blank lines are skipped, so for "[A]\nx=1\n\n[B]" a new key in A lands right after
        // "x=1", keeping the blank line before [B].
        if (!trim(lines_[i].raw).empty()) lastInSection = i;
    }
    if (!sectionSeen) {
        // A blank line separates the new section from non-blank text above it, and the header
        // keeps the caller's spelling.
        if (!lines_.empty() && !trim(lines_.back().raw).empty()) lines_.push_back({"", {}, {}});
        lines_.push_back({"[" + std::string(section) + "]", s, {}});
        lastInSection = lines_.size() - 1;
    }
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(*lastInSection + 1), {raw, s, k});
}

std::string ProfileFile::text() const {
    std::string out;
    for (const Line& line : lines_) {
        out += line.raw;
        // Every line ends in '\n', including the last, and CRs removed by Parse are not restored.
        out += '\n';
    }
    return out;
}

bool ProfileFile::save(const std::string& path) const {
    return WriteFileAtomically(path, text());
}

bool WriteFileAtomically(const std::string& path, std::string_view data) {
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path target(path);
    // Directory creation failure is not checked here; mkstemp then fails and the function returns
    // false.
    if (target.has_parent_path()) fs::create_directories(target.parent_path(), error);
    std::string temp = path + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) return false;
    // Keep the permissions of the file we replace; a new file gets the usual 0644.
    struct stat old {};
    ::fchmod(fd, ::stat(path.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0644);
    bool ok = writeAll(fd, data) && ::fsync(fd) == 0;
    // close runs even after a failed write, so the descriptor is never leaked.
    ok = (::close(fd) == 0) && ok;
    // The rename happens only after data is written and synced, so the target holds either the old
    // or the new full text.
    if (ok) ok = std::rename(temp.c_str(), path.c_str()) == 0;
    if (!ok) ::unlink(temp.c_str());
    return ok;
}

}  // namespace sarvel
