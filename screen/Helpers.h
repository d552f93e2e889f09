#pragma once
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "screen/Toolkit.h"

namespace screen {

// "NUM CAPS SCROLL" with blanks for the locks that are off: always 15 characters.
std::string keyboardStatusText(Toolkit& t);
// Today's date in the country's order, e.g. " 7-04-1989"; at most 10 characters.
std::string formatDate(Toolkit& t);
// The current time on the 12-hour clock, e.g. " 9:05 am" or "12:30:05 am".
std::string formatTime(Toolkit& t, bool seconds);
// The same texts for a given date and time, for callers that hold one.
std::string formatDateOf(const platform::DateTime& d, int dateOrder);
std::string formatTimeOf(const platform::DateTime& d, bool seconds);

int findChar(std::string_view text, char ch);
int findTextNoCase(std::string_view text, std::string_view pattern);
// None when the text has fewer than start + 1 characters; else at most length characters from
// start.
std::optional<std::string> substringOf(std::string_view text, int start, int length);
std::string nameBeforeAt(std::string_view text);
// Removes trailing blanks in place; returns the length before trimming.
int trimTrailingSpaces(std::string& text);
void stripNewline(std::string& text);
// Empties every line of a block of fixed-size line slots: lineCount * lineLength
// bytes become zero (never more than the block holds).
void clearTextBlock(std::span<char> block, size_t lineLength, size_t lineCount);
// The text of a fixed-size field: everything before its first zero byte.
std::string_view untilZero(std::string_view text);

}  // namespace screen
