// Time of day and date.
#pragma once

#include <cstdint>
#include <string>

namespace zolt {

struct DateTime {
  int year = 2000, month = 1, day = 1;
  int hour = 0, minute = 0, second = 0;
  int millisecond = 0;

  double seconds_since_midnight() const {
    return hour * 3600.0 + minute * 60.0 + second + millisecond / 1000.0;
  }
  std::string hhmmss() const;        // "hh:mm:ss"
  std::string yyyymmdd() const;      // "yyyy-mm-dd"
};

// Milliseconds since 1970-01-01 00:00:00.000 of the proleptic Gregorian
// calendar, with no time zone, and back: the arithmetic behind advancing a
// clock and comparing two times across days. Fields out of their range carry
// over (month 13 is January of the next year, second 60 the next minute).
std::int64_t to_serial_ms(const DateTime& t);
DateTime from_serial_ms(std::int64_t ms);

class Clock {
 public:
  virtual ~Clock() = default;
  virtual DateTime now() const = 0;
};

// Local time of the host.
class SystemClock final : public Clock {
 public:
  DateTime now() const override;
};

// A clock that tests set and advance.
class ManualClock final : public Clock {
 public:
  explicit ManualClock(DateTime start = {}) : now_(start) {}
  DateTime now() const override { return now_; }
  void set(const DateTime& t) { now_ = t; }
  // Advances, rolling over minutes, hours and days (day count kept simple:
  // months of 28-31 days as the calendar has them).
  void advance_ms(std::int64_t ms);

 private:
  DateTime now_;
};

}  // namespace zolt
