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
    // The path when there is exactly one; empty when there are several.
    std::string path;
    // For the Encrypt page: the path when there is one, else every argument.
    std::vector<std::string> files;
};

// Decides the hand-over. Each argument is one path (the system hands them over split
// already); relative paths are made absolute against startDirectory. One QEX file or first
// split piece opens on the Decrypt page; anything else goes to the Encrypt page's list.
HandOver PlanHandOver(const std::vector<std::string>& paths, const std::string& startDirectory);

// The paths made absolute against startDirectory, for handing them to a running workbench
// that started somewhere else.
std::vector<std::string> AbsolutePaths(const std::vector<std::string>& paths,
                                       const std::string& startDirectory);

// The upper-cased extension of a path's file name, with its dot; empty when there is none.
std::string UpperExtension(const std::string& path);

}  // namespace sarvel
