/*
 * Checks a new password against its confirmation and returns a fixed message for the first rule
 * broken.
 */
#include "container/gui/password_prompts.h"

namespace sarvel {

std::string_view NewPasswordError(std::string_view password, std::string_view confirmation,
                                  bool eightCharacterMinimum) {
    if (password != confirmation) return "Password mismatch, try again.";
    if (eightCharacterMinimum && password.size() < 8) return "Password is less than 8 characters.";
    // With the minimum on, an empty password already failed the length check, so this message
    // appears only with the minimum off.
    if (password.empty()) return "No password entered.";
    return {};
}

}  // namespace sarvel
