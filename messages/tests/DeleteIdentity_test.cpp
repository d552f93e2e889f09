// Deleting only the copy that was shown: when another terminal withdraws the
// copy and a new message takes its number between the showing and the
// delete, the status "D" and "E", the reader's "D" and "E" and print-all's
// "delete printed" leave the new message alone.
#include <gtest/gtest.h>

#include <cstdio>

#include "messages/MessageReader.h"
#include "messages/MessageStatus.h"
#include "messages/tests/MessagingFixture.h"

namespace messages {
namespace {

using msgtest::Snap;
namespace scan = platform::scan;

class DeleteIdentity : public msgtest::MessagingTest {
 public:
  RecipientGroups groups;

  DeleteIdentity() {
    setOperators({{0, "BOSS"}, {3, "ANN"}, {5, "CARL"}});
    logIn(3);
  }
  // What the other terminal leaves under a number: a new message, by the
  // same sender or another, a second later or with other words.
  void swapIn(const std::string& name, const std::string& bytes) {
    hm.call([this, name, bytes](platform::HeadlessMachine&) { writeHost(name, bytes); });
  }
  bool status() {
    return run([&] { messageStatus(s, groups); });
  }
  bool read(bool printAll) {
    return run([&] { readMessages(s, printAll, groups); });
  }
};

// The new message under the shown number differs in one field each time.
struct Swap {
  const char* what;
  int sender;
  const char* when;
  std::vector<std::string> lines;
};
const Swap swaps[] = {
    {"other words", 3, " 6-15-1993  9:30:00 am", {"Other words"}},
    {"a second later", 3, " 6-15-1993  9:30:01 am", {"Old words"}},
    {"another sender", 0, " 6-15-1993  9:30:00 am", {"Old words"}},
    {"one more line", 3, " 6-15-1993  9:30:00 am", {"Old words", "and more"}},
};

TEST_F(DeleteIdentity, StatusDeleteLeavesANewMessageUnderTheListedNumber) {
  for (const Swap& w : swaps) {
    SCOPED_TRACE(w.what);
    putMessage("MESS05.000", 3, {"Old words"});
    const std::string other = messageBytes(w.sender, nobody, w.lines, w.when);
    swapIn("MESS05.000", other);
    hm.type("D").type("1\r");
    enter();
    ASSERT_TRUE(status());
    EXPECT_TRUE(hm.scriptDone());
    EXPECT_EQ(readHost("MESS05.000"), other);
  }
  // Unchanged, the listed copy goes.
  putMessage("MESS05.000", 3, {"Old words"});
  hm.type("D").type("1\r");
  enter();
  ASSERT_TRUE(status());
  EXPECT_TRUE(messageFiles().empty());
}

TEST_F(DeleteIdentity, StatusEditOfANumberThatNowHoldsAnotherMessageOnlyBeeps) {
  putMessage("MESS05.000", 3, {"Old words"}, marks({5}));
  const std::string other = messageBytes(3, marks({5}), {"Newer words"});
  swapIn("MESS05.000", other);
  const int bellsBefore = hm.bells();
  hm.type("E").type("1\r");
  ASSERT_TRUE(status());
  EXPECT_TRUE(hm.scriptDone());  // no editor was opened
  EXPECT_EQ(hm.bells(), bellsBefore + 1);
  EXPECT_EQ(messageFiles(), (std::vector<std::string>{"MESS05.000"}));
  EXPECT_EQ(readHost("MESS05.000"), other);
}

TEST_F(DeleteIdentity, ReaderDeleteLeavesANewMessageUnderTheShownNumber) {
  for (const Swap& w : swaps) {
    SCOPED_TRACE(w.what);
    putMessage("MESS03.000", 3, {"Old words"});
    const std::string other = messageBytes(w.sender, nobody, w.lines, w.when);
    swapIn("MESS03.000", other);  // while the reader shows the old one
    hm.type("D").type("y");  // the reader goes on past it: the new one waits for the next visit
    ASSERT_TRUE(read(false));
    EXPECT_TRUE(hm.scriptDone());
    EXPECT_EQ(readHost("MESS03.000"), other);
  }
}

TEST_F(DeleteIdentity, ReaderEditSendsTheEditedCopiesAndLeavesANewMessageUnderTheShownNumber) {
  putMessage("MESS03.000", 5, {"Hello"}, marks({3, 5}));
  const std::string other = messageBytes(0, nobody, {"From BOSS, meanwhile"});
  Snap next;
  hm.type("E");
  swapIn("MESS03.000", other);
  esc();
  esc().call(take(next));  // sent to CARL, the sender, marked from the start
  hm.type("S");
  ASSERT_TRUE(read(false));
  EXPECT_TRUE(hm.scriptDone());
  EXPECT_EQ(readHost("MESS03.000"), other);
  EXPECT_EQ(next.textAt(4, 5, 20), "From BOSS, meanwhile");
  EXPECT_EQ(readHost("MESS05.000"), messageBytes(3, marks({5}), {"Hello"}));
}

TEST_F(DeleteIdentity, PrintAllDeletesOnlyTheCopiesStillHoldingWhatWasPrinted) {
  putMessage("MESS03.000", 5, {"First"});
  putMessage("MESS03.001", 5, {"Second"});
  putMessage("MESS03.002", 0, {"Third"});
  const std::string other = messageBytes(0, nobody, {"Came after the printout"});
  swapIn("MESS03.001", other);  // at the question, after printing
  enter();
  ASSERT_TRUE(read(true));
  EXPECT_TRUE(hm.scriptDone());
  EXPECT_EQ(messageFiles(), (std::vector<std::string>{"MESS03.001"}));
  EXPECT_EQ(readHost("MESS03.001"), other);
}

}  // namespace
}  // namespace messages
