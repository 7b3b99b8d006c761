#pragma once
// Calendar dates as keys carry them: expiry dates, the "Mon-d-yyyy" form used in messages and
// in key armour, and today's local date.

#include <compare>
#include <optional>
#include <string>

namespace sarvel {

struct CivilDate {
    int year = 0;
    int month = 0;  // 1-12
    int day = 0;    // 1-31
    auto operator<=>(const CivilDate&) const = default;
};

// True for a real Gregorian calendar date with year 1 or later.
bool IsValidDate(const CivilDate& date);

// "Jan-5-2027": English month abbreviation, day and year without leading zeros.
std::string DateText(const CivilDate& date);

// The local calendar date of today.
CivilDate Today();

// The same day one year later; 29 February becomes 1 March.
CivilDate OneYearLater(const CivilDate& date);

// Parses "YYYY-MM-DD" (the command line's form); nothing when it is not a valid date.
std::optional<CivilDate> ParseIsoDate(const std::string& text);

}  // namespace sarvel
