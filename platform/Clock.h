#pragma once
#include <cstdint>

namespace platform {

struct DateTime {
  int year = 1980, month = 1, day = 1;   // full year
  int hour = 0, minute = 0, second = 0;  // 24-hour clock
  int hundredths = 0;
  int weekday = 2;  // 0 = Sunday
};

// DOS date and time, and the country's date order.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual DateTime now() = 0;
  // Country date order: 0 month-day-year, 1 day-month-year, 2 year-month-day.
  virtual int dateOrder() = 0;
  // Milliseconds on a clock that never goes back (for intervals).
  virtual int64_t monotonicMs() = 0;
};

// Date arithmetic shared by the host clock and the virtual one.
DateTime fromSecondsSinceEpochLocal(int64_t seconds);  // host local time (TZ honoured)
int dateOrderFromEnvironment();                         // ZARVEK_DATE_ORDER or the locale

}  // namespace platform
