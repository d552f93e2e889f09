#pragma once
#include "platform/Clock.h"

namespace platform {

// The host's clock: local time by the host's rules (TZ honoured, read again
// on every call), the date order from ZARVEK_DATE_ORDER (read on every call)
// or else the locale (read once a process).
class HostClock : public Clock {
 public:
  HostClock() = default;
  DateTime now() override;
  int dateOrder() override;
  int64_t monotonicMs() override;
};

// The date order a locale's date format (LC_TIME d_fmt) implies: day first 1,
// year first 2, else 0.
int dateOrderFromFormat(const char* format);

}  // namespace platform
