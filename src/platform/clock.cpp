// Time of day and date: formatting, the host's local time, and a clock for
// tests that advances through the real calendar (leap years included).
#include "platform/clock.h"

#include <time.h>

#include <cstdio>

namespace zolt {

namespace {

constexpr std::int64_t MS_PER_DAY = 86'400'000;

std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  if (a % b != 0 && ((a < 0) != (b < 0))) --q;
  return q;
}

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's
// days_from_civil).
std::int64_t days_from_civil(std::int64_t y, std::int64_t m, std::int64_t d) {
  y -= m <= 2;
  const std::int64_t era = floor_div(y, 400);
  const std::int64_t yoe = y - era * 400;
  const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void civil_from_days(std::int64_t z, int& year, int& month, int& day) {
  z += 719468;
  const std::int64_t era = floor_div(z, 146097);
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  const std::int64_t d = doy - (153 * mp + 2) / 5 + 1;
  const std::int64_t m = mp < 10 ? mp + 3 : mp - 9;
  year = static_cast<int>(yoe + era * 400 + (m <= 2));
  month = static_cast<int>(m);
  day = static_cast<int>(d);
}

}  // namespace

std::string DateTime::hhmmss() const {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", hour, minute, second);
  return buf;
}

std::string DateTime::yyyymmdd() const {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", year, month, day);
  return buf;
}

std::int64_t to_serial_ms(const DateTime& t) {
  // Month carried into the year first, so that days_from_civil sees 1-12.
  const std::int64_t months = static_cast<std::int64_t>(t.year) * 12 + (t.month - 1);
  const std::int64_t year = floor_div(months, 12);
  const std::int64_t month = months - year * 12 + 1;
  const std::int64_t days = days_from_civil(year, month, 1) + (t.day - 1);
  const std::int64_t ms_of_day = ((static_cast<std::int64_t>(t.hour) * 60 + t.minute) * 60 + t.second) * 1000 +
                                 t.millisecond;
  return days * MS_PER_DAY + ms_of_day;
}

DateTime from_serial_ms(std::int64_t ms) {
  DateTime t;
  const std::int64_t days = floor_div(ms, MS_PER_DAY);
  std::int64_t rest = ms - days * MS_PER_DAY;
  civil_from_days(days, t.year, t.month, t.day);
  t.millisecond = static_cast<int>(rest % 1000);
  rest /= 1000;
  t.second = static_cast<int>(rest % 60);
  rest /= 60;
  t.minute = static_cast<int>(rest % 60);
  t.hour = static_cast<int>(rest / 60);
  return t;
}

DateTime SystemClock::now() const {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  tm local{};
  localtime_r(&ts.tv_sec, &local);
  DateTime t;
  t.year = local.tm_year + 1900;
  t.month = local.tm_mon + 1;
  t.day = local.tm_mday;
  t.hour = local.tm_hour;
  t.minute = local.tm_min;
  // A leap second (tm_sec 60) is shown as the last second of the minute.
  t.second = local.tm_sec > 59 ? 59 : local.tm_sec;
  t.millisecond = static_cast<int>(ts.tv_nsec / 1'000'000);
  return t;
}

// Negative amounts go back in time the same way.
void ManualClock::advance_ms(std::int64_t ms) { now_ = from_serial_ms(to_serial_ms(now_) + ms); }

}  // namespace zolt
