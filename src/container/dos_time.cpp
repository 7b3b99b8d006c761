/*
 * Converts between std::time_t and the packed DOS date and time in local time, and renders a
 * packed value for the entry list. Both readers go through unpack, so converting back and
 * displaying see the same clamped fields.
 */
#include "container/dos_time.h"

#include <cstdio>

namespace sarvel {

uint32_t ToDosDateTime(std::time_t t) {
    std::tm local{};
    if (localtime_r(&t, &local) == nullptr) return (1u << 5 | 1u) << 16;
    int year = local.tm_year + 1900;
    if (year < 1980) return (1u << 5 | 1u) << 16;  // 1980-01-01 00:00:00
    if (year > 2107) {
        return ((127u << 9 | 12u << 5 | 31u) << 16) | (23u << 11 | 59u << 5 | 29u);
    }
    uint32_t date =
        static_cast<uint32_t>((year - 1980) << 9 | (local.tm_mon + 1) << 5 | local.tm_mday);
    int seconds = local.tm_sec > 59 ? 59 : local.tm_sec;  // a leap second packs as :58
    // Example: 2024-03-15 13:45:30 packs the date as 44<<9 | 3<<5 | 15 = 22639 and the time as
    // 13<<11 | 45<<5 | 15 = 28079.
    uint32_t time = static_cast<uint32_t>(local.tm_hour << 11 | local.tm_min << 5 | seconds / 2);
    return date << 16 | time;
}

namespace {

struct DosFields {
    int year, month, day, hour, minute, second;
};

int clampTo(int value, int low, int high) {
    return value < low ? low : (value > high ? high : value);
}

DosFields unpack(uint32_t packed) {
    uint32_t date = packed >> 16;
    uint32_t time = packed & 0xFFFF;
    DosFields f;
    f.year = 1980 + static_cast<int>(date >> 9);
    f.month = clampTo(static_cast<int>((date >> 5) & 15), 1, 12);
    f.day = clampTo(static_cast<int>(date & 31), 1, 31);
    f.hour = clampTo(static_cast<int>(time >> 11), 0, 23);
    f.minute = clampTo(static_cast<int>((time >> 5) & 63), 0, 59);
    // Field values 30 and 31 would read as 60 and 62 seconds, so they are held to 58.
    f.second = clampTo(static_cast<int>(time & 31) * 2, 0, 58);
    return f;
}

}  // namespace

std::time_t FromDosDateTime(uint32_t packed) {
    DosFields f = unpack(packed);
    std::tm local{};
    local.tm_year = f.year - 1900;
    local.tm_mon = f.month - 1;
    local.tm_mday = f.day;
    local.tm_hour = f.hour;
    local.tm_min = f.minute;
    local.tm_sec = f.second;
    // -1 lets mktime choose daylight saving. mktime also carries a day past the month's end into
    // the next month.
    local.tm_isdst = -1;
    return std::mktime(&local);
}

std::string FormatListDateTime(uint32_t packed) {
    DosFields f = unpack(packed);
    // Hour 0 shows as 12a and hour 13 as 01p, e.g. "03-15-24 01:45p".
    int hour12 = f.hour % 12 == 0 ? 12 : f.hour % 12;
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%02d-%02d-%02d %02d:%02d%c", f.month, f.day, f.year % 100,
                  hour12, f.minute, f.hour < 12 ? 'a' : 'p');
    return buffer;
}

}  // namespace sarvel
