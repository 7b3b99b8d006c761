#pragma once
// The checks of the key-creation dialog, in the order the dialog makes them, and the owner
// text it builds from name and e-mail address.

#include <optional>
#include <string>
#include <string_view>

#include "keys/key_date.h"
#include "platform/secure_memory.h"

namespace sarvel {

constexpr size_t kKeyPasswordMin = 10;
constexpr size_t kKeyPasswordMax = 50;

struct KeyForm {
    CivilDate expiry;
    std::string name;
    std::string email;
    SecureString password;
    SecureString confirmation;
};

// The first failing check's message (shown as an error; the dialog stays open), or nothing.
std::optional<std::string> CheckKeyForm(const KeyForm& form);

// The name, or the name followed by " <", the address and ">"; cut to 64 bytes.
std::string OwnerText(std::string_view name, std::string_view email);

}  // namespace sarvel
