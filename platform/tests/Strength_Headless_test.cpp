// Faults in the headless machine's virtual time that its own tests let
// through: scripting after the program has run on, events due exactly at
// the end of a wait, type-ahead, hundredths and dates before 1970.
#include <gtest/gtest.h>

#include "platform/Headless.h"

namespace {

using platform::DateTime;
using platform::HeadlessMachine;

// after() counts from now once the program has run past the script.
TEST(HeadlessTime, AfterCountsFromNowWhenTheProgramHasRunOn) {
  HeadlessMachine m;
  m.type("a");
  EXPECT_EQ(m.machine().console.readKey().ch, 'a');
  m.machine().console.pause(1000);
  ASSERT_EQ(m.elapsedMs(), 1000);
  m.after(100).type("b");
  EXPECT_EQ(m.machine().console.readKey().ch, 'b');
  EXPECT_EQ(m.elapsedMs(), 1100);
}

// A wait that ends exactly when an event is due has seen it happen.
TEST(HeadlessTime, AnEventDueAtTheEndOfAPauseHasRunWhenItReturns) {
  HeadlessMachine m;
  bool ran = false;
  m.after(250).call([&ran](HeadlessMachine&) { ran = true; });
  m.machine().console.pause(249);
  EXPECT_FALSE(ran);
  m.machine().console.pause(1);
  EXPECT_TRUE(ran);
}

// Keys scripted together are type-ahead: all are waiting at once.
TEST(HeadlessTime, ScriptedKeysQueueUpAsTypeAhead) {
  HeadlessMachine m;
  m.type("abc");
  m.machine().console.pause(10);
  EXPECT_EQ(m.keysQueued(), 3u);
}

TEST(HeadlessClock, KeepsHundredthsAndDatesBefore1970) {
  struct {
    DateTime set;
    int advanceMs;
    DateTime want;
  } cases[] = {
      {{2026, 3, 14, 9, 26, 53, 0, 0}, 1230, {2026, 3, 14, 9, 26, 54, 23, 6}},
      {{1969, 12, 31, 23, 59, 59, 50, 0}, 0, {1969, 12, 31, 23, 59, 59, 50, 3}},
      {{1969, 12, 31, 23, 59, 59, 0, 0}, 1500, {1970, 1, 1, 0, 0, 0, 50, 4}},
      {{1965, 7, 4, 12, 0, 0, 0, 0}, 0, {1965, 7, 4, 12, 0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    HeadlessMachine m;
    m.setTime(c.set);
    if (c.advanceMs) m.machine().console.pause(c.advanceMs);
    DateTime t = m.now();
    EXPECT_EQ(t.year, c.want.year);
    EXPECT_EQ(t.month, c.want.month);
    EXPECT_EQ(t.day, c.want.day);
    EXPECT_EQ(t.hour, c.want.hour) << c.set.year;
    EXPECT_EQ(t.minute, c.want.minute) << c.set.year;
    EXPECT_EQ(t.second, c.want.second) << c.set.year;
    EXPECT_EQ(t.hundredths, c.want.hundredths) << c.set.year;
    EXPECT_EQ(t.weekday, c.want.weekday) << c.set.year;
  }
}

}  // namespace
