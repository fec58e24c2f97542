#include "platform/clock.h"

#include <gtest/gtest.h>

#include <ctime>

namespace zolt {
namespace {

std::string stamp(const DateTime& t) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%s %s.%03d", t.yyyymmdd().c_str(), t.hhmmss().c_str(), t.millisecond);
  return buf;
}

TEST(Clock, FormatsWithLeadingZeros) {
  const DateTime t{2024, 3, 7, 9, 5, 2, 40};
  EXPECT_EQ(t.hhmmss(), "09:05:02");
  EXPECT_EQ(t.yyyymmdd(), "2024-03-07");
  EXPECT_DOUBLE_EQ(t.seconds_since_midnight(), 9 * 3600 + 5 * 60 + 2.04);
}

TEST(Clock, AdvanceRollsOverTheRealCalendar) {
  struct Case {
    DateTime start;
    std::int64_t ms;
    const char* expected;
  };
  const Case cases[] = {
      {{2024, 1, 1, 0, 0, 0, 999}, 1, "2024-01-01 00:00:01.000"},
      {{2024, 1, 31, 23, 59, 59, 500}, 500, "2024-02-01 00:00:00.000"},
      {{2024, 2, 28, 12, 0, 0, 0}, 86'400'000, "2024-02-29 12:00:00.000"},    // leap year
      {{2023, 2, 28, 12, 0, 0, 0}, 86'400'000, "2023-03-01 12:00:00.000"},
      {{1900, 2, 28, 0, 0, 0, 0}, 86'400'000, "1900-03-01 00:00:00.000"},    // century, not leap
      {{2000, 2, 28, 0, 0, 0, 0}, 86'400'000, "2000-02-29 00:00:00.000"},    // 400th year, leap
      {{2024, 4, 30, 23, 0, 0, 0}, 3'600'000, "2024-05-01 00:00:00.000"},
      {{2024, 12, 31, 23, 59, 59, 0}, 1000, "2025-01-01 00:00:00.000"},
      {{2024, 3, 1, 0, 0, 0, 0}, -1, "2024-02-29 23:59:59.999"},              // backwards
      {{2024, 1, 1, 0, 0, 0, 0}, 366LL * 86'400'000, "2025-01-01 00:00:00.000"},
  };
  for (const auto& c : cases) {
    ManualClock clock(c.start);
    clock.advance_ms(c.ms);
    EXPECT_EQ(stamp(clock.now()), c.expected) << stamp(c.start) << " + " << c.ms;
  }
}

TEST(Clock, SystemClockIsTheLocalTime) {
  const std::time_t before = std::time(nullptr);
  const DateTime t = SystemClock().now();
  std::tm local{};
  localtime_r(&before, &local);
  EXPECT_EQ(t.year, local.tm_year + 1900);
  EXPECT_EQ(t.month, local.tm_mon + 1);
  EXPECT_GE(t.millisecond, 0);
  EXPECT_LT(t.millisecond, 1000);
  // Within a few seconds of time() (unless the test runs across midnight).
  const double diff = t.seconds_since_midnight() - (local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec);
  if (t.day == local.tm_mday) {
    EXPECT_GE(diff, 0.0);
    EXPECT_LT(diff, 5.0);
  }
}

}  // namespace
}  // namespace zolt
