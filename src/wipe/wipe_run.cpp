/*
 * Small helpers that the wipe runs share for their confirmation texts, counts, progress figures
 * and refusal messages.
 */
#include "wipe/wipe_run.h"

#include <algorithm>
#include <cmath>

namespace sarvel {

std::string WithOverwriteLimits(const std::string& question) {
    return question + "\r\r" + kOverwriteLimits;
}

int ClampPasses(int passes) {
    return std::clamp(passes, 1, 10);
}

const char* PluralS(uint64_t count) {
    return count == 1 ? "" : "s";
}

std::string WithThousands(uint64_t value) {
    std::string digits = std::to_string(value);
    std::string out;
    // The first group is the remainder of the digit count, or 3 when the count divides by 3:
    // 1234567 has 7 digits, so "1", then ",234" and ",567".
    const size_t lead = digits.size() % 3 == 0 ? 3 : digits.size() % 3;
    out.append(digits, 0, lead);
    for (size_t i = lead; i < digits.size(); i += 3) {
        out.push_back(',');
        out.append(digits, i, 3);
    }
    return out;
}

int Percent(double done, double total) {
    // Written as !(total > 0) so that NaN, zero and negative totals all give 0; 1 done of 3 is
    // 33.3, rounded to 33.
    if (!(total > 0)) return 0;
    return static_cast<int>(std::clamp(std::lround(done / total * 100.0), 0L, 100L));
}

std::string BaseName(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    // A path ending in '/' gives an empty name.
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string RefusalMessage(WipeOpenResult result, const std::string& path) {
    switch (result) {
        case WipeOpenResult::SymbolicLink:
            return "Cannot wipe " + path + "\r" +
                   "It is a symbolic link; links are never followed.";
        case WipeOpenResult::NotRegular:
            return "Cannot wipe " + path + "\r" + "It is not a regular file.";
        default:
            return {};
    }
}

}  // namespace sarvel
