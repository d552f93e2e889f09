// The status screen lists only copies that hold a message: a file whose
// header names the operator but that holds no text line is no message.
#include <gtest/gtest.h>

#include <cstdio>

#include "messages/MessageStatus.h"
#include "messages/tests/StatusFixture.h"

namespace messages {
namespace {

using msgtest::Snap;

using StatusTextless = msgtest::StatusScreenTest;

TEST_F(StatusTextless, AHeaderWithoutTextIsNotListed) {
  putMessage("MESS05.000", 3, {"Meeting at ten"}, marks({5}));
  writeHost("MESS00.000", "03");  // his header, nothing after it
  Snap page;
  hm.call(take(page));
  enter();
  ASSERT_TRUE(run([&] { messageStatus(s, groups); }));
  EXPECT_NE(page.row(4).find("CARL"), std::string::npos) << page.row(4);
  EXPECT_EQ(page.row(5).find("BOSS"), std::string::npos) << page.row(5);
  EXPECT_EQ(page.row(5).find("02)"), std::string::npos) << page.row(5);
}

}  // namespace
}  // namespace messages
