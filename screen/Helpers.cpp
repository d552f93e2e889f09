/*
 * Gives the screen code its text helpers: the lock indicator, date and time texts, searches, and
 * trimming of strings. The functions that take a text view first cut it with untilZero, since the
 * view may span a whole fixed-size field with leftovers behind its zero byte. None keeps state
 * between calls; the clock and the lock flags are read afresh through the toolkit.
 */
#include "screen/Helpers.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace screen {

namespace {

// The lock indicator's pieces: the flag, its text when set; clear, as many blanks.
struct LockPiece {
  uint8_t flag;
  const char* text;
};
// The blanks between the words belong to the later pieces, so the widths 3 + 5 + 7 give 15 in
// every state and each word keeps its column.
constexpr LockPiece lockPieces[] = {
    {platform::shiftFlag::numLock, "NUM"},
    {platform::shiftFlag::capsLock, " CAPS"},
    {platform::shiftFlag::scrollLock, " SCROLL"},
};

char upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
}

// The result buffers of substringOf and nameBeforeAt hold 255 and 49 characters.
constexpr size_t substringLimit = 255;
constexpr size_t nameLimit = 49;

}  // namespace

std::string_view untilZero(std::string_view text) {
  const size_t zero = text.find('\0');
  return zero == std::string_view::npos ? text : text.substr(0, zero);
}

std::string keyboardStatusText(Toolkit& t) {
  const uint8_t flags = t.machine.console.shiftFlags();
  std::string out;
  for (const LockPiece& p : lockPieces) {
    if (flags & p.flag)
      out += p.text;
    else
      out.append(std::strlen(p.text), ' ');
  }
  return out;
}

std::string formatDateOf(const platform::DateTime& d, int dateOrder) {
  int first = d.month, second = d.day, third = d.year;  // order 0: month-day-year
  if (dateOrder == 1) {
    first = d.day;
    second = d.month;
  } else if (dateOrder == 2) {
    first = d.year;
    second = d.month;
    third = d.day;
  }
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%02d-%02d-%02d", first, second, third);
  std::string out(buffer);
  // A first number below 10 shows a blank in place of its zero, so the text keeps its width.
  if (!out.empty() && out[0] == '0') out[0] = ' ';
  return out;
}

std::string formatTimeOf(const platform::DateTime& d, bool seconds) {
  int hour = d.hour;
  // Must be known before the hour is reduced, since 1 and 13 both end up as 1.
  const bool afternoon = hour >= 12;
  if (hour == 0)
    hour = 12;
  else if (hour > 12)
    hour -= 12;
  const char* suffix = afternoon ? "pm" : "am";
  char buffer[48];
  if (seconds)
    std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d %s", hour, d.minute, d.second, suffix);
  else
    std::snprintf(buffer, sizeof buffer, "%02d:%02d %s", hour, d.minute, suffix);
  std::string out(buffer);
  if (!out.empty() && out[0] == '0') out[0] = ' ';
  return out;
}

std::string formatDate(Toolkit& t) {
  return formatDateOf(t.machine.clock.now(), t.machine.clock.dateOrder());
}

std::string formatTime(Toolkit& t, bool seconds) {
  return formatTimeOf(t.machine.clock.now(), seconds);
}

int findChar(std::string_view text, char ch) {
  text = untilZero(text);
  if (ch == '\0') return -1;
  const size_t at = text.find(ch);
  return at == std::string_view::npos ? -1 : static_cast<int>(at);
}

// Compares with a to z folded to capitals and returns the index of the first match, or -1. An
// empty pattern matches at 0, but an empty text gives -1 even then.
int findTextNoCase(std::string_view text, std::string_view pattern) {
  text = untilZero(text);
  pattern = untilZero(pattern);
  for (size_t i = 0; i < text.size(); ++i) {
    if (pattern.size() > text.size() - i) return -1;  // a match must lie wholly within the text
    size_t k = 0;
    while (k < pattern.size() && upper(text[i + k]) == upper(pattern[k])) ++k;
    if (k == pattern.size()) return static_cast<int>(i);
  }
  return -1;
}

std::optional<std::string> substringOf(std::string_view text, int start, int length) {
  text = untilZero(text);
  // A start equal to the length gives none, not an empty string; a negative length counts as 0
  // below and does give an empty string.
  if (start < 0 || static_cast<size_t>(start) + 1 > text.size()) return std::nullopt;
  const size_t wanted = std::min(static_cast<size_t>(std::max(length, 0)), substringLimit);
  return std::string(text.substr(static_cast<size_t>(start), wanted));
}

std::string nameBeforeAt(std::string_view text) {
  text = untilZero(text).substr(0, std::min(untilZero(text).size(), nameLimit));
  const size_t at = text.find('@');
  return std::string(at == std::string_view::npos ? text : text.substr(0, at));
}

int trimTrailingSpaces(std::string& text) {
  const int before = static_cast<int>(text.size());
  const size_t last = text.find_last_not_of(' ');
  // A text of blanks alone has no last character to keep and becomes empty; "ab  " becomes "ab"
  // and 4 is returned.
  text.erase(last == std::string::npos ? 0 : last + 1);
  return before;
}

void stripNewline(std::string& text) {
  if (!text.empty() && text.back() == '\n') text.pop_back();
}

void clearTextBlock(std::span<char> block, size_t lineLength, size_t lineCount) {
  // Guard the product against overflow as well as the block's size.
  size_t bytes = block.size();
  // A product larger than the block leaves bytes at the block's size, so the whole block is
  // cleared: 6 lines of 20 in 100 bytes clear 100.
  if (lineLength == 0 || lineCount == 0)
    bytes = 0;
  else if (lineCount <= block.size() / lineLength)
    bytes = lineLength * lineCount;
  std::fill(block.begin(), block.begin() + static_cast<std::ptrdiff_t>(bytes), '\0');
}

}  // namespace screen
