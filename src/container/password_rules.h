#pragma once
// How a typed password becomes the bytes the keys are derived from, and the rules of the
// encryption password dialog, shared by the workbench's dialogs, the command line and the
// extractor stubs.

#include <optional>
#include <string>
#include <string_view>

#include "platform/interaction.h"

namespace sarvel {

inline constexpr size_t kMaxPasswordLength = 50;

// The keys are derived from one byte per character in the Windows-1252 code page. A password
// typed on a terminal, read from a file or taken from a Qt edit is UTF-8: this converts it,
// once, where it enters. Input that is not valid UTF-8 is taken as bytes unchanged. A
// character with no Windows-1252 form is refused: nothing is returned and error names it.
// A password longer than 50 characters is cut to 50 (the length of the password edits), or
// refused when refuseLong is set.
std::optional<SecureString> PasswordFromTyped(std::string_view typed, std::string& error,
                                              bool refuseLong = false);

struct NewPasswordInput {
    std::string_view password;  // already converted by PasswordFromTyped
    std::string_view confirmation;
    bool caseSensitive = true;
    bool eightCharacterMinimum = true;
};

struct NewPasswordCheck {
    // Empty when the password is accepted; otherwise the error-box text, one of
    // "Password mismatch, try again.", "Password is less than 8 characters.",
    // "No password entered." (tested in that order).
    std::string error;
    // The accepted password as given, with the case rule; the key derivation applies it.
    NewPassword accepted;
};

NewPasswordCheck CheckNewPassword(const NewPasswordInput& input);

}  // namespace sarvel
