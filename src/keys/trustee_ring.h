#pragma once
// The trustee ring "trustee.ppk" beside the program: its first 10 keys are the trustees, in
// file order; trustee j (1-10) holds share j.

#include <optional>
#include <string>
#include <vector>

#include "keys/key_record.h"
#include "platform/interaction.h"

namespace sarvel {

constexpr char kTrusteeRingFile[] = "trustee.ppk";

// Reads the trustees from the ring in the given folder and checks the threshold against
// their number, with the ring's messages on failure.
std::optional<std::vector<KeyRecord>> LoadTrusteeRing(const std::string& directory, int threshold,
                                                      Interaction& ui);

}  // namespace sarvel
