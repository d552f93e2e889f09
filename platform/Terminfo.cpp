/*
 * Wraps the curses terminfo calls, which work on one current terminal for the whole process;
 * `loaded` records whether load() has set it, and lookups by name give their absent value until
 * then. String lookups go through raw() and then lose their padding, while fill() gets its text
 * from the caller.
 */
#include "platform/Terminfo.h"

#include <term.h>

namespace platform::terminfo {

namespace {

bool loaded = false;

const char* raw(const char* name) {
  if (!loaded) return nullptr;
  const char* s = tigetstr(name);
  // tigetstr returns -1 as a pointer for a name that is no string capability and null for an
  // absent one; both become null.
  return s == reinterpret_cast<const char*>(-1) ? nullptr : s;
}

// Padding is for terminals on slow serial lines; a terminal emulator needs
// none, and as text it would be shown.
std::string withoutPadding(const char* s) {
  std::string out;
  for (const char* p = s; *p; ++p) {
    if (p[0] == '$' && p[1] == '<') {
      const char* end = p + 2;
      while (*end && *end != '>') ++end;
      // At a closing '>' the loop's ++p steps past it, so "a$<5>b" gives "ab"; an unclosed "$<"
      // stays as text.
      if (*end == '>') {
        p = end;
        continue;
      }
    }
    out += *p;
  }
  return out;
}

}  // namespace

bool load(const std::string& name, int fd) {
  unload();
  // Given null instead of this address, setupterm would print a message and exit on failure.
  int error = 0;
  loaded = setupterm(name.c_str(), fd, &error) == 0;  // OK
  return loaded;
}

void unload() {
  if (!loaded) return;
  del_curterm(cur_term);
  loaded = false;
}

std::string text(const char* name) {
  const char* s = raw(name);
  return s ? withoutPadding(s) : std::string();
}

int number(const char* name) { return loaded ? tigetnum(name) : -1; }

bool flag(const char* name) { return loaded && tigetflag(name) > 0; }

std::string format(const char* name, int first, int second) {
  const char* s = raw(name);
  if (!s) return {};
  const char* filled = tiparm(s, first, second);
  return filled ? withoutPadding(filled) : std::string();
}

TerminfoDescription description() {
  TerminfoDescription d;
  if (!loaded) return d;
  for (int i = 0; strnames[i]; ++i)
    if (const char* s = raw(strnames[i])) d.strings.emplace(strnames[i], withoutPadding(s));
  for (int i = 0; numnames[i]; ++i)
    if (const int n = tigetnum(numnames[i]); n >= 0) d.numbers.emplace(numnames[i], n);
  for (int i = 0; boolnames[i]; ++i)
    if (tigetflag(boolnames[i]) > 0) d.flags.emplace(boolnames[i]);
  return d;
}

std::string fill(const std::string& capability, int first, int second) {
  if (capability.empty()) return {};
  const char* filled = tiparm(capability.c_str(), first, second);
  return filled ? filled : std::string();
}

}  // namespace platform::terminfo
