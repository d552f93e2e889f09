/*
 * Small text routines that follow C string rules on sized text: the search, cutting and name
 * functions first run their input through untilZero, so nothing after a zero byte counts. The two
 * trimming functions change the caller's string in place, and clearTextBlock zeroes fixed-size
 * line slots. None of them keeps state between calls.
 */
#include "screen/TextHelpers.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

namespace screen {

namespace {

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

std::string formatted(const char* format, ...) {
  va_list args;
  va_start(args, format);
  // The first vsnprintf pass only measures and uses up args, so the second pass needs its own
  // copy. A negative length, which signals a formatting error, gives an empty string just as zero
  // does.
  va_list again;
  va_copy(again, args);
  const int length = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  std::string out;
  if (length > 0) {
    out.resize(static_cast<size_t>(length));
    std::vsnprintf(out.data(), out.size() + 1, format, again);
  }
  va_end(again);
  return out;
}

int findChar(std::string_view text, char ch) {
  text = untilZero(text);
  if (ch == '\0') return -1;
  const size_t at = text.find(ch);
  return at == std::string_view::npos ? -1 : static_cast<int>(at);
}

// Returns a zero-based index, folding only a to z. An empty pattern matches at 0, except in an
// empty text, where the loop never runs and the result is -1.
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
  if (start < 0 || static_cast<size_t>(start) + 1 > text.size()) return std::nullopt;
  const size_t wanted = std::min(static_cast<size_t>(std::max(length, 0)), substringLimit);
  return std::string(text.substr(static_cast<size_t>(start), wanted));
}

std::string nameBeforeAt(std::string_view text) {
  // The cut to 49 characters comes before the search, so an '@' further on is not seen and the
  // first 49 characters come back.
  text = untilZero(text).substr(0, std::min(untilZero(text).size(), nameLimit));
  const size_t at = text.find('@');
  return std::string(at == std::string_view::npos ? text : text.substr(0, at));
}

int trimTrailingSpaces(std::string& text) {
  const int before = static_cast<int>(text.size());
  const size_t last = text.find_last_not_of(' ');
  text.erase(last == std::string::npos ? 0 : last + 1);
  return before;
}

void stripNewline(std::string& text) {
  if (!text.empty() && text.back() == '\n') text.pop_back();
}

void clearTextBlock(std::span<char> block, size_t lineLength, size_t lineCount) {
  // Guard the product against overflow as well as the block's size.
  size_t bytes = block.size();
  // Dividing avoids a product that could wrap. With a block of 10 bytes and lines of 4, 10 / 4 is
  // 2: two lines clear 8 bytes, while three keep the preset size and clear all 10.
  if (lineLength == 0 || lineCount == 0)
    bytes = 0;
  else if (lineCount <= block.size() / lineLength)
    bytes = lineLength * lineCount;
  std::fill(block.begin(), block.begin() + static_cast<std::ptrdiff_t>(bytes), '\0');
}

}  // namespace screen
