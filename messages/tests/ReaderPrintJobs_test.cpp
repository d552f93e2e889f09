// The reader's printing: each "P" is a print job of its own, and a message
// counts as printed (and is offered for deletion) only when the printer took
// the whole job; print-all is one job, and nothing of a refused one is
// deleted. A reply to a message whose header names no sender is refused in a
// message box before anything is typed.
#include <gtest/gtest.h>

#include "messages/MessageReader.h"
#include "messages/tests/MessagingFixture.h"

namespace messages {
namespace {

using msgtest::Snap;
using msgtest::take;

class ReaderPrintJobs : public msgtest::MessagingTest {
 public:
  RecipientGroups groups;

  ReaderPrintJobs() {
    setOperators({{0, "BOSS"}, {3, "ANN"}, {5, "CARL"}});
    logIn(3);
    putMessage("MESS03.000", 5, {"Hello"});
    putMessage("MESS03.001", 0, {"Second"});
  }
  bool read(bool printAll) {
    return run([&] { readMessages(s, printAll, groups); });
  }
  static bool endsWithFormFeed(const std::string& job) { return !job.empty() && job.back() == '\f'; }
};

TEST_F(ReaderPrintJobs, EachPrintIsAJobOfItsOwnAndIsOfferedForDeletionOnceTaken) {
  Snap asked;
  hm.type("P").call(take(asked));
  hm.type("N");
  hm.type("P").type("Y");
  ASSERT_TRUE(read(false));
  EXPECT_TRUE(hm.scriptDone());
  EXPECT_TRUE(asked.pageHas("Delete message..Are you sure (Y/N [Enter]=Y)"));
  ASSERT_EQ(hm.printJobs().size(), 2u);
  EXPECT_NE(hm.printJobs()[0].find("Hello"), std::string::npos);
  EXPECT_NE(hm.printJobs()[1].find("Second"), std::string::npos);
  EXPECT_TRUE(endsWithFormFeed(hm.printJobs()[0]));
  EXPECT_TRUE(endsWithFormFeed(hm.printJobs()[1]));
  EXPECT_EQ(hm.printed(), hm.printJobs()[0] + hm.printJobs()[1]);  // no form feed of its own at the end
  EXPECT_EQ(messageFiles(), (std::vector<std::string>{"MESS03.000"}));
}

TEST_F(ReaderPrintJobs, AJobThePrinterRefusedIsNotPrintedAndNotOfferedForDeletion) {
  hm.setPrinterRefusesJobs(true);
  Snap error, again;
  hm.type("P").call(take(error));
  enter().call(take(again));
  hm.type("S");
  ASSERT_TRUE(read(false));
  EXPECT_TRUE(hm.scriptDone());
  EXPECT_TRUE(error.pageHas("PRINTER ERROR"));
  EXPECT_FALSE(again.pageHas("Delete message"));
  EXPECT_EQ(again.textAt(4, 5, 5), "Hello");  // shown again, to be printed later
  EXPECT_EQ(messageFiles(), (std::vector<std::string>{"MESS03.000", "MESS03.001"}));
}

TEST_F(ReaderPrintJobs, PrintAllIsOneJobAndARefusedOneDeletesNothingAndAsksNothing) {
  enter();  // delete all printed
  ASSERT_TRUE(read(true));
  ASSERT_EQ(hm.printJobs().size(), 1u);
  EXPECT_EQ(hm.printJobs()[0], hm.printed());
  EXPECT_TRUE(messageFiles().empty());

  putMessage("MESS03.000", 5, {"Hello"});
  putMessage("MESS03.001", 0, {"Second"});
  hm.setPrinterRefusesJobs(true);
  // The printer error; nothing was printed, so nothing is offered for
  // deletion: a question would wait for a key the script does not give.
  enter();
  ASSERT_TRUE(read(true));
  EXPECT_TRUE(hm.scriptDone());
  EXPECT_EQ(hm.printJobs().size(), 2u);
  EXPECT_EQ(messageFiles(), (std::vector<std::string>{"MESS03.000", "MESS03.001"}));
}

TEST_F(ReaderPrintJobs, AReplyToAMessageThatNamesNoSenderIsRefusedInAMessageBox) {
  writeHost("MESS03.000", "??garbage\r\n" + nobody + "\r\nStill readable\r\n");
  writeHost("MESS03.001", "");  // no text: not a message
  const int bellsBefore = hm.bells();
  Snap box;
  hm.type("R").call(take(box));
  enter();  // the box
  hm.type("S");
  ASSERT_TRUE(read(false));
  EXPECT_TRUE(hm.scriptDone());  // no editor was opened to type into
  EXPECT_TRUE(box.pageHas("REPLY NOT POSSIBLE..MESSAGE NAMES NO SENDER..PRESS ENTER"));
  EXPECT_FALSE(box.pageHas("ENTER YOUR MESSAGE HERE"));
  EXPECT_EQ(hm.bells(), bellsBefore + 1);
  EXPECT_EQ(messageFiles(), (std::vector<std::string>{"MESS03.000", "MESS03.001"}));
}

}  // namespace
}  // namespace messages
