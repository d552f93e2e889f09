/*
 * Checks the date and time texts at two levels: first the pure formatters on given values, then
 * the versions that read the clock and the country's date order from the machine. Expected texts
 * are compared whole, so padding and separators count too.
 */
#include "screen/DateText.h"

#include <gtest/gtest.h>

#include <utility>

#include "screen/tests/ToolkitFixture.h"

namespace screen {
namespace {

using platform::DateTime;

TEST(DateText, TheThreeCountryOrders) {
  struct Case {
    DateTime date;
    int order;
    const char* text;
  };
  // Orders 0 and 1 pad a one-digit leading number with a blank, the second number with a zero;
  // order 2 puts the year first and uses zeros throughout.
  const Case cases[] = {
      {{1989, 7, 4}, 0, " 7-04-1989"},   {{1989, 7, 4}, 1, " 4-07-1989"},
      {{1989, 7, 4}, 2, "1989-07-04"},   {{2001, 12, 25}, 0, "12-25-2001"},
      {{2001, 12, 25}, 1, "25-12-2001"}, {{2001, 12, 25}, 2, "2001-12-25"},
      {{1993, 1, 9}, 1, " 9-01-1993"},
  };
  for (const Case& c : cases) EXPECT_EQ(formatDateOf(c.date, c.order), c.text) << c.order;
}

TEST(TimeText, TwelveHourClock) {
  struct Case {
    int hour, minute, second;
    bool seconds;
    const char* text;
  };
  // The edges are midnight and noon: hour 0 reads 12 am, hour 12 reads 12 pm, and 13 wraps to 1
  // pm.
  const Case cases[] = {
      {0, 30, 5, true, "12:30:05 am"},   {13, 5, 0, false, " 1:05 pm"},
      {9, 5, 0, false, " 9:05 am"},      {12, 0, 0, true, "12:00:00 pm"},
      {23, 59, 59, true, "11:59:59 pm"}, {12, 30, 0, false, "12:30 pm"},
      {11, 59, 0, false, "11:59 am"},    {1, 2, 3, true, " 1:02:03 am"},
  };
  for (const Case& c : cases) {
    DateTime d;
    d.hour = c.hour;
    d.minute = c.minute;
    d.second = c.second;
    EXPECT_EQ(formatTimeOf(d, c.seconds), c.text) << c.hour << ":" << c.minute;
  }
}

TEST_F(ToolkitTest, DateAndTimeComeFromTheClockAndItsOrder) {
  // The clock is set once; only the order changes in the loop, so differing texts come from the
  // order alone.
  m.setTime(DateTime{1989, 7, 4, 21, 7, 9});
  for (auto [order, text] : {std::pair{0, " 7-04-1989"}, {1, " 4-07-1989"}, {2, "1989-07-04"}}) {
    m.setDateOrder(order);
    EXPECT_EQ(formatDate(t), text);
  }
  EXPECT_EQ(formatTime(t, false), " 9:07 pm");
  EXPECT_EQ(formatTime(t, true), " 9:07:09 pm");
}

}  // namespace
}  // namespace screen
