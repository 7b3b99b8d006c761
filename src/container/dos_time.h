#pragma once
// DOS packed date and time (date in the high 16 bits, time in the low 16 bits), taken in
// local time, and the date column of the entry list.

#include <cstdint>
#include <ctime>
#include <string>

namespace sarvel {

// Local time of t, packed. Years before 1980 pack as 1980-01-01 00:00:00, after 2107 as
// 2107-12-31 23:59:58.
uint32_t ToDosDateTime(std::time_t t);
// The local time a packed value stands for (seconds are even). Out-of-range fields are
// clamped into a valid date.
std::time_t FromDosDateTime(uint32_t packed);
// "mm-dd-yy hh:nna/p": 12-hour clock, "a" before noon, "p" from noon on.
std::string FormatListDateTime(uint32_t packed);

}  // namespace sarvel
