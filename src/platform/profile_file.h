#pragma once
// The profile file, $XDG_CONFIG_HOME/sarvel/sarvel.ini, read and written by the workbench, the
// command line and the mail launcher alike. A small INI reader and writer: it keeps the file
// as a person wrote it (other sections, other keys, comments and the order of lines survive
// a rewrite, and a changed key is replaced where it stands). Values are plain text, never
// quoted or escaped.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sarvel {

// The section every program of ours keeps its settings in.
inline constexpr const char* kOptionsSection = "Sarvel Options";

// $XDG_CONFIG_HOME/sarvel/sarvel.ini when XDG_CONFIG_HOME is an absolute path (a relative one
// is ignored, as the base directory rules say), else $HOME/.config/sarvel/sarvel.ini. Empty
// when neither is usable.
std::string ProfilePath();

class ProfileFile {
  public:
    // Reads the file; a missing or unreadable file gives an empty profile.
    static ProfileFile Load(const std::string& path);
    static ProfileFile Parse(std::string_view text);

    // The value of a key (section and key names compare without letter case), trimmed of
    // surrounding blanks; nothing when the section or key is missing.
    std::optional<std::string> value(std::string_view section, std::string_view key) const;
    // Replaces the key's value, or adds the key (and the section) at the end.
    void setValue(std::string_view section, std::string_view key, std::string_view value);

    std::string text() const;
    // Writes the whole file atomically, creating the folder when needed; a symbolic link at
    // path is followed. Returns false when anything fails; the old file is then intact.
    // separatedLinks, when given, is set when the file replaced had other hard links.
    bool save(const std::string& path, bool* separatedLinks = nullptr) const;

  private:
    struct Line {
        std::string raw;      // the line as it stands in the file
        std::string section;  // the section this line belongs to (lower case)
        std::string key;      // lower-cased key of a Key=value line, else empty
    };
    std::vector<Line> lines_;
};

enum class ProfileUpdate { Saved, Busy, Failed };

// Reads the profile, lets change edit it and writes it back, holding an exclusive lock on the
// file for the whole time so that two programs saving at once lose neither's keys.
ProfileUpdate UpdateProfile(const std::string& path,
                            const std::function<void(ProfileFile&)>& change,
                            bool* separatedLinks = nullptr);

}  // namespace sarvel
