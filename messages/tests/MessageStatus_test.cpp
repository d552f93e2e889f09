/*
 * Covers the status screen, where an operator sees the copies sent by him that still wait in other
 * mailboxes and can withdraw or edit them. The first tests check the line layout and the file name
 * rule on their own. The others plant copies, queue keys and captures, and run the screen through
 * status(). Operator 3 is the sender whose copies appear: the recipient of an entry comes from the
 * file name, the sender from the header inside the file. As the keys are played while the screen
 * runs, they must be queued first.
 */
#include "messages/MessageStatus.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "messages/tests/StatusFixture.h"

namespace messages {
namespace {

using msgtest::Snap;
namespace scan = platform::scan;

using StatusTest = msgtest::StatusScreenTest;

TEST(StatusLine, FieldsLineUpUnderTheHeadings) {
  // The fields add up to 76: number 4, name 16, date 11, time 11, two blanks and text 32. The
  // 17-letter name is cut to 14, which leaves two blanks before the date.
  const std::string line = statusLine(7, "ABCDEFGHIJKLMNOPQ", " 6-15-1993  9:30:00 am",
                                      std::string(50, 'm'));
  ASSERT_EQ(line.size(), 76u);
  // Columns are the screen's, the row written from column 3.
  EXPECT_EQ(line.substr(0, 4), "07) ");
  // The first figure is the screen column. The row starts in column 3, so 3 is taken off to get
  // the index in the string.
  EXPECT_EQ(line.substr(7 - 3, 16), "ABCDEFGHIJKLMN  ");
  EXPECT_EQ(line.substr(23 - 3, 11), " 6-15-1993 ");
  EXPECT_EQ(line.substr(34 - 3, 11), " 9:30:00 am");
  EXPECT_EQ(line.substr(47 - 3), std::string(32, 'm'));
}

TEST(StatusFileNames, RecipientComesFromCharacters4And5) {
  // Positions count from 0, so "MESS05" gives "05". The extension does not matter here, unlike in
  // parseMessageFileName. "MESSAGE" gives "AG" and "MESS5." gives "5.", neither of them two
  // digits, and 64 is above the highest operator number.
  EXPECT_EQ(recipientOfFileName("MESS05.002"), 5);
  EXPECT_EQ(recipientOfFileName("MESS63.ABC"), 63);
  EXPECT_EQ(recipientOfFileName("MESSAGE.TXT"), std::nullopt);
  EXPECT_EQ(recipientOfFileName("MESS64.000"), std::nullopt);
  EXPECT_EQ(recipientOfFileName("MESS5.000"), std::nullopt);
  EXPECT_EQ(recipientOfFileName(""), std::nullopt);
}

TEST_F(StatusTest, ListsOneLinePerWaitingCopyTheOperatorSent) {
  // The three copies carry the same recipient line, yet each is listed once, under the recipient
  // in its own file name.
  const std::string toThree = marks({0, 5, 7});
  putMessage("MESS00.000", 3, {"Meeting at ten"}, toThree);
  putMessage("MESS05.000", 3, {"Meeting at ten"}, toThree);
  putMessage("MESS07.002", 3, {"Meeting at ten"}, toThree);
  // These files must stay off the list: one is addressed to operator 3, one was sent by operator
  // 0, and MESSAGE.TXT names sender 3 in its header but no recipient in its name.
  putMessage("MESS03.000", 5, {"For ANN, from CARL"});  // to him, not from him
  putMessage("MESS05.001", 0, {"From BOSS"});
  writeHost("MESSAGE.TXT", messageBytes(3, nobody, {"not a message file"}));
  Snap page;
  hm.call(take(page));
  enter();
  ASSERT_TRUE(status());
  EXPECT_TRUE(hm.scriptDone());

  EXPECT_EQ(page.textAt(1, 32, 16), " MESSAGE STATUS ");
  EXPECT_EQ(page.attr(24, 1), attrOf(colours().screenFrame));
  EXPECT_EQ(page.textAt(3, 3, 51),
            "#   SENT TO         DATE       TIME         MESSAGE");
  EXPECT_EQ(page.attr(3, 3), attrOf(colours().columnHeading));
  EXPECT_EQ(page.attr(3, 7), attrOf(colours().columnHeading));
  EXPECT_EQ(page.textAt(4, 3, 76), entryRow(1, "BOSS", "Meeting at ten"));
  EXPECT_EQ(page.textAt(5, 3, 76), entryRow(2, "CARL", "Meeting at ten"));
  EXPECT_EQ(page.textAt(6, 3, 76), entryRow(3, "DORA", "Meeting at ten"));
  EXPECT_EQ(page.attr(4, 3), attrOf(colours().plainText));
  EXPECT_EQ(page.textAt(7, 2, 78), std::string(78, ' '));
  EXPECT_FALSE(page.pageHas("For ANN"));
  EXPECT_FALSE(page.pageHas("From BOSS"));
  EXPECT_FALSE(page.pageHas("not a message file"));
  EXPECT_EQ(page.textAt(23, 3, 31), "D)elete  E)dit  ENTER)Continue:");
  EXPECT_EQ(page.attr(23, 3), attrOf(colours().messageBox));
  // Counted from 0, unlike textAt: the 31-character line fills columns 3 to 33, so the cursor
  // stands in column 34, given as 33.
  EXPECT_EQ(page.page.cursorRow(), 22);
  EXPECT_EQ(page.page.cursorColumn(), 33);

  // CARL has read and deleted his copy.
  std::filesystem::remove(hostFile("MESS05.000"));
  // The list is made anew from the files on each run, so DORA moves up from entry 3 to entry 2 and
  // no gap is left.
  hm.call(take(page));
  enter();
  ASSERT_TRUE(status());
  EXPECT_EQ(page.textAt(4, 3, 76), entryRow(1, "BOSS", "Meeting at ten"));
  EXPECT_EQ(page.textAt(5, 3, 76), entryRow(2, "DORA", "Meeting at ten"));
  EXPECT_EQ(page.textAt(6, 2, 78), std::string(78, ' '));
}

TEST_F(StatusTest, TwentyCopiesMakeAPageOf17AndAPageOf3) {
  // A page takes 17 entries, in rows 4 to 20. Enter turns to the next page, where numbering starts
  // again at 1, so an entry number has a meaning on its own page only.
  for (int k = 0; k < 20; ++k) putMessage(name(5, k), 3, {"copy " + std::to_string(k)});
  Snap first, second;
  hm.call(take(first));
  enter().call(take(second));
  enter();
  ASSERT_TRUE(status());
  EXPECT_TRUE(hm.scriptDone());
  EXPECT_EQ(first.textAt(4, 3, 76), entryRow(1, "CARL", "copy 0"));
  EXPECT_EQ(first.textAt(20, 3, 76), entryRow(17, "CARL", "copy 16"));
  EXPECT_EQ(second.textAt(1, 32, 16), " MESSAGE STATUS ");
  EXPECT_EQ(second.textAt(4, 3, 76), entryRow(1, "CARL", "copy 17"));
  EXPECT_EQ(second.textAt(6, 3, 76), entryRow(3, "CARL", "copy 19"));
  EXPECT_EQ(second.textAt(7, 2, 78), std::string(78, ' '));
  EXPECT_EQ(messageFiles().size(), 20u);
}

TEST_F(StatusTest, DeleteWithdrawsTheNumberedCopiesAndBlanksTheirRows) {
  for (int k = 0; k < 6; ++k) putMessage(name(0, k), 3, {"note " + std::to_string(k)});
  Snap asking, after;
  hm.type("d").call(take(asking));
  hm.type("2\r");
  // Withdrawing entry 2 does not renumber the others: 5 still means "note 4", which is file 004.
  // With renumbering it would have removed 005, which the file list below expects to remain. Entry
  // n stands in row n + 3, hence the blank rows 5 and 8.
  hm.type("D").type("5\r").call(take(after));
  hm.type("D").type("9\r");  // no such entry: nothing happens
  hm.type("d\r");            // an empty number is 0
  enter();
  ASSERT_TRUE(status());
  EXPECT_TRUE(hm.scriptDone());
  EXPECT_EQ(asking.textAt(23, 3, 12), "Enter line #");
  EXPECT_EQ(asking.attr(23, 3), attrOf(colours().messageBox));
  // The question is shorter than the action line it replaces, so the remainder of that row has to
  // be blanked.
  EXPECT_EQ(asking.textAt(23, 15, 48), std::string(48, ' '));
  EXPECT_EQ(asking.page.cursorRow(), 22);
  EXPECT_EQ(asking.page.cursorColumn(), 14);
  EXPECT_EQ(after.textAt(5, 2, 77), std::string(77, ' '));
  EXPECT_EQ(after.textAt(8, 2, 77), std::string(77, ' '));
  EXPECT_EQ(after.attr(5, 2), screen::attributeOf(15, colours().screenBackground));
  EXPECT_EQ(after.textAt(4, 3, 76), entryRow(1, "BOSS", "note 0"));
  EXPECT_EQ(after.textAt(6, 3, 76), entryRow(3, "BOSS", "note 2"));
  EXPECT_EQ(after.textAt(23, 3, 31), "D)elete  E)dit  ENTER)Continue:");
  EXPECT_EQ(messageFiles(),
            (std::vector<std::string>{"MESS00.000", "MESS00.002", "MESS00.003", "MESS00.005"}));
}

TEST_F(StatusTest, EditChangesACopyAndSendsItAgainUnderANewNumber) {
  putMessage("MESS05.000", 3, {"Old words"}, marks({5}));
  putMessage("MESS07.000", 3, {"Other copy"}, marks({7}));
  Snap editing;
  // Entry 1 is the copy for CARL. Its text opens in the editor and its stored recipients are taken
  // over, so the second Esc can leave the grid without a choice being made.
  hm.type("E").type("1\r").call(take(editing));
  hm.key(scan::end, 0).type(" and new");
  esc();
  esc();  // CARL is already chosen
  ASSERT_TRUE(status());
  EXPECT_TRUE(hm.scriptDone());  // the page actions ended after the edit
  EXPECT_EQ(editing.textAt(1, 33, 14), " EDIT MESSAGE ");
  EXPECT_EQ(editing.textAt(2, 4, 8), "TO:CARL ");
  EXPECT_EQ(editing.textAt(4, 5, 9), "Old words");
  // The new copy is written while 000 still exists and so gets 001; then the old one is removed.
  // The copy for recipient 7 is not touched.
  EXPECT_EQ(messageFiles(), (std::vector<std::string>{"MESS05.001", "MESS07.000"}));
  EXPECT_EQ(readHost("MESS05.001"), messageBytes(3, marks({5}), {"Old words and new"}));
}

TEST_F(StatusTest, EditOfAWithdrawnEntryDoesNothing) {
  putMessage("MESS05.000", 3, {"Old words"});
  const int bellsBefore = hm.bells();
  hm.type("D").type("1\r");
  // The number still exists on the page but its copy is gone, so no editor opens. The page actions
  // end all the same, which is why no Enter follows.
  hm.type("E").type("1\r");
  ASSERT_TRUE(status());
  EXPECT_TRUE(hm.scriptDone());
  EXPECT_EQ(hm.bells(), bellsBefore + 1);
  EXPECT_TRUE(messageFiles().empty());
}

TEST_F(StatusTest, WithNothingSentOnlyTheHeadingsAndTheActionLineShow) {
  putMessage("MESS03.000", 5, {"For ANN"});
  Snap page;
  hm.call(take(page));
  enter();
  ASSERT_TRUE(status());
  EXPECT_TRUE(page.rowHas(3, "SENT TO"));
  // Without entries, the rows from 4 down to the one above the action line must be blank.
  for (int r = 4; r <= 22; ++r) EXPECT_EQ(page.textAt(r, 2, 78), std::string(78, ' ')) << r;
  EXPECT_EQ(page.textAt(23, 3, 31), "D)elete  E)dit  ENTER)Continue:");
  EXPECT_EQ(messageFiles(), (std::vector<std::string>{"MESS03.000"}));
}

TEST_F(StatusTest, ALongFirstLineShowsItsFirst32Characters) {
  // Fifty characters, of which the first 32 fit and end with "v". The check reads 33 columns to
  // show that a blank follows the cut.
  const std::string first = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMN";
  putMessage("MESS00.000", 3, {first, "second line"});
  Snap page;
  hm.call(take(page));
  enter();
  ASSERT_TRUE(status());
  EXPECT_EQ(page.textAt(4, 47, 33), first.substr(0, 32) + " ");
}

TEST_F(StatusTest, OtherKeysEndThePageActions) {
  putMessage("MESS00.000", 3, {"x"});
  // A key that is no action ends the page just as Enter does, without touching the copy.
  hm.type("q");
  ASSERT_TRUE(status());
  EXPECT_TRUE(hm.scriptDone());
  hm.type("E").type("0\r");  // 0 is no entry; the page actions end
  ASSERT_TRUE(status());
  EXPECT_TRUE(hm.scriptDone());
  EXPECT_EQ(messageFiles(), (std::vector<std::string>{"MESS00.000"}));
}

}  // namespace
}  // namespace messages
