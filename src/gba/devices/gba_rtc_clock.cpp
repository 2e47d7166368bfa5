// The clock's time source, its proleptic Gregorian calendar and the BCD registers built on it.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>

#include "gba/devices/gba_rtc.h"

namespace gba {

namespace {

constexpr std::int64_t kSecondsPerDay = 86400;
constexpr std::int64_t kSecondsPerHour = 3600;
constexpr std::int64_t kSecondsPerMinute = 60;
constexpr std::int64_t kDaysPer400Years = 146097;
constexpr std::int64_t kDaysFromYear0ToEpoch = 719468;  // 0000-03-01 to 1970-01-01
constexpr std::int64_t kEpochWeekday = 4;               // 1970-01-01 was a Thursday
constexpr std::int64_t kDaysPerWeek = 7;
constexpr std::int32_t kRegisterYearBase = 2000;
constexpr std::int32_t kYearsPerCentury = 100;
constexpr std::int32_t kTmYearBase = 1900;

constexpr std::uint8_t kHourPm = 0x80;
constexpr std::uint8_t kHourTensMask = 0x3;  // the PM flag sits above the tens digit
constexpr std::uint8_t kMidnightIn12Hour = 0x12;
constexpr std::uint8_t kHoursPerHalfDay = 12;
constexpr std::uint8_t kMaxHour = 23;
constexpr std::uint8_t kMaxMonth = 12;
constexpr std::uint8_t kMaxDay = 31;
constexpr std::uint8_t kMaxMinuteSecond = 59;
constexpr std::uint8_t kWeekdayMask = 0x7;

// Rounds toward negative infinity, where C++ division rounds toward zero. Times before 1970 need
// this: second -1 must be 23:59:59 of day -1, not a negative time in day 0.
std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

// Needs 0..99 to give two decimal digits: 59 becomes 0x59, but 100 would become 0xA0.
std::uint8_t to_bcd(std::uint32_t value) {
  return static_cast<std::uint8_t>((value / 10) << 4 | (value % 10));
}

// Both nibbles taken as they are, so 0x9F reads as 105.
std::uint32_t from_bcd(std::uint8_t byte) { return (byte >> 4) * 10u + (byte & 0xFu); }

// Ignores civil.weekday. For 2000-03-01 the era is 5 and day_of_era is 0, so days is 5 * 146097 -
// 719468 = 11017.
std::int64_t linear_from_civil(const GbaRtc::Civil& civil) {
  const std::int64_t month = std::clamp<std::int64_t>(civil.month, 1, kMaxMonth);
  // January and February count as the end of the year that began the March before.
  const std::int64_t year = std::int64_t{civil.year} - (month <= 2 ? 1 : 0);
  const std::int64_t era = floor_div(year, 400);
  const std::int64_t year_of_era = year - era * 400;
  const std::int64_t shifted_month = month > 2 ? month - 3 : month + 9;
  // The 153/5 term gives the days before each month, counted from March: 0 for March, 31 for
  // April, 61 for May.
  const std::int64_t day_of_year = (153 * shifted_month + 2) / 5 + std::int64_t{civil.day} - 1;
  const std::int64_t day_of_era =
      year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  const std::int64_t days = era * kDaysPer400Years + day_of_era - kDaysFromYear0ToEpoch;
  return days * kSecondsPerDay + civil.hour * kSecondsPerHour + civil.minute * kSecondsPerMinute +
         civil.second;
}

}  // namespace

// The steady clock has an arbitrary origin, so only the difference of two results has a meaning.
std::int64_t GbaRtc::host_monotonic_seconds() {
  const auto since = std::chrono::steady_clock::now().time_since_epoch();
  return std::chrono::duration_cast<std::chrono::seconds>(since).count();
}

// Converts the local calendar fields as if they had no zone, so the result is wall-clock time and
// differs from time_t by the local UTC offset.
std::int64_t GbaRtc::host_local_seconds() {
  const std::time_t t = std::time(nullptr);
  std::tm local{};
  localtime_r(&t, &local);
  Civil civil;
  civil.year = local.tm_year + kTmYearBase;
  civil.month = static_cast<std::uint8_t>(local.tm_mon + 1);
  civil.day = static_cast<std::uint8_t>(local.tm_mday);
  civil.hour = static_cast<std::uint8_t>(local.tm_hour);
  civil.minute = static_cast<std::uint8_t>(local.tm_min);
  // tm_sec can be 60 in a leap second; holding it to 59 keeps the time from running into the next
  // minute.
  civil.second = static_cast<std::uint8_t>(std::min(local.tm_sec, int{kMaxMinuteSecond}));
  return linear_from_civil(civil);
}

// Emulated time comes first, then the seeded clock, then the unseeded start value. Cycles count in
// whole seconds here: 25165824 cycles are 1.5 seconds and add 1.
std::int64_t GbaRtc::source_seconds() const {
  if (emulated) {
    return static_cast<std::int64_t>(emulated_cycles / kRtcCyclesPerSecond) + base_seconds;
  }
  if (seeded) {
    if (fixed_epoch) return base_seconds;  // a fixed start stands still
    // Only elapsed steady time is added to the base, so a change of the host's wall clock after
    // seeding does not move the game's clock.
    return host_monotonic_seconds() - steady_origin + base_seconds;
  }
  return fixed_epoch ? epoch_seconds : host_local_seconds();
}

std::int64_t GbaRtc::current_seconds() const { return source_seconds() + offset_seconds; }

GbaRtc::Civil GbaRtc::now() const { return civil_from_seconds(current_seconds()); }

// Leaves out emulated time, the seeded base and the game's offset.
GbaRtc::Civil GbaRtc::host_now() const {
  return civil_from_seconds(fixed_epoch ? epoch_seconds : host_local_seconds());
}

// Days are counted from 0000-03-01 so that the leap day ends the year; the day of the month is
// not checked against the month's length and carries into the following month.
std::int64_t GbaRtc::linear_seconds(const Civil& civil) const { return linear_from_civil(civil); }

// Reverses linear_from_civil() and fills in the weekday as well. The floor divisions keep
// time_of_day in 0..86399 and day_of_era in 0..146096 for negative input too.
GbaRtc::Civil GbaRtc::civil_from_seconds(std::int64_t seconds) const {
  const std::int64_t days = floor_div(seconds, kSecondsPerDay);
  const std::int64_t time_of_day = seconds - days * kSecondsPerDay;
  const std::int64_t shifted = days + kDaysFromYear0ToEpoch;
  const std::int64_t era = floor_div(shifted, kDaysPer400Years);
  const std::int64_t day_of_era = shifted - era * kDaysPer400Years;
  // Takes out the leap days before dividing by 365. The last day of an era gives (146096 - 100 + 4
  // - 1) / 365 = 399; without the final term it would give 400, a year too many.
  const std::int64_t year_of_era =
      (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  const std::int64_t day_of_year =
      day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  // Reverses the 153/5 month formula: day_of_year 365 gives shifted month 11, which is February,
  // and day 365 - 337 + 1 = 29.
  const std::int64_t shifted_month = (5 * day_of_year + 2) / 153;
  const std::int64_t month = shifted_month < 10 ? shifted_month + 3 : shifted_month - 9;
  Civil civil;
  civil.year = static_cast<std::int32_t>(year_of_era + era * 400 + (month <= 2 ? 1 : 0));
  civil.month = static_cast<std::uint8_t>(month);
  civil.day = static_cast<std::uint8_t>(day_of_year - (153 * shifted_month + 2) / 5 + 1);
  // The remainder of a negative number is negative or zero, hence the second reduction: day -5
  // gives -1, then 6, a Saturday.
  civil.weekday = static_cast<std::uint8_t>(((days + kEpochWeekday) % kDaysPerWeek + kDaysPerWeek) %
                                            kDaysPerWeek);
  civil.hour = static_cast<std::uint8_t>(time_of_day / kSecondsPerHour);
  civil.minute = static_cast<std::uint8_t>(time_of_day % kSecondsPerHour / kSecondsPerMinute);
  civil.second = static_cast<std::uint8_t>(time_of_day % kSecondsPerMinute);
  return civil;
}

void GbaRtc::set_offset_from(const Civil& civil) {
  // Storing a difference lets the clock run on from the new value: with the source at 1000,
  // setting 5000 stores 4000, and a source of 1010 then reads 5010.
  offset_seconds = linear_seconds(civil) - source_seconds();
  if (trace) {
    std::fprintf(stderr, "rtc: clock set to %04d-%02u-%02u %02u:%02u:%02u (offset %lld s)\n",
                 civil.year, unsigned{civil.month}, unsigned{civil.day}, unsigned{civil.hour},
                 unsigned{civil.minute}, unsigned{civil.second},
                 static_cast<long long>(offset_seconds));
  }
}

void GbaRtc::seed_boot_time() {
  // A repeated configure() must not restart a running clock or drop the offset the game has set.
  if (seeded) return;
  base_seconds = fixed_epoch ? epoch_seconds : host_local_seconds();
  // Taken together with the base, so that elapsed time starts from 0.
  steady_origin = host_monotonic_seconds();
  offset_seconds = 0;
  status = static_cast<std::uint8_t>(status & ~kRtcStatusPowerFlag);
  seeded = true;
}

// base is the clock value at cycle 0, so the clock starts at base plus the whole seconds in
// cycles. Setting seeded keeps a later seed_boot_time() from replacing that base.
void GbaRtc::set_emulated_clock(std::int64_t base, std::uint64_t cycles) {
  emulated = true;
  emulated_cycles = cycles;
  base_seconds = base;
  seeded = true;
  offset_seconds = 0;
}

void GbaRtc::advance_emulated_clock(std::uint32_t cycles) {
  // The total keeps fractions of a second, so many small steps add up without loss.
  if (emulated) emulated_cycles += cycles;
}

// BCD registers ---------------------------------------------------------------------------------

namespace {

// 24-hour mode: plain BCD. 12-hour mode: PM flag from 12:00 on, and hour 0 of each half shown
// as 12.
std::uint8_t encode_hour(std::uint8_t hour, bool mode24) {
  // In 12-hour mode hour 0 gives 0x12, hour 12 gives 0x92 and hour 13 gives 0x81.
  if (mode24) return to_bcd(hour);
  const std::uint8_t pm = hour >= kHoursPerHalfDay ? kHourPm : 0;
  const std::uint8_t half = hour % kHoursPerHalfDay;
  return static_cast<std::uint8_t>(pm | (half == 0 ? kMidnightIn12Hour : to_bcd(half)));
}

std::uint8_t decode_hour(std::uint8_t byte, bool mode24) {
  // The mask keeps the PM flag out of the tens digit. In 12-hour mode 0x92 gives 12 % 12 + 12 =
  // 12, and 0x81 gives 13.
  const std::uint32_t h = ((byte >> 4) & kHourTensMask) * 10u + (byte & 0xFu);
  if (mode24) return static_cast<std::uint8_t>(std::min<std::uint32_t>(h, kMaxHour));
  return static_cast<std::uint8_t>(h % kHoursPerHalfDay +
                                   ((byte & kHourPm) != 0 ? kHoursPerHalfDay : 0));
}

// Out-of-range digits settle at the cap: 0x75 with cap 59 gives 59.
std::uint8_t decode_capped(std::uint8_t byte, std::uint8_t cap) {
  return static_cast<std::uint8_t>(std::min<std::uint32_t>(from_bcd(byte), cap));
}

// Month and day: 0 reads as 1, anything past the cap as the cap.
std::uint8_t decode_ordinal(std::uint8_t byte, std::uint8_t cap) {
  return static_cast<std::uint8_t>(std::clamp<std::uint32_t>(from_bcd(byte), 1, cap));
}

}  // namespace

void GbaRtc::load_datetime() {
  // One now() call supplies all seven bytes, so they describe the same second even if the clock
  // ticks meanwhile.
  const Civil c = now();
  const bool mode24 = (status & kRtcStatus24Hour) != 0;
  // Only the year within its century is sent: 2024 gives 24. The second reduction keeps negative
  // years in 0..99, so -1 gives 99.
  const std::int32_t year = ((c.year % kYearsPerCentury) + kYearsPerCentury) % kYearsPerCentury;
  data[0] = to_bcd(static_cast<std::uint32_t>(year));
  data[1] = to_bcd(c.month);
  data[2] = to_bcd(c.day);
  data[3] = c.weekday;
  data[4] = encode_hour(c.hour, mode24);
  data[5] = to_bcd(c.minute);
  data[6] = to_bcd(c.second);
}

void GbaRtc::load_time() {
  const Civil c = now();
  data[0] = encode_hour(c.hour, (status & kRtcStatus24Hour) != 0);
  data[1] = to_bcd(c.minute);
  data[2] = to_bcd(c.second);
}

void GbaRtc::commit_write() {
  const bool mode24 = (status & kRtcStatus24Hour) != 0;
  if (reg == kRegStatus) {
    // Sets the hour format for later transfers and leaves the clock value alone.
    status = data[0];
    return;
  }
  Civil c;
  std::size_t time_at = 0;
  if (reg == kRegDateTime) {
    c.year = kRegisterYearBase + static_cast<std::int32_t>(from_bcd(data[0]));
    c.month = decode_ordinal(data[1], kMaxMonth);
    c.day = decode_ordinal(data[2], kMaxDay);
    c.weekday = data[3] & kWeekdayMask;  // kept, but reads compute the weekday from the date
    time_at = 4;
  } else if (reg == kRegTime) {
    // A time-only write keeps the current date, because set_offset_from() needs a complete one.
    c = now();
    time_at = 0;
  } else {
    return;
  }
  // The hour follows year, month, day and weekday in a full write, and comes first in a time-only
  // write.
  c.hour = decode_hour(data[time_at], mode24);
  c.minute = decode_capped(data[time_at + 1], kMaxMinuteSecond);
  c.second = decode_capped(data[time_at + 2], kMaxMinuteSecond);
  // A day the month lacks carries over here: 31 February 2023 sets the clock to 3 March.
  set_offset_from(c);
}

}  // namespace gba
