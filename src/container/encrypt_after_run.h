#pragma once
// The steps after an encryption wrote its container: the armour handed to the editor or the
// clipboard, the result message, the split question of an ASCII file, and "Wipe Plaintext".

#include <string>

#include "container/encrypt_engine.h"
#include "crypto/random.h"
#include "platform/interaction.h"
#include "platform/run_end.h"

namespace sarvel {

// result holds the armour lines and the armour data line count of the finished container; a
// text that cannot be delivered ends the run with a write error on displayName.
void RunAfterEncryption(const EncryptRequest& request, const std::string& displayName,
                        EncryptResult& result, Interaction& ui, GeneralRandom& random,
                        RunState& state);

}  // namespace sarvel
