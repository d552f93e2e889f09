// Faults in the string helpers that the main helper tests let through.
#include <gtest/gtest.h>

#include <string>

#include "screen/Helpers.h"

namespace screen {
namespace {

// A match must lie wholly inside the text: the bytes after a view's end
// (here the rest of the buffer it was cut from) never complete it.
TEST(FindTextNoCase, NeverMatchesPastTheEndOfTheText) {
  const std::string buffer = "xxABCDEF";
  struct {
    size_t length;
    const char* pattern;
    int want;
  } cases[] = {
      {4, "abcd", -1}, {5, "abcd", -1}, {6, "abcd", 2},
      {2, "xxA", -1},  {3, "xxA", 0},   {7, "EF", -1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(findTextNoCase(std::string_view(buffer).substr(0, c.length), c.pattern), c.want)
        << c.length << " " << c.pattern;
}

}  // namespace
}  // namespace screen
