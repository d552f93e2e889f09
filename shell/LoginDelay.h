#pragma once
// Password guessing slowed down: after a refused password the log-in screen
// takes no key for a while, 1 s after the first refusal in a row on a
// terminal, doubling up to 30 s; a log-in clears the count. Nothing is ever
// locked, so nobody can lock an operator out by guessing. The count lives in
// a session file of the data directory (MENU.TRY), so that a restart of the
// shell on the same terminal keeps it.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/Clock.h"
#include "shell/Shell.h"

namespace shell {

inline constexpr std::string_view refusalsFileName = "MENU.TRY";
inline constexpr int64_t firstRefusalDelayMs = 1000, longestRefusalDelayMs = 30000;

// How long no key is taken after `count` refused passwords in a row.
int64_t refusalDelayMs(int count);

// MENU.TRY: "count time" and CR LF. Whatever the bytes, a count of 0 to
// 9999 and a time come out (nothing readable: none).
std::string encodeRefusalCount(const RefusalCount& refusals);
RefusalCount parseRefusalCount(std::string_view bytes);

// The clock's local time in milliseconds since 1970.
int64_t clockMs(platform::Clock& clock);
// How much of the delay is still to run at `nowMs`: never more than the
// whole delay (a clock set back cannot lengthen it), never less than 0.
int64_t remainingRefusalDelayMs(const RefusalCount& refusals, int64_t nowMs);

// This terminal's count as its session file holds it (none: 0).
RefusalCount readRefusalCount(const DataFiles& files);
// One more refused password, counted on from the larger of the file's count
// and `known` (what this run counted, when the file cannot be written), and
// written whole. Returns the new count.
RefusalCount noteRefusedPassword(const DataFiles& files, const RefusalCount& known);
// A log-in: the count is cleared.
void clearRefusalCount(const DataFiles& files);

}  // namespace shell
