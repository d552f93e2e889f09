// The reader takes the operator's copies from one search of the folder's
// names, made again after each message: copies under names of foreign case
// are read, and what other terminals did while a message was shown (a copy
// sent, one withdrawn) shows when its number's turn comes.
#include <gtest/gtest.h>

#include <filesystem>

#include "messages/MessageReader.h"
#include "messages/tests/MessagingFixture.h"

namespace messages {
namespace {

using msgtest::Snap;
namespace fs = std::filesystem;

class ReaderTurns : public msgtest::MessagingTest {
 public:
  RecipientGroups groups;
  ReaderTurns() {
    setOperators({{0, "BOSS"}, {3, "ANN"}, {5, "CARL"}});
    logIn(3);
  }
  bool read() {
    return run([&] { readMessages(s, false, groups); });
  }
};

TEST_F(ReaderTurns, CopiesUnderForeignNamesAreReadByTheirNumbers) {
  putMessage("mess03.002", 5, {"small letters"});
  putMessage("MESS03.007", 0, {"capitals"});
  putMessage("Mess03.007", 5, {"the twin, which the number does not name"});
  putMessage("MESS03.05", 5, {"no number of three digits"});
  putMessage("MESS03.101", 5, {"beyond the last number read"});
  for (int k = 0; k < 200; ++k) putMessage("MESS05." + std::to_string(100 + k), 0, {"for CARL"});
  Snap first, second;
  hm.call(take(first));
  enter().call(take(second));
  enter();
  ASSERT_TRUE(read());  // a third message would wait for a key that never comes
  EXPECT_TRUE(hm.scriptDone());
  ASSERT_TRUE(first.taken && second.taken);
  EXPECT_TRUE(first.rowHas(4, "small letters"));
  EXPECT_TRUE(second.rowHas(4, "capitals"));
}

TEST_F(ReaderTurns, WhatOtherTerminalsDidMeanwhileShowsInItsTurn) {
  putMessage("MESS03.000", 5, {"first"});
  putMessage("MESS03.004", 0, {"withdrawn while the first was shown"});
  putMessage("MESS03.009", 0, {"third"});
  Snap first, second, third;
  hm.call(take(first));
  hm.call([&](platform::HeadlessMachine&) {
    fs::remove(hostFile("MESS03.004"));
    putMessage("MESS03.006", 5, {"sent while the first was shown"});
  });
  enter().call(take(second));
  enter().call(take(third));
  enter();
  ASSERT_TRUE(read());
  EXPECT_TRUE(hm.scriptDone());
  EXPECT_TRUE(first.rowHas(4, "first"));
  EXPECT_TRUE(second.rowHas(4, "sent while the first was shown"));
  EXPECT_TRUE(third.rowHas(4, "third"));
}

}  // namespace
}  // namespace messages
