#pragma once
// The rules of the encryption password dialog, shared by the workbench's dialog and the
// command line.

#include <string>
#include <string_view>

#include "platform/interaction.h"

namespace sarvel {

inline constexpr size_t kMaxPasswordLength = 50;

struct NewPasswordInput {
    std::string_view password;
    std::string_view confirmation;
    bool caseSensitive = true;
    bool eightCharacterMinimum = true;
};

struct NewPasswordCheck {
    // Empty when the password is accepted; otherwise the error-box text, one of
    // "Password mismatch, try again.", "Password is less than 8 characters.",
    // "No password entered." (tested in that order).
    std::string error;
    // The accepted password: the first 50 characters, upper-cased ('a'..'z') when not case
    // sensitive.
    NewPassword accepted;
};

NewPasswordCheck CheckNewPassword(const NewPasswordInput& input);

// 'a'..'z' to 'A'..'Z'; every other byte unchanged.
void UpperCasePassword(std::string& text);

}  // namespace sarvel
