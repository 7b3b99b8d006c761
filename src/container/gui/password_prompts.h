#pragma once
// Plain password prompts for the Interaction port: a new password (entered twice, with the
// case and length options) and the password of a container.

#include <optional>
#include <string_view>

#include "platform/interaction.h"

class QWidget;

namespace sarvel {

// The error text for a new password, or empty when it is accepted. Checked in this order:
// mismatch, fewer than 8 characters (when that minimum is on), empty.
std::string_view NewPasswordError(std::string_view password, std::string_view confirmation,
                                  bool eightCharacterMinimum);

std::optional<NewPassword> PromptNewPassword(QWidget* parent, Interaction& ui);
std::optional<SecureString> PromptPassword(QWidget* parent, std::string_view caption,
                                           bool caseSensitive);

}  // namespace sarvel
