#pragma once
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace screen {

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
// printf's text for the format, whole whatever its length; the compiler checks
// the arguments against the format.
[[gnu::format(printf, 1, 2)]] std::string formatted(const char* format, ...);

}  // namespace screen
