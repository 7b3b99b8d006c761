/*
 * Validates, formats, advances by a year and parses Gregorian dates, with every validity check
 * going through DaysInMonth and its leap-year rule.
 */
#include "keys/key_date.h"

#include <cstdio>
#include <ctime>

namespace sarvel {
namespace {

const char* const kMonthNames[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

bool IsLeapYear(int year) {
    // 2000 is a leap year and 1900 is not.
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int year, int month) {
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // month must already be 1-12; IsValidDate checks that first.
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

}  // namespace

bool IsValidDate(const CivilDate& date) {
    if (date.year < 1 || date.month < 1 || date.month > 12 || date.day < 1) return false;
    return date.day <= DaysInMonth(date.year, date.month);
}

std::string DateText(const CivilDate& date) {
    const char* month = date.month >= 1 && date.month <= 12 ? kMonthNames[date.month - 1] : "???";
    return std::string(month) + "-" + std::to_string(date.day) + "-" + std::to_string(date.year);
}

CivilDate Today() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

CivilDate OneYearLater(const CivilDate& date) {
    CivilDate later{date.year + 1, date.month, date.day};
    // Only 29 February can fail one year on, so it moves to 1 March: 2024-02-29 becomes
    // 2025-03-01.
    if (!IsValidDate(later)) later = {later.year, 3, 1};
    return later;
}

std::optional<CivilDate> ParseIsoDate(const std::string& text) {
    CivilDate date;
    char tail = 0;
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
    // The length and dash positions are checked first so each field sits at a fixed place; exactly
    // three fields must convert.
    if (std::sscanf(text.c_str(), "%4d-%2d-%2d%c", &date.year, &date.month, &date.day, &tail) != 3)
        return std::nullopt;
    if (!IsValidDate(date)) return std::nullopt;
    return date;
}

}  // namespace sarvel
