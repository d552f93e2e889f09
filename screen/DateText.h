#pragma once
#include <string>

#include "screen/Toolkit.h"

namespace screen {

// Today's date in the country's order, e.g. " 7-04-1989"; at most 10 characters.
std::string formatDate(Toolkit& t);
// The current time on the 12-hour clock, e.g. " 9:05 am" or "12:30:05 am".
std::string formatTime(Toolkit& t, bool seconds);
// The same texts for a given date and time, for callers that hold one.
std::string formatDateOf(const platform::DateTime& d, int dateOrder);
std::string formatTimeOf(const platform::DateTime& d, bool seconds);

}  // namespace screen
