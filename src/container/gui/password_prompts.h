#pragma once
// The error text of the encryption password dialog's rules, for callers that only need the
// message (the dialog itself is TPW1Form).

#include <string_view>

namespace sarvel {

// The error text for a new password, or empty when it is accepted. Checked in this order:
// mismatch, fewer than 8 characters (when that minimum is on), empty.
std::string_view NewPasswordError(std::string_view password, std::string_view confirmation,
                                  bool eightCharacterMinimum);

}  // namespace sarvel
