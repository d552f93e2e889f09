#include <gtest/gtest.h>

#include <string>

#include "admin/GroupFile.h"
#include "platform/DosText.h"

namespace {

// A group name becomes a file path, so it must pass exactly the check that
// guards every DOS file name: a character one takes and the other refuses
// would let a name through to the disk that no other part would write.
TEST(GroupNameCheck, AgreesWithTheFileNameCheckForEveryByte) {
  for (int b = 1; b < 256; ++b) {
    const char c = static_cast<char>(b);
    for (const std::string& name : {std::string(1, c), "A" + std::string(1, c) + "B"}) {
      const std::string upper = platform::dostext::upperCased(name);
      EXPECT_EQ(admin::isGroupName(name),
                platform::dostext::isPlainName(upper, admin::groupNameWidth))
          << "byte " << b;
    }
  }
}

TEST(GroupNameCheck, LengthAndTrailingBlanks) {
  EXPECT_TRUE(admin::isGroupName("abcdefgh"));
  EXPECT_FALSE(admin::isGroupName("ABCDEFGHI"));
  EXPECT_TRUE(admin::isGroupName("TEAM  "));  // typed into a fixed-width field
  EXPECT_FALSE(admin::isGroupName("TE AM"));
  EXPECT_FALSE(admin::isGroupName(""));
}

}  // namespace
