// Faults in prompted input that the field table lets through: both ends of
// the admitted range are admitted.
#include <gtest/gtest.h>

#include <string>

#include "platform/Headless.h"
#include "screen/Prompt.h"
#include "screen/Toolkit.h"

namespace screen {
namespace {

TEST(InputFieldRange, TheLowestAndHighestCodesAreAdmitted) {
  struct {
    const char* typed;
    int lowest, highest;
    const char* want;
    int bells;
  } cases[] = {
      {"09\r", 48, 57, "09", 0},     {"/:\r", 48, 57, "", 2},
      {"az\r", 65, 90, "AZ", 0},     {"Y\r", 89, 89, "Y", 0},
      {"\xFE\r", 1, 254, "\xFE", 0}, {" \r", 32, 90, " ", 0},
  };
  for (const auto& c : cases) {
    platform::HeadlessMachine h;
    Toolkit tk{h.machine(), shellColours(true)};
    h.type(c.typed);
    std::string buffer;
    EXPECT_EQ(inputField(tk, buffer, 20, 10, 8, false, c.lowest, c.highest, 15, 5), 13) << c.typed;
    EXPECT_EQ(buffer, c.want) << c.typed;
    EXPECT_EQ(h.bells(), c.bells) << c.typed;
  }
}

}  // namespace
}  // namespace screen
