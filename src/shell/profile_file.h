#pragma once
// A small INI reader and writer for the profile file. It keeps the file as a person wrote
// it: other sections, other keys, comments and the order of lines survive a rewrite, and a
// changed key is replaced where it stands. Values are plain text, never quoted or escaped.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sarvel {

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
    // Writes the whole file through a temporary file in the same folder and a rename, creating
    // the folder when needed. Returns false when anything fails; the old file is then intact.
    bool save(const std::string& path) const;

  private:
    struct Line {
        std::string raw;      // the line as it stands in the file
        std::string section;  // the section this line belongs to (lower case)
        std::string key;      // lower-cased key of a Key=value line, else empty
    };
    std::vector<Line> lines_;
};

// Writes data to path atomically: temp file in the same folder, flush, rename.
bool WriteFileAtomically(const std::string& path, std::string_view data);

}  // namespace sarvel
