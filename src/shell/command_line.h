#pragma once
// What the workbench does with the paths it was started with: a QEX file or its first
// split piece opens on the Decrypt page, anything else joins the Encrypt page's list.

#include <string>
#include <vector>

namespace sarvel {

struct StartArguments {
    std::vector<std::string> paths;  // every argument that is not an option of ours
    bool minimized = false;          // "-minimized" or "--minimized"
};

// Splits the program's arguments (without the program name) into paths and our options.
StartArguments ParseStartArguments(const std::vector<std::string>& arguments);

struct HandOver {
    enum class Page { None, Encrypt, Decrypt };
    Page page = Page::None;
    // The one path the arguments make up; empty when they are several full paths.
    std::string path;
    // For the Encrypt page: the path when there is one, else every argument.
    std::vector<std::string> files;
};

// Decides the hand-over. Several arguments are one path that the desktop split at its
// blanks, joined again with single spaces, unless the second one is a full path of its own
// (a drive letter and a colon, or a leading "/"). Relative paths are made absolute against
// startDirectory.
HandOver PlanHandOver(const std::vector<std::string>& paths, const std::string& startDirectory);

// The upper-cased extension of a path's file name, with its dot; empty when there is none.
std::string UpperExtension(const std::string& path);

}  // namespace sarvel
