#pragma once
// What every wipe run shares: who it talks to, where its random patterns come from, its
// settings, and what it reports back to the caller.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "crypto/random.h"
#include "platform/interaction.h"
#include "platform/run_end.h"
#include "platform/wipe_io.h"

namespace sarvel {

// Largest filler file of a free-space wipe.
constexpr uint64_t kFillerFileCap = uint64_t{1} << 30;

struct WipeSettings {
    int passes = 1;                // 1 to 10; values outside are brought into that range
    int settleMilliseconds = 250;  // pause after each wiped file, for the window to repaint
    uint64_t fillerCap = kFillerFileCap;
    // Called after every pass over a file (or filler file) has been written and flushed,
    // before the file is cut back; path is the file's full path, pass counts from 1.
    std::function<void(const std::string& path, int pass)> afterPass;
};

// The things a wipe run borrows from whoever starts it.
struct WipeContext {
    Interaction& ui;
    GeneralRandom& random;
    WipeSettings settings;
};

enum class WipeStatus {
    Declined,   // the confirmation was not answered with OK
    Refused,    // duplicate names, a network drive: nothing was touched
    Completed,  // ran to its end
    Stopped,    // a file could not be opened for wiping; the run ended there
    Cancelled,  // Cancel pressed or a write failed
    Failed,     // a free-space filler file could not be created
};

struct WipeResult {
    WipeStatus status = WipeStatus::Declined;
    size_t wiped = 0;          // files wiped (file wipe: entries from the front of the list)
    size_t skipped = 0;        // slack wipe: files that could not be opened
    int64_t bytesWiped = 0;    // file wipe: sizes of the wiped files, to take off the list total
    int64_t slackWiped = 0;    // file wipe: their slack, to take off the list's slack total
    uint64_t bytesFilled = 0;  // free-space wipe: bytes written per pass
    // A write that failed and ended the run: the file and the system's reason (Done otherwise).
    RunStatus failure{RunEnd::Done, {}, {}};
};

// What overwriting cannot reach on today's storage; every wipe confirmation ends with it.
inline constexpr const char* kOverwriteLimits =
    "Note: overwriting cannot reach older copies that a journaling or copy-on-write file "
    "system, a snapshot or a backup keeps, nor flash blocks that an SSD has remapped (wear "
    "levelling) or released (TRIM). Only encryption from the start protects those.";

// A wipe confirmation: the question, an empty line, and the note above.
std::string WithOverwriteLimits(const std::string& question);

// The pass count brought into 1..10.
int ClampPasses(int passes);

// "s" unless count is 1.
const char* PluralS(uint64_t count);

// 1234567 -> "1,234,567".
std::string WithThousands(uint64_t value);

// Percentage of done in total, rounded and kept in 0..100 (0 when total is not positive).
int Percent(double done, double total);

// The part of a path after its last '/'.
std::string BaseName(const std::string& path);

// The message for a file that was not opened because it is no regular file, or empty
// when the open failed for an ordinary reason.
std::string RefusalMessage(WipeOpenResult result, const std::string& path);

}  // namespace sarvel
