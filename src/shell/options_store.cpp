/*
 * Loads the shell's options, directories and page settings from the options section of an INI
 * profile, and writes them back. Loading goes through Reader, which cuts each raw value to a fixed
 * length and turns it into a string, a case-insensitive "true" flag or a range-checked integer,
 * falling back to a default otherwise. Saving builds one edit lambda that sets every key on a
 * ProfileFile and hands it to UpdateProfile. Keys written on save match the keys read on load, so
 * values round-trip.
 */
#include "shell/options_store.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <filesystem>
#include <optional>

namespace sarvel {
namespace {

// Boolean and number keys are read with room for 5 characters, as they always were.
constexpr size_t kShortValue = 5;
// Strings hold paths and key labels; longer text than a path can be is cut there.
constexpr size_t kLongValue = 4096;

// Typed reads of the options section; holds only a reference, so the ProfileFile must outlive it.
class Reader {
  public:
    explicit Reader(const ProfileFile& profile) : profile_(profile) {}

    // A missing key reads as the empty string; longer values are cut to room characters, so
    // "falsey" read with room 5 becomes "false".
    std::string text(const char* key, size_t room) const {
        std::string value = profile_.value(kOptionsSection, key).value_or("");
        if (value.size() > room) value.resize(room);
        return value;
    }
    // Only a case-insensitive "true" gives true; "1", "yes", "True " with a trailing letter cut
    // off, or a missing key all give false.
    bool boolean(const char* key) const {
        std::string value = text(key, kShortValue);
        std::transform(value.begin(), value.end(), value.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        return value == "true";
    }
    // A decimal number within [low, high]; anything else gives the default.
    int number(const char* key, int fallback, int low, int high) const {
        // The value is cut to five characters first, so the largest accepted number here has five
        // digits, as 86400 for ClipboardClear.
        const std::string value = text(key, kShortValue);
        int result = 0;
        const char* first = value.data();
        const char* last = first + value.size();
        // from_chars takes no leading blanks or '+'; "12x" stops early so end differs from last,
        // "abc" sets an error, and both give the fallback.
        const auto [end, error] = std::from_chars(first, last, result);
        if (value.empty() || error != std::errc() || end != last) return fallback;
        // Out-of-range values also fall back: "-1" for HotKeyIndex (0 to 38) gives 0, and "0" for
        // WipePasses (1 to 10) gives 1.
        return result < low || result > high ? fallback : result;
    }
    std::string string(const char* key) const { return text(key, kLongValue); }

  private:
    const ProfileFile& profile_;
};

// The error_code overload keeps a missing or unreadable path from throwing and simply answers
// false; an empty path is rejected before asking.
bool isDirectory(const std::string& path) {
    std::error_code error;
    return !path.empty() && std::filesystem::is_directory(path, error);
}

const char* boolText(bool value) {
    return value ? "true" : "false";
}

}  // namespace

void LoadOptions(const std::string& profilePath, const std::string& startDirectory,
                 Options& options, ShellDirectories& dirs, PageSettings& pages) {
    const ProfileFile profile = ProfileFile::Load(profilePath);
    // profile and read are both locals here, so the Reader's reference stays valid for every read
    // below.
    const Reader read(profile);

    options.dirStart = read.boolean("DirStart");
    // The last-used directory is where we started, unless the user asked to start in the one
    // used last time and it is still there.
    dirs.lastDir = startDirectory;
    const std::string lastDir = read.string("LastDir");
    if (options.dirStart && isDirectory(lastDir)) dirs.lastDir = lastDir;
    dirs.keyDir = read.string("KeyDir");
    // Runs after lastDir is settled, so an empty KeyDir follows whichever directory won above.
    if (dirs.keyDir.empty()) dirs.keyDir = dirs.lastDir;

    options.saveOptions = read.boolean("SaveOptions");
    options.ctrlHotKey = read.boolean("CtrlHotKey");
    options.altHotKey = read.boolean("AltHotKey");
    options.shiftHotKey = read.boolean("ShiftHotKey");
    options.hotKeyIndex = read.number("HotKeyIndex", 0, 0, 38);
    options.hotKeySource = read.number("HotKeySource", 0, 0, 1);
    options.hotKeyAction = read.number("HotKeyAction", 0, 0, 3);
    options.defaultKeyRing = read.string("DefaultKeyRing");
    options.defaultKeyId = read.string("DefaultKeyID");
    options.emailProgram = read.string("EMailProgram");
    // ClipboardClear defaults to 30 when missing or invalid; 0 is accepted as a distinct value.
    options.clipboardClearSeconds = read.number("ClipboardClear", 30, 0, 86400);

    pages.encryptSource = read.number("EncryptSource", 0, 0, 2);
    pages.encryptTarget = read.number("EncryptTarget", 0, 0, 4);
    pages.decryptSource = read.number("DecryptSource", 0, 0, 2);
    pages.decryptTarget = read.number("DecryptTarget", 0, 0, 2);
    pages.wipeSource = read.number("WipeSource", 0, 0, 3);
    pages.signature = read.number("Signature", 0, 0, 2);
    pages.wipePasses = read.number("WipePasses", 1, 1, 10);

    options.encryptWith = read.number("EncryptWith", 0, 0, 1);
    options.algorithm = read.number("Algorithm", 0, 0, 3);
    options.signPlaintext = read.boolean("SignPlaintext");
    options.compress = read.boolean("Compress");
    options.headers = read.boolean("Headers");
    options.wipePlaintext = read.boolean("WipePlaintext");
}

bool SaveOptions(const std::string& profilePath, const Options& options,
                 const ShellDirectories& dirs, const PageSettings& pages, bool* separatedLinks) {
    // Edits are applied to whatever profile UpdateProfile passes in, so keys not named here keep
    // their values in that file.
    const auto change = [&](ProfileFile& profile) {
        const auto put = [&profile](const char* key, const std::string& value) {
            profile.setValue(kOptionsSection, key, value);
        };
        const auto putBool = [&put](const char* key, bool value) { put(key, boolText(value)); };
        const auto putInt = [&put](const char* key, int value) { put(key, std::to_string(value)); };

        // With saving off, these page and encryption keys are left as the file already holds them
        // rather than cleared.
        if (options.saveOptions) {
            putInt("EncryptSource", pages.encryptSource);
            putInt("EncryptTarget", pages.encryptTarget);
            putInt("DecryptSource", pages.decryptSource);
            putInt("DecryptTarget", pages.decryptTarget);
            putInt("WipeSource", pages.wipeSource);
            putInt("Signature", pages.signature);
            putInt("WipePasses", pages.wipePasses);
            putInt("EncryptWith", options.encryptWith);
            putInt("Algorithm", options.algorithm);
            putBool("SignPlaintext", options.signPlaintext);
            putBool("Compress", options.compress);
            putBool("Headers", options.headers);
            putBool("WipePlaintext", options.wipePlaintext);
        }
        putBool("SaveOptions", options.saveOptions);

        putBool("DirStart", options.dirStart);
        // LastDir is blanked when DirStart is off, so a later load with DirStart on starts from
        // the start directory instead of a stale one.
        put("LastDir", options.dirStart ? dirs.lastDir : std::string());
        put("KeyDir", dirs.keyDir);
        putBool("CtrlHotKey", options.ctrlHotKey);
        putBool("AltHotKey", options.altHotKey);
        putBool("ShiftHotKey", options.shiftHotKey);
        putInt("HotKeyIndex", options.hotKeyIndex);
        putInt("HotKeySource", options.hotKeySource);
        putInt("HotKeyAction", options.hotKeyAction);
        put("DefaultKeyRing", options.defaultKeyRing);
        put("DefaultKeyID", options.defaultKeyId);
        put("EMailProgram", options.emailProgram);
        putInt("ClipboardClear", options.clipboardClearSeconds);
    };
    // Only the ProfileUpdate::Saved outcome counts as success; every other outcome returns false.
    return UpdateProfile(profilePath, change, separatedLinks) == ProfileUpdate::Saved;
}

}  // namespace sarvel
