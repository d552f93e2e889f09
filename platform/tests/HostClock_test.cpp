/*
 * Checks how the host clock reads dates: the date order taken from a locale format or an
 * environment variable, the conversion of epoch seconds to local fields, and the two running
 * clocks.
 */
#include "platform/HostClock.h"

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "platform/tests/ScopedEnv.h"

namespace {

TEST(HostClock, DateOrderFromTheLocaleFormat) {
  struct Case {
    const char* format;
    int order;
  } cases[] = {{"%m/%d/%y", 0}, {"%d/%m/%Y", 1}, {"%d.%m.%Y", 1}, {"%e.%m.%Y", 1}, {"%Y-%m-%d", 2},
               {"%F", 2},       {"%D", 0},       {"%y/%m/%d", 2}, {"%Ey", 2},      {"", 0},
               {"%", 0},        {"date: %d", 1}};
  for (const Case& k : cases) EXPECT_EQ(platform::dateOrderFromFormat(k.format), k.order) << k.format;
  // A null format gives the same order as an empty one, 0.
  EXPECT_EQ(platform::dateOrderFromFormat(nullptr), 0);
}

TEST(HostClock, DateOrderVariableWinsAndBadValuesAreIgnored) {
  platformtest::ScopedEnv order("ZARVEK_DATE_ORDER");
  for (const char* v : {"0", "1", "2"}) {
    order.set(v);
    EXPECT_EQ(platform::HostClock().dateOrder(), v[0] - '0');
  }
  // 7 is outside 0..2, so the answer comes from the locale of the test host. That differs between
  // hosts, hence only its range is checked.
  order.set("7");
  int fromLocale = platform::HostClock().dateOrder();
  EXPECT_GE(fromLocale, 0);
  EXPECT_LE(fromLocale, 2);
}

TEST(HostClock, LocalTimeHonoursTz) {
  platformtest::ScopedEnv tz("TZ", "UTC0");
  platform::DateTime t = platform::fromSecondsSinceEpochLocal(605872800);  // 1989-03-14 10:00 UTC
  EXPECT_EQ(t.year, 1989);
  EXPECT_EQ(t.month, 3);
  EXPECT_EQ(t.day, 14);
  EXPECT_EQ(t.hour, 10);
  EXPECT_EQ(t.weekday, 2);
  // The zone is changed between two conversions in one process, so each conversion has to follow
  // the current TZ.
  tz.set("EST5EDT");
  t = platform::fromSecondsSinceEpochLocal(605872800);
  EXPECT_EQ(t.hour, 5);
  // Daylight time is four hours behind UTC, so midnight becomes 20:00 on the day before.
  t = platform::fromSecondsSinceEpochLocal(962323200);  // 2000-06-30 00:00 UTC, daylight time
  EXPECT_EQ(t.day, 29);
  EXPECT_EQ(t.hour, 20);
}

TEST(HostClock, NowAndMonotonic) {
  platform::HostClock clock;
  platform::DateTime t = clock.now();
  EXPECT_GE(t.year, 2020);
  EXPECT_GE(t.hundredths, 0);
  EXPECT_LE(t.hundredths, 99);
  int64_t a = clock.monotonicMs();
  int64_t b = clock.monotonicMs();
  EXPECT_LE(a, b);
}

}  // namespace
