/*
 * Turns a date or a time into short text; formatDate and formatTime read the clock and leave the
 * layout to the two functions that take a given moment.
 */
#include "screen/DateText.h"

#include "screen/TextHelpers.h"

namespace screen {

std::string formatDateOf(const platform::DateTime& d, int dateOrder) {
  int first = d.month, second = d.day, third = d.year;  // order 0: month-day-year
  // Any order but 1 and 2 stays month-day-year.
  if (dateOrder == 1) {
    first = d.day;
    second = d.month;
  } else if (dateOrder == 2) {
    first = d.year;
    second = d.month;
    third = d.day;
  }
  std::string out = formatted("%02d-%02d-%02d", first, second, third);
  // The blank keeps the width: "07-04-1989" becomes " 7-04-1989".
  if (!out.empty() && out[0] == '0') out[0] = ' ';
  return out;
}

std::string formatTimeOf(const platform::DateTime& d, bool seconds) {
  int hour = d.hour;
  // Taken before the hour is reduced: 0 gives 12 am, 12 gives 12 pm and 13 gives 1 pm.
  const bool afternoon = hour >= 12;
  if (hour == 0)
    hour = 12;
  else if (hour > 12)
    hour -= 12;
  const char* suffix = afternoon ? "pm" : "am";
  std::string out = seconds ? formatted("%02d:%02d:%02d %s", hour, d.minute, d.second, suffix)
                            : formatted("%02d:%02d %s", hour, d.minute, suffix);
  if (!out.empty() && out[0] == '0') out[0] = ' ';
  return out;
}

std::string formatDate(Toolkit& t) {
  return formatDateOf(t.machine.clock.now(), t.machine.clock.dateOrder());
}

std::string formatTime(Toolkit& t, bool seconds) {
  return formatTimeOf(t.machine.clock.now(), seconds);
}

}  // namespace screen
