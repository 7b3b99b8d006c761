#pragma once
// The password check run before any entry of a password container is touched: prompt,
// derive, compare with the stored check value.

#include <string_view>

#include "container/container_format.h"
#include "crypto/stream_cipher.h"
#include "platform/interaction.h"

namespace sarvel {

// Keys cipher from password and salt and compares its check value with the header's.
// Returns true when they match; cipher then holds the container's key.
bool PasswordMatches(std::string_view password, const ContainerType& type,
                     const PasswordHeader& header, StreamCipher& cipher);

// Asks for the password (caption = source name, case note from the header), checks it and
// shows "Password is incorrect" on a mismatch. Cancel fails quietly.
bool RunPasswordCheck(Interaction& ui, std::string_view sourceName, const ContainerType& type,
                      const PasswordHeader& header, StreamCipher& cipher);

}  // namespace sarvel
