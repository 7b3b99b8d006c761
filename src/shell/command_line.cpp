/*
 * Turns start-up arguments into paths and a minimised flag, and decides which page receives the
 * paths. Paths are made absolute against the start directory by joining and lexical normalisation
 * only, without touching the file system. The upper-cased extension of a single path chooses
 * between the Decrypt and Encrypt pages.
 */
#include "shell/command_line.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace sarvel {
namespace {

// The absolute form of a path, the way the file system names it.
std::string longPathName(const std::string& path, const std::string& startDirectory) {
    namespace fs = std::filesystem;
    fs::path p(path);
    // "../a" from /home/u becomes /home/u/../a and normalises to /home/a; symbolic links are not
    // resolved.
    if (p.is_relative()) p = fs::path(startDirectory) / p;
    return p.lexically_normal().string();
}

}  // namespace

StartArguments ParseStartArguments(const std::vector<std::string>& arguments) {
    StartArguments result;
    for (const std::string& argument : arguments) {
        if (argument == "-minimized" || argument == "--minimized") {
            result.minimized = true;
        } else {
            result.paths.push_back(argument);
        }
    }
    return result;
}

std::string UpperExtension(const std::string& path) {
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    // A dot before the last slash belongs to a folder name: "x.d/file" gives an empty extension,
    // while "x.d/file.qex" gives ".QEX".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    std::string extension = path.substr(dot);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return extension;
}

std::vector<std::string> AbsolutePaths(const std::vector<std::string>& paths,
                                       const std::string& startDirectory) {
    std::vector<std::string> absolute;
    for (const std::string& path : paths) absolute.push_back(longPathName(path, startDirectory));
    return absolute;
}

HandOver PlanHandOver(const std::vector<std::string>& paths, const std::string& startDirectory) {
    HandOver plan;
    // No paths leave the page at None.
    if (paths.empty()) return plan;
    // With several paths plan.path stays empty, so its extension is empty and they all go to the
    // Encrypt page.
    if (paths.size() == 1) plan.path = longPathName(paths[0], startDirectory);

    const std::string extension = UpperExtension(plan.path);
    if (extension == ".QEX" || extension == ".P01") {
        plan.page = HandOver::Page::Decrypt;
        return plan;
    }
    plan.page = HandOver::Page::Encrypt;
    if (!plan.path.empty()) {
        plan.files.push_back(plan.path);
    } else {
        for (const std::string& file : paths)
            plan.files.push_back(longPathName(file, startDirectory));
    }
    return plan;
}

}  // namespace sarvel
