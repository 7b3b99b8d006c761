#include "launcher/mail_setting.h"

#include <filesystem>
#include <system_error>

#include "shell/options_store.h"

namespace sarvel {

std::string ConfiguredMailProgram() {
    // The workbench's own reader: the same file, section, limits and defaults.
    Options options;
    ShellDirectories directories;
    PageSettings pages;
    std::error_code error;
    const std::string here = std::filesystem::current_path(error).string();
    LoadOptions(ProfilePath(), here, options, directories, pages);
    return options.emailProgram;
}

}  // namespace sarvel
