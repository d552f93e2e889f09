#include "platform/HostClock.h"

#include <langinfo.h>
#include <locale.h>
#include <time.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace platform {

namespace {

DateTime fromTm(const struct tm& tm) {
  DateTime t;
  t.year = tm.tm_year + 1900;
  t.month = tm.tm_mon + 1;
  t.day = tm.tm_mday;
  t.hour = tm.tm_hour;
  t.minute = tm.tm_min;
  t.second = tm.tm_sec > 59 ? 59 : tm.tm_sec;  // a leap second shows as :59
  t.weekday = tm.tm_wday;
  return t;
}

}  // namespace

DateTime fromSecondsSinceEpochLocal(int64_t seconds) {
  // The zone is loaded once; again only when TZ changes. tzset() itself
  // looks at /etc/localtime on every call while TZ is unset, which a search
  // of a big folder (a time for each entry) would pay per file.
  static bool loaded = false;
  static std::string lastTz;
  const char* tz = std::getenv("TZ");
  const std::string now = tz ? std::string("=") + tz : std::string();
  if (!loaded || now != lastTz) {
    tzset();
    loaded = true;
    lastTz = now;
  }
  time_t s = static_cast<time_t>(seconds);
  struct tm tm;
  if (!localtime_r(&s, &tm)) return DateTime{};
  return fromTm(tm);
}

int dateOrderFromFormat(const char* format) {
  if (!format) return 0;
  for (const char* p = format; *p; ++p) {
    if (*p != '%') continue;
    ++p;
    while (*p == 'E' || *p == 'O' || *p == '-' || *p == '_' || *p == '0' || *p == '^' || *p == '#') ++p;
    switch (*p) {
      case 'd': case 'e': return 1;
      case 'Y': case 'y': case 'C': case 'G': case 'g': case 'F': return 2;
      case '\0': return 0;
      default: return 0;  // %m, %b, %D and the rest put the month first
    }
  }
  return 0;
}

namespace {

// The user's LC_TIME without changing the program's own locale. Loading a
// locale reads its files, and the menu asks at every clock tick: once a process.
int dateOrderFromLocale() {
  static const int order = [] {
    locale_t loc = newlocale(LC_TIME_MASK, "", static_cast<locale_t>(0));
    if (loc == static_cast<locale_t>(0)) return 0;
    int fromFormat = dateOrderFromFormat(nl_langinfo_l(D_FMT, loc));
    freelocale(loc);
    return fromFormat;
  }();
  return order;
}

}  // namespace

int dateOrderFromEnvironment() {
  if (const char* v = std::getenv("ZARVEK_DATE_ORDER"); v && (v[0] >= '0' && v[0] <= '2') && v[1] == '\0')
    return v[0] - '0';
  return dateOrderFromLocale();
}

DateTime HostClock::now() {
  struct timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  DateTime t = fromSecondsSinceEpochLocal(static_cast<int64_t>(ts.tv_sec));
  t.hundredths = static_cast<int>(ts.tv_nsec / 10000000);
  return t;
}

int HostClock::dateOrder() { return dateOrderFromEnvironment(); }

int64_t HostClock::monotonicMs() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

}  // namespace platform
