#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Clock.h"

namespace shell {

// MENU.LOG, the session log: 7 DOS text lines that carry a logged-in operator
// across the restarts of the shell (the operations are in shell/RunItem.h).
//   1  current menu name, NUL          5  the operator's shown name, NUL
//   2  current item in decimal, NUL    6  item description, or "Menu", NUL
//   3  entered password scrambled, NUL 7  start time in seconds since 1970, NUL
//   4  "%02d-" operator number and project name, no NUL

inline constexpr std::string_view sessionLogName = "MENU.LOG";
inline constexpr std::string_view atMenuDescription = "Menu";

struct SessionLogEntry {
  std::string menuName;
  int currentItem = 1;
  std::string scrambledPassword;
  int operatorNumber = 0;
  std::string projectName;
  std::string operatorName;
  std::string description;
  int64_t startTime = 0;
};

// The file's bytes. A field is cut at a NUL, CR, LF or Ctrl-Z within it, so
// that the file always has its 7 lines.
std::string encodeSessionLog(const SessionLogEntry& entry);

// MENU.LOG as the next start of the shell reads it. Every line is read whole
// (an over-long or damaged line never shifts the lines after it), cut to the
// width the reader keeps, and ends at its first NUL. Missing lines read empty.
struct SessionLogContents {
  std::string menuName;           // line 1, at most 8 characters (a menu name)
  int currentItem = 0;            // line 2: its first 4 characters read as a decimal number
  std::string scrambledPassword;  // line 3, at most 30 characters, still scrambled
  std::string operatorLine;       // line 4, at most 19 characters, without its line end
  std::string operatorName;       // line 5, at most 39 characters
  std::string description;        // line 6, at most 39 characters
  std::optional<int64_t> startTime;  // line 7 (at most 19 characters); none without digits
};
SessionLogContents parseSessionLog(std::string_view bytes);

// A local date and time of the clock as seconds since 1 January 1970, 00:00
// UTC, by the host's time-zone rules (TZ honoured); the inverse of
// platform::fromSecondsSinceEpochLocal.
int64_t secondsSinceEpochOfLocal(const platform::DateTime& local);

}  // namespace shell
