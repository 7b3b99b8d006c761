/*
 * Reads EMailProgram from the profile's options section; empty without a profile path or value.
 */
#include "launcher/mail_setting.h"

#include "platform/profile_file.h"

namespace sarvel {

std::string ConfiguredMailProgram() {
    const std::string path = ProfilePath();
    if (path.empty()) return {};
    return ProfileFile::Load(path).value(kOptionsSection, "EMailProgram").value_or("");
}

}  // namespace sarvel
