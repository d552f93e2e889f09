/*
 * Plays scripted keys into the message reader and compares the screens, the printed bytes and the
 * files that remain. A test plants copies for operator 3, queues keys and screen captures on `hm`,
 * and then starts the reader, which runs to its end before any check is made. The script must
 * therefore be complete beforehand, and a capture has to stand between the key that draws a screen
 * and the key that leaves it. Checking scriptDone shows that the reader used up the keys and did
 * not end early.
 */
#include "messages/MessageReader.h"

#include <gtest/gtest.h>

#include "messages/tests/MessagingFixture.h"

namespace messages {
namespace {

using msgtest::Snap;
namespace scan = platform::scan;

// Operator 3, ANN, is logged in for these tests, so the reader works on the MESS03 files. On the
// recipient grid the names stand in sorted order: ANN first, then BOSS, then CARL, who is two
// steps down.
class ReaderTest : public msgtest::MessagingTest {
 public:
  RecipientGroups groups;
  const std::string rule = std::string(76, '-') + "\r\n";

  ReaderTest() {
    // The part from "@" on is not shown: the screens and print-outs below expect plain CARL.
    setOperators({{0, "BOSS"}, {3, "ANN"}, {5, "CARL@EAST"}});  // sorted: ANN, BOSS, CARL
    logIn(3);
  }
  // Copies for ANN: 000 from CARL, 004 and 100 from BOSS, and 101 that the reader never visits.
  void putFour() {
    // The gaps between 000, 004 and 100 make the reader skip unused numbers. The empty middle line
    // must survive on screen and paper, and the marks for 3 and 5 are what the recipient grid
    // shows later.
    putMessage("MESS03.000", 5, {"Hello", "", "World"}, marks({3, 5}));
    putMessage("MESS03.004", 0, {"Second"});
    putMessage("MESS03.100", 0, {"Third"});
    putMessage("MESS03.101", 5, {"Beyond"});
  }
  // The printed form of one message: an empty line, the heading, an empty line, the text and the
  // rule. The form feed is left out because it comes once per print job, so callers add it after
  // the last block.
  std::string block(const std::string& from, const std::vector<std::string>& lines) {
    std::string b = "\r\nFROM:" + from + "   TO:ANN   " + header + "\r\n\r\n";
    for (const auto& l : lines) b += l + "\r\n";
    return b + rule;
  }
  bool read(bool printAll) {
    return run([&] { readMessages(s, printAll, groups); });
  }
};

TEST_F(ReaderTest, ShowsCopies000To100InOrderOnTheReaderScreen) {
  putFour();
  Snap first, second, third;
  // The first capture needs no key, since the reader opens on copy 000. Three Enters pass 000, 004
  // and 100, and the third ends the run without showing 101.
  hm.call(take(first));
  enter().call(take(second));
  enter().call(take(third));
  enter();
  ASSERT_TRUE(read(false));
  EXPECT_TRUE(hm.scriptDone());

  EXPECT_EQ(first.textAt(1, 33, 14), " READ MESSAGE ");
  EXPECT_EQ(first.attr(1, 33), attrOf(colours().screenTitle));
  EXPECT_EQ(first.attr(1, 1), attrOf(colours().screenFrame));
  EXPECT_EQ(first.textAt(2, 4, 10), "FROM:CARL ");
  EXPECT_EQ(first.textAt(2, 56, 22), header);
  EXPECT_EQ(first.attr(2, 4), attrOf(colours().plainText));
  EXPECT_EQ(first.attr(3, 4), attrOf(colours().windowFrame));
  EXPECT_EQ(first.attr(15, 6), attrOf(colours().shadow));  // the box's shadow
  EXPECT_EQ(first.textAt(4, 5, 6), "Hello ");
  EXPECT_EQ(first.textAt(6, 5, 5), "World");
  EXPECT_EQ(first.attr(4, 5), attrOf(colours().editText));
  EXPECT_EQ(first.attr(13, 76), attrOf(colours().editText));
  EXPECT_EQ(first.textAt(23, 3, 74),
            "P)rint  R)eply  D)elete  E)dit & return  C)opy  S)top  ENTER)next message:");
  EXPECT_EQ(first.attr(23, 3), attrOf(colours().messageBox));
  // Cursor positions count from 0 but textAt counts from 1. The 74-character prompt starts in
  // column 3 and ends in column 76, so the cursor waits in column 77, given here as 76.
  EXPECT_EQ(first.page.cursorRow(), 22);
  EXPECT_EQ(first.page.cursorColumn(), 76);

  EXPECT_EQ(second.textAt(2, 4, 10), "FROM:BOSS ");
  EXPECT_EQ(second.textAt(4, 5, 7), "Second ");
  EXPECT_EQ(third.textAt(4, 5, 6), "Third ");
  EXPECT_TRUE(hm.printed().empty());
  EXPECT_EQ(messageFiles().size(), 4u);  // nothing deleted
}

TEST_F(ReaderTest, WithNoCopyUpTo100TheReaderReturnsAtOnceAndPrintAllPrintsAFormFeed) {
  // Neither file is within reach: 101 is past the last number visited and ABC is no number.
  putMessage("MESS03.101", 5, {"Beyond"});
  writeHost("MESS03.ABC", "foreign");
  ASSERT_TRUE(read(false));
  EXPECT_EQ(hm.row(1), std::string(80, ' '));  // nothing drawn
  EXPECT_TRUE(hm.printed().empty());

  Snap question;
  hm.call(take(question));
  enter();
  // With nothing to print, the form feed is still sent and the question still asked. Answering yes
  // deletes nothing, as no copy was printed.
  ASSERT_TRUE(read(true));
  EXPECT_EQ(hm.printed(), "\f");
  EXPECT_TRUE(question.pageHas("Delete all printed messages (Y/N [Enter]=Y)"));
  EXPECT_EQ(messageFiles(), (std::vector<std::string>{"MESS03.101", "MESS03.ABC"}));
}

TEST_F(ReaderTest, PrintAllPrintsEveryBlockAndDeletesOnlyOnYesOrEnter) {
  putFour();
  // Three blocks share a single form feed at the end. Copy 101 is absent from the job and also
  // survives the deletion.
  const std::string job = block("CARL", {"Hello", "", "World"}) + block("BOSS", {"Second"}) +
                          block("BOSS", {"Third"}) + "\f";
  const int bellsBefore = hm.bells();
  hm.type("n");
  ASSERT_TRUE(read(true));
  EXPECT_EQ(hm.printed(), job);
  EXPECT_EQ(hm.bells(), bellsBefore + 1);
  EXPECT_EQ(messageFiles().size(), 4u);

  enter();
  ASSERT_TRUE(read(true));
  // The printer output accumulates over both runs, so the first job is still in front of the
  // second.
  EXPECT_EQ(hm.printed(), job + job);
  EXPECT_EQ(messageFiles(), (std::vector<std::string>{"MESS03.101"}));
}

TEST_F(ReaderTest, PrintThenNoKeepsTheCopyAndShowsTheNext) {
  putFour();
  Snap asked, next;
  // Printing leads straight to the delete question. "N" keeps the copy and moves on, so the next
  // screen shows "Second" and not the same message again.
  hm.type("p").call(take(asked));
  hm.type("N").call(take(next));
  hm.type("S");
  ASSERT_TRUE(read(false));
  EXPECT_TRUE(asked.pageHas("Delete message..Are you sure (Y/N [Enter]=Y)"));
  EXPECT_EQ(next.textAt(4, 5, 6), "Second");
  EXPECT_EQ(hm.printed(), block("CARL", {"Hello", "", "World"}) + "\f");
  EXPECT_EQ(messageFiles().size(), 4u);
}

TEST_F(ReaderTest, DeleteAsksAndDeletesOnYesOrEnter) {
  putFour();
  // Yes removes 000, no keeps 004, and Enter counts as yes and removes 100. No "S" is needed,
  // because the reader ends by itself after number 100.
  hm.type("D").type("y");
  hm.type("d").type("n");
  hm.type("D");
  enter();
  ASSERT_TRUE(read(false));
  EXPECT_EQ(messageFiles(), (std::vector<std::string>{"MESS03.004", "MESS03.101"}));
  EXPECT_TRUE(hm.printed().empty());
}

TEST_F(ReaderTest, StopAndEscEndTheRunWithMessagesLeft) {
  putFour();
  enter();
  hm.type("s");
  ASSERT_TRUE(read(false));
  EXPECT_TRUE(hm.scriptDone());
  esc();
  ASSERT_TRUE(read(false));
  EXPECT_TRUE(hm.scriptDone());
  EXPECT_EQ(messageFiles().size(), 4u);
}

TEST_F(ReaderTest, ReplyGoesToTheSenderWithABlankRecipientLineAndTheMessageIsShownAgain) {
  putFour();
  Snap replying, again;
  // Esc finishes the reply and sends it. Replying does not move on: the same message is drawn
  // again and can be answered a second time.
  hm.type("R").call(take(replying));
  hm.type("Thanks, see you.");
  esc().call(take(again));
  // This reply leaves its first two lines empty and is not sent, so MESS05.000 remains the sole
  // file in CARL's mailbox.
  hm.type("r");
  down(2).type("third line only");
  esc();
  hm.type("S");
  ASSERT_TRUE(read(false));
  EXPECT_TRUE(replying.rowHas(16, "ENTER YOUR MESSAGE HERE"));
  EXPECT_EQ(replying.textAt(4, 5, 5), "Hello");  // the message stays visible above
  EXPECT_EQ(again.textAt(2, 4, 10), "FROM:CARL ");
  EXPECT_EQ(again.textAt(17, 5, 10), std::string(10, ' '));  // redrawn from scratch
  EXPECT_EQ(messageFiles(),
            (std::vector<std::string>{"MESS03.000", "MESS03.004", "MESS03.100", "MESS03.101", "MESS05.000"}));
  EXPECT_EQ(readHost("MESS05.000"), messageBytes(3, nobody, {"Thanks, see you."}));
}

TEST_F(ReaderTest, EditAndReturnDeletesTheCopyEvenWhenNobodyIsChosen) {
  putFour();
  Snap editing, next;
  // The first Esc leaves the text for the recipient grid, where the sender is already marked.
  // Space takes that mark away, and with no recipient left the edit creates no file but still
  // removes the original.
  hm.type("E").call(take(editing));
  esc();
  down(2);
  space();  // CARL, the sender, was marked: now nobody is
  esc().call(take(next));
  hm.type("S");
  ASSERT_TRUE(read(false));
  EXPECT_EQ(editing.textAt(2, 4, 8), "TO:CARL ");
  EXPECT_EQ(editing.textAt(4, 5, 5), "Hello");
  EXPECT_EQ(next.textAt(4, 5, 6), "Second");
  EXPECT_EQ(messageFiles(), (std::vector<std::string>{"MESS03.004", "MESS03.100", "MESS03.101"}));
}

TEST_F(ReaderTest, ACopyEditedToOneselfIsShownLaterInTheSameRun) {
  putFour();
  Snap mine;
  // The original still holds number 000 when the new copies are written, so ANN's own copy becomes
  // 001. The reader goes upwards and meets it next, before 004, now with ANN as the sender.
  hm.type("E").key(scan::end, 0).type("!");
  esc();
  space();  // ANN, oneself, besides CARL
  esc().call(take(mine));
  hm.type("S");
  ASSERT_TRUE(read(false));
  EXPECT_EQ(mine.textAt(4, 5, 7), "Hello! ");
  EXPECT_EQ(mine.textAt(2, 4, 9), "FROM:ANN ");
  EXPECT_FALSE(hostExists("MESS03.000"));
  EXPECT_EQ(readHost("MESS03.001"), messageBytes(3, marks({3, 5}), {"Hello!", "", "World"}));
  EXPECT_EQ(readHost("MESS05.000"), messageBytes(3, marks({3, 5}), {"Hello!", "", "World"}));
}

TEST_F(ReaderTest, AnEditThatCouldNotBeSentKeepsTheOriginal) {
  putFour();
  // CARL's mailbox is full: his copy cannot be written.
  for (int k = 0; k <= 999; ++k) {
    char name[16];
    std::snprintf(name, sizeof name, "MESS05.%03d", k);
    writeHost(name, "x");
  }
  Snap again;
  // Two Escs leave the text and the grid with CARL marked, and Enter answers the failure notice.
  // The original may be deleted only after a successful send, otherwise the text would be lost.
  hm.type("E");
  esc();
  esc();
  enter();  // "MESSAGE NOT SENT TO 05..."
  hm.call(take(again));
  hm.type("S");
  ASSERT_TRUE(read(false));
  EXPECT_TRUE(hostExists("MESS03.000"));
  EXPECT_EQ(again.textAt(4, 5, 5), "Hello");
}

TEST_F(ReaderTest, CopyShowsTheRecipientsOnTheGridThenTheMessageAgain) {
  putFour();
  Snap grid, again;
  // The marks come from the recipient line stored in the message: 3 and 5 are marked, and BOSS
  // between them is not. Enter returns to the same message.
  hm.type("c").call(take(grid));
  enter().call(take(again));
  hm.type("S");
  ASSERT_TRUE(read(false));
  EXPECT_TRUE(grid.rowHas(8, " OPERATORS "));
  EXPECT_EQ(grid.textAt(9, 4, 14), "|ANN          ");
  EXPECT_EQ(grid.attr(9, 4), markedAttr);
  EXPECT_EQ(grid.attr(10, 4), attrOf(colours().operatorGrid));  // BOSS
  EXPECT_EQ(grid.attr(11, 4), markedAttr);                      // CARL
  EXPECT_EQ(grid.attr(21, 64), attrOf(colours().operatorGrid));
  EXPECT_EQ(grid.textAt(22, 4, 11), "Press ENTER");
  EXPECT_EQ(grid.attr(22, 4), attrOf(colours().messageBox));
  EXPECT_EQ(grid.textAt(23, 3, 76), std::string(76, ' '));
  EXPECT_EQ(again.textAt(1, 33, 14), " READ MESSAGE ");
  EXPECT_EQ(again.textAt(2, 4, 10), "FROM:CARL ");
}

TEST_F(ReaderTest, APrinterThatIsNotReadyShowsTheErrorAndTheMessageAgain) {
  putFour();
  hm.setPrinterReady(false);
  Snap error, again;
  hm.type("P").call(take(error));
  enter().call(take(again));
  // Runs as a step of the script, so the printer becomes ready between the failed "P" and the
  // second one.
  hm.call([](platform::HeadlessMachine& m) { m.setPrinterReady(true); });
  hm.type("P").type("N");
  hm.type("S");
  ASSERT_TRUE(read(false));
  EXPECT_TRUE(error.pageHas("PRINTER ERROR..PLEASE TURN ON PRINTER AND PRESS ENTER."));
  EXPECT_FALSE(again.pageHas("Delete message"));
  EXPECT_EQ(again.textAt(4, 5, 5), "Hello");
  EXPECT_EQ(hm.printed(), block("CARL", {"Hello", "", "World"}) + "\f");
  EXPECT_EQ(messageFiles().size(), 4u);
}

TEST_F(ReaderTest, AReaderWhosePrinterTookNothingSendsNoFormFeed) {
  putFour();
  hm.setPrinterReady(false);
  hm.type("P");
  enter();  // the printer error
  hm.type("S");
  // If the reader sent a form feed on leaving, the printer error would need one more Enter than
  // the script holds.
  ASSERT_TRUE(read(false));  // no second error for a form feed waits for a key
  EXPECT_TRUE(hm.scriptDone());
  EXPECT_TRUE(hm.printed().empty());
  EXPECT_EQ(messageFiles().size(), 4u);
}

TEST_F(ReaderTest, PrintAllOnAPrinterThatIsNotReadyDeletesNothing) {
  putFour();
  hm.setPrinterReady(false);
  for (int i = 0; i < 4; ++i) enter();  // three messages and the form feed fail
  Snap question;
  hm.call(take(question));
  // Enter means yes here, yet the files stay, because deletion covers just the copies that were
  // really printed.
  enter();
  ASSERT_TRUE(read(true));
  EXPECT_TRUE(hm.scriptDone());
  EXPECT_TRUE(question.pageHas("Delete all printed messages (Y/N [Enter]=Y)"));
  EXPECT_TRUE(hm.printed().empty());
  EXPECT_EQ(messageFiles().size(), 4u);
}

TEST_F(ReaderTest, ADamagedHeaderIsShownAndNotAnswered) {
  // The header does not begin with digits, so there is no sender and no mailbox to reply to. The
  // message can be displayed, but trying to answer it rings the bell once and creates no file.
  writeHost("MESS03.000", "??garbage\r\n" + nobody + "\r\nStill readable\r\n");
  const int bellsBefore = hm.bells();
  hm.type("R").type("answer");
  esc();
  hm.type("S");
  ASSERT_TRUE(read(false));
  EXPECT_EQ(hm.bells(), bellsBefore + 1);
  EXPECT_EQ(messageFiles(), (std::vector<std::string>{"MESS03.000"}));
}

}  // namespace
}  // namespace messages
