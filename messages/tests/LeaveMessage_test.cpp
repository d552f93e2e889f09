/*
 * Drives the message editor, the recipient grid and the sending of copies on a headless machine,
 * then checks the screens and the exact bytes of the message files. Tests that open a screen queue
 * their keys and snapshots first and start the code afterwards, so a snapshot shows the screen as
 * the keys queued before it left it. Esc leaves the editor for the grid, and a second Esc there
 * sends. Marks go by operator number while cells go by sorted name, so each test's operator list
 * decides which cell a key reaches.
 */
#include "messages/LeaveMessage.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "messages/tests/MessagingFixture.h"

namespace messages {
namespace {

using msgtest::Snap;
using platform::KeyPress;
namespace scan = platform::scan;

// Supplies the group calls that the grid's "L" and "S" use and records what they were given, so
// that a test can check both the names asked for and the masks handed over.
class LeaveMessageTest : public msgtest::MessagingTest {
 public:
  RecipientGroups groups;
  std::vector<std::string> loadedNames;
  std::vector<std::pair<std::string, std::string>> saved;

  LeaveMessageTest() {
    // SALES, in capitals, is the one group known here. Any other name gives nullopt, which the
    // grid must treat as no such group and leave its marks as they are.
    groups.load = [this](shell::Shell&, std::string_view name) -> std::optional<std::string> {
      loadedNames.emplace_back(name);
      if (name == "SALES") return marks({0, 5});
      return std::nullopt;
    };
    groups.save = [this](shell::Shell&, std::string_view name, std::string_view mask) {
      saved.emplace_back(name, mask);
      return true;
    };
  }
  // The expected file content. The recipients are the whole mask and not the one addressee, so the
  // copies of one message are equal byte for byte and differ in file name alone.
  std::string copyOf(int sender, const std::string& recipients, const std::vector<std::string>& lines) {
    return messageBytes(sender, recipients, lines);
  }
};

// The grid has 5 columns of 13 rows and a cursor is {column, row}, so its cell is column * 13 +
// row. Cells 0 to 63 are for operators and cell 64, {4, 12}, is ALL. Up and down step through the
// cells in that order: down from {1, 12} goes from cell 25 to cell 26, which is {2, 0}. Left and
// right keep the row and wrap between columns 4 and 0.
TEST(RecipientCursor, MovesThroughTheGridAndWraps) {
  struct Case {
    const char* name;
    RecipientCursor from;
    KeyPress key;
    RecipientCursor to;
  };
  // A KeyPress is the scan code and then the character. Typed digits have the scan codes of the
  // top row, so they must be recognised by character, while the grey arrows carry character 0 and
  // must be recognised by scan code.
  const Case cases[] = {
      {"up on cell 0 goes to ALL", {0, 0}, {scan::up, 0}, {4, 12}},
      {"down on ALL goes to cell 0", {4, 12}, {scan::down, 0}, {0, 0}},
      {"down from a column's last row", {1, 12}, {scan::down, 0}, {2, 0}},
      {"up from a column's first row", {2, 0}, {scan::up, 0}, {1, 12}},
      {"right from the last column", {4, 5}, {scan::right, 0}, {0, 5}},
      {"left from the first column", {0, 5}, {scan::left, 0}, {4, 5}},
      {"home", {3, 7}, {scan::home, 0}, {0, 0}},
      {"end", {1, 2}, {scan::end, 0}, {4, 12}},
      {"typed 2 is down", {0, 0}, {3, '2'}, {0, 1}},
      {"typed 8 is up", {0, 1}, {9, '8'}, {0, 0}},
      {"typed 6 is right", {0, 3}, {7, '6'}, {1, 3}},
      {"typed 4 is left", {1, 3}, {5, '4'}, {0, 3}},
      {"typed 7 is home", {2, 2}, {8, '7'}, {0, 0}},
      {"typed 1 is end", {2, 2}, {2, '1'}, {4, 12}},
      {"keypad 8 with NumLock on", {0, 1}, {scan::up, '8'}, {0, 0}},
  };
  for (const Case& c : cases) {
    RecipientCursor cursor = c.from;
    EXPECT_TRUE(moveRecipientCursor(cursor, c.key)) << c.name;
    EXPECT_EQ(cursor, c.to) << c.name;
  }
  // False tells the caller that the key was no move, and the cursor must then be untouched. 3 and
  // 5 have no meaning here although their neighbours on the keypad do.
  for (KeyPress other : {KeyPress{4, '3'}, KeyPress{scan::pgDn, 0}, KeyPress{30, 'a'}, KeyPress{76, '5'}}) {
    RecipientCursor cursor{2, 2};
    EXPECT_FALSE(moveRecipientCursor(cursor, other));
    EXPECT_EQ(cursor, (RecipientCursor{2, 2}));
  }
}

TEST_F(LeaveMessageTest, GridShowsTheSortedNamesCutTo13WithEmptyCellsLast) {
  setOperators({{0, "BOSS@HQ"}, {3, "ann"}, {5, "Carl"}, {7, "ABCDEFGHIJKLMNOPQ"}, {8, "ABCDEFGHIJKLMxyz"},
                {9, " leading blank"}});
  // The second argument is the frame's top row: cell 0 is one row below it and ALL 13 rows below,
  // here rows 4 and 16. Columns of cells are 15 characters apart, from 4 to 64.
  drawRecipientGrid(s, 3, true, marks({0, 8}));
  EXPECT_EQ(hm.textAt(3, 35, 11), " OPERATORS ");
  // Capitals before small letters, equal texts in number order, empty cells last.
  EXPECT_EQ(hm.textAt(4, 4, 14), "|ABCDEFGHIJKLM");  // 7
  EXPECT_EQ(hm.textAt(5, 4, 14), "|ABCDEFGHIJKLM");  // 8
  // A name is shown up to its "@", so BOSS@HQ takes the cell as BOSS.
  EXPECT_EQ(hm.textAt(6, 4, 14), "|BOSS         ");
  EXPECT_EQ(hm.textAt(7, 4, 14), "|Carl         ");
  EXPECT_EQ(hm.textAt(8, 4, 14), "|ann          ");
  EXPECT_EQ(hm.textAt(9, 4, 14), "|             ");   // the blank-led name is an empty cell
  EXPECT_EQ(hm.textAt(4, 19, 14), "|             ");  // cell 13
  EXPECT_EQ(hm.textAt(16, 64, 14), "|ALL          ");
  EXPECT_EQ(hm.attrAt(4, 4), attrOf(colours().operatorGrid));
  EXPECT_EQ(hm.attrAt(5, 4), markedAttr);
  // Operator 0 is marked in cell 2, where the sorting put BOSS: the mask is looked up by operator
  // number, not by cell number.
  EXPECT_EQ(hm.attrAt(6, 10), markedAttr);
  EXPECT_EQ(hm.attrAt(16, 64), attrOf(colours().operatorGrid));
  EXPECT_EQ(hm.attrAt(3, 2), attrOf(colours().windowFrame));
  EXPECT_EQ(hm.attrAt(17, 79), attrOf(colours().windowFrame));

  // The ALL cell is marked only with all 64 positions; marking off leaves it out.
  drawRecipientGrid(s, 8, true, everyone);
  EXPECT_EQ(hm.attrAt(21, 64), markedAttr);
  EXPECT_EQ(hm.attrAt(9, 19), markedAttr);  // an empty cell's operator is marked too
  // With the third argument false even a full mask shows no marks, and the ALL cell is blank.
  drawRecipientGrid(s, 8, false, everyone);
  EXPECT_EQ(hm.textAt(21, 64, 14), std::string(14, ' '));
  EXPECT_EQ(hm.attrAt(9, 4), attrOf(colours().operatorGrid));
}

TEST_F(LeaveMessageTest, LeavingWritesOneCopyPerChosenOperator) {
  setOperators({{0, "BOSS"}, {3, "ANN"}, {7, "ZED"}});  // sorted: ANN, BOSS, ZED
  logIn(3);
  Snap editor, grid, marked;
  hm.call(take(editor));
  hm.type("Lunch at noon?");
  hm.key(scan::enter, 13).type("Bring the files.");
  // The snapshot comes before any mark is set, so it holds the first wording of the help line.
  // AllSendsToEveryNamedOperatorButTheSender sees the second wording after a space.
  esc().call(take(grid));
  down(); space();  // BOSS
  down(); space();  // ZED
  hm.call(take(marked));
  esc();
  ASSERT_TRUE(run([&] { leaveMessage(s, groups); }));

  EXPECT_EQ(editor.textAt(1, 33, 15), " LEAVE MESSAGE ");
  EXPECT_TRUE(editor.rowHas(3, "ENTER YOUR MESSAGE HERE"));
  EXPECT_EQ(grid.textAt(3, 35, 11), " OPERATORS ");
  EXPECT_EQ(grid.textAt(17, 4, 69),
            "Use Arrow key to move and space bar to select.  Press [Esc] when done");
  EXPECT_EQ(grid.ch(4, 3), 26);  // the arrow left of cell 0
  EXPECT_EQ(grid.attr(4, 3), attrOf(colours().selectionArrow));
  EXPECT_EQ(grid.textAt(16, 64, 14), "|ALL          ");
  EXPECT_EQ(grid.attr(16, 64), attrOf(colours().operatorGrid));
  EXPECT_EQ(marked.attr(5, 4), markedAttr);
  EXPECT_EQ(marked.attr(6, 4), markedAttr);
  EXPECT_EQ(marked.attr(4, 4), attrOf(colours().operatorGrid));
  EXPECT_EQ(marked.ch(6, 3), 26);
  EXPECT_EQ(marked.ch(4, 3), ' ');

  // ANN, the sender, did not mark herself and gets no copy. Both copies list operators 0 and 7.
  const std::string copy = copyOf(3, marks({0, 7}), {"Lunch at noon?", "Bring the files."});
  EXPECT_EQ(messageFiles(), (std::vector<std::string>{"MESS00.000", "MESS07.000"}));
  EXPECT_EQ(readHost("MESS00.000"), copy);
  EXPECT_EQ(readHost("MESS07.000"), copy);
}

TEST_F(LeaveMessageTest, AllSendsToEveryNamedOperatorButTheSender) {
  setOperators({{0, "BOSS"}, {3, "ANN"}, {7, "ZED"}});
  logIn(3);
  // Takes number 000 for ZED, so the new copy must go to 001 and leave the older file in place.
  writeHost("MESS07.000", "older");
  hm.type("To all");
  esc();
  hm.key(scan::end, 0);
  Snap all;
  space().call(take(all));
  esc();
  ASSERT_TRUE(run([&] { leaveMessage(s, groups); }));
  EXPECT_EQ(all.attr(16, 64), markedAttr);
  EXPECT_EQ(all.attr(4, 4), markedAttr);
  EXPECT_EQ(all.textAt(17, 4, 68),
            "Use Arrow key to move and space bar to select.  Press [ESC] to enter");
  EXPECT_EQ(all.ch(16, 63), 26);  // the arrow is drawn again on the ALL cell
  EXPECT_EQ(messageFiles(), (std::vector<std::string>{"MESS00.000", "MESS07.000", "MESS07.001"}));
  // The stored mask has all 64 positions, yet files appear just for BOSS and ZED: unnamed
  // operators and the sender are passed over when the copies are written.
  EXPECT_EQ(readHost("MESS00.000"), copyOf(3, everyone, {"To all"}));
  EXPECT_EQ(readHost("MESS07.001"), copyOf(3, everyone, {"To all"}));
}

TEST_F(LeaveMessageTest, OwnCellGetsACopyAndOneCharacterNamesNone) {
  setOperators({{0, "BOSS"}, {3, "ANN"}, {4, "Z"}});  // ANN, BOSS, Z
  logIn(3);
  hm.type("Note");
  esc();
  space();          // ANN, oneself
  down(); space();   // BOSS
  down(); space();   // Z: a single-character name
  esc();
  ASSERT_TRUE(run([&] { leaveMessage(s, groups); }));
  // Marked by her own cell, ANN does get a copy, unlike with ALL. Z gets none because a name of
  // one character does not count as a name, but his mark stays in the stored mask.
  EXPECT_EQ(messageFiles(), (std::vector<std::string>{"MESS00.000", "MESS03.000"}));
  EXPECT_EQ(readHost("MESS03.000"), copyOf(3, marks({0, 3, 4}), {"Note"}));
}

TEST_F(LeaveMessageTest, SpaceOnAnEmptyCellMarksEveryoneThenNobody) {
  setOperators({{0, "BOSS"}, {3, "ANN"}});
  logIn(0);
  hm.type("x1");
  esc();
  space();  // ANN
  Snap some, all, none;
  // Two cells below ANN is cell 2, the first without a name. Space there replaces the single mark
  // by a full mask, and a second space clears it, ANN's earlier mark included.
  down(2).call(take(some)).key(scan::space, ' ').call(take(all));
  space().call(take(none));
  esc();
  ASSERT_TRUE(run([&] { leaveMessage(s, groups); }));
  EXPECT_EQ(some.attr(4, 4), markedAttr);
  EXPECT_EQ(some.attr(16, 64), attrOf(colours().operatorGrid));
  EXPECT_EQ(all.attr(5, 4), markedAttr);
  EXPECT_EQ(all.attr(16, 64), markedAttr);
  EXPECT_EQ(none.attr(4, 4), attrOf(colours().operatorGrid));
  EXPECT_EQ(none.attr(16, 64), attrOf(colours().operatorGrid));
  EXPECT_TRUE(messageFiles().empty());
}

TEST_F(LeaveMessageTest, FirstTwoLinesEmptySendsNothingAndShowsNoGrid) {
  setOperators({{0, "BOSS"}, {3, "ANN"}});
  logIn(3);
  // Text that starts on the third line counts as no message, since the first two lines decide.
  down(2).type("only the third line");
  esc();
  ASSERT_TRUE(run([&] { leaveMessage(s, groups); }));
  // No second Esc is queued, because the grid must not open and wait for one.
  EXPECT_TRUE(hm.scriptDone());
  EXPECT_NE(hm.textAt(3, 35, 11), " OPERATORS ");
  EXPECT_TRUE(messageFiles().empty());
}

TEST_F(LeaveMessageTest, LoadingAGroupMarksItsOperatorsAndAnUnknownOneChangesNothing) {
  setOperators({{0, "BOSS"}, {3, "ANN"}, {5, "CARL"}});  // ANN, BOSS, CARL
  logIn(3);
  hm.type("Team news");
  esc();
  space();  // ANN
  Snap afterUnknown, afterSales;
  hm.type("l").type("nosuch\r").call(take(afterUnknown));
  hm.type("L").type("sales\r").call(take(afterSales));
  esc();
  ASSERT_TRUE(run([&] { leaveMessage(s, groups); }));
  // Both names were typed in small letters and reach the group calls in capitals.
  EXPECT_EQ(loadedNames, (std::vector<std::string>{"NOSUCH", "SALES"}));
  EXPECT_EQ(afterUnknown.attr(4, 4), markedAttr);  // ANN still marked
  EXPECT_TRUE(afterUnknown.rowHas(17, "Press [ESC] to enter"));
  // A loaded group replaces the marks instead of adding to them: ANN, marked by hand, is not in
  // SALES and loses her mark.
  EXPECT_EQ(afterSales.attr(4, 4), attrOf(colours().operatorGrid));
  EXPECT_EQ(afterSales.attr(5, 4), markedAttr);
  EXPECT_EQ(afterSales.attr(6, 4), markedAttr);
  EXPECT_EQ(messageFiles(), (std::vector<std::string>{"MESS00.000", "MESS05.000"}));
  EXPECT_EQ(readHost("MESS05.000"), copyOf(3, marks({0, 5}), {"Team news"}));
}

TEST_F(LeaveMessageTest, OnlyTheKeyOperatorSavesAGroup) {
  setOperators({{0, "BOSS"}, {3, "ANN"}});
  // Operator 0 is the key operator. Saving hands over the marks as they stand, and the grid stays
  // open afterwards, so Esc still sends.
  logIn(0);
  hm.type("Hi");
  esc();
  space();
  hm.type("s").type("team\r");
  esc();
  ASSERT_TRUE(run([&] { leaveMessage(s, groups); }));
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(saved[0].first, "TEAM");
  EXPECT_EQ(saved[0].second, marks({3}));

  saved.clear();
  logIn(3);
  hm.type("Hi");
  esc();
  // If a prompt did open here, it would swallow the space and the Esc meant for the grid.
  hm.type("S");  // no prompt for him: the next key is on the grid again
  space();
  esc();
  ASSERT_TRUE(run([&] { leaveMessage(s, groups); }));
  EXPECT_TRUE(saved.empty());
  EXPECT_TRUE(hostExists("MESS03.000"));
}

TEST_F(LeaveMessageTest, WithoutGroupCallsLoadFindsNothing) {
  setOperators({{0, "BOSS"}, {3, "ANN"}});
  logIn(3);
  hm.type("Hi");
  esc();
  down(); space();
  hm.type("l").type("sales\r");
  esc();
  // Default RecipientGroups hold no calls. The name is still asked for and then treated as
  // unknown, so BOSS stays marked and gets his copy.
  ASSERT_TRUE(run([&] { leaveMessage(s, RecipientGroups{}); }));
  EXPECT_EQ(messageFiles(), (std::vector<std::string>{"MESS00.000"}));
}

TEST_F(LeaveMessageTest, EditScreenSendsToTheAddresseeAtOnce) {
  setOperators({{0, "BOSS@HQ"}, {3, "ANN"}});
  logIn(3);
  MessageText text;
  text.setLine(0, "Old text");
  text.setLine(1, "second");
  Snap editor, grid;
  hm.call(take(editor));
  hm.key(scan::end, 0).type(" changed");
  // The grid opens with the addressee already marked, so Esc alone sends the changed text back to
  // him.
  esc().call(take(grid));
  esc();
  SendResult result;
  ASSERT_TRUE(run([&] { result = editMessage(s, text, 3, 0, groups); }));
  EXPECT_EQ(editor.textAt(1, 33, 14), " EDIT MESSAGE ");
  EXPECT_EQ(editor.textAt(2, 4, 8), "TO:BOSS ");
  EXPECT_TRUE(editor.rowHas(3, "EDIT YOUR MESSAGE HERE"));
  EXPECT_EQ(editor.textAt(4, 5, 8), "Old text");
  EXPECT_EQ(grid.attr(5, 4), markedAttr);  // BOSS is cell 1
  EXPECT_EQ(grid.attr(4, 4), attrOf(colours().operatorGrid));
  EXPECT_EQ(result.sent, 1);
  EXPECT_EQ(result.failed, 0);
  EXPECT_EQ(messageFiles(), (std::vector<std::string>{"MESS00.000"}));
  EXPECT_EQ(readHost("MESS00.000"), copyOf(3, marks({0}), {"Old text changed", "second"}));
}

TEST_F(LeaveMessageTest, EditingTheTextAwaySendsNothing) {
  setOperators({{0, "BOSS"}, {3, "ANN"}});
  MessageText text;
  text.setLine(0, "gone soon");
  hm.key(scan::ctrlD, 4);
  esc();
  esc();
  SendResult result;
  ASSERT_TRUE(run([&] { result = editMessage(s, text, 3, 0, groups); }));
  EXPECT_EQ(result.sent, 0);
  // Nothing sent is not a failure. The status screen deletes the old copy when failed is 0, so
  // emptying the text there withdraws the message.
  EXPECT_EQ(result.failed, 0);
  EXPECT_TRUE(messageFiles().empty());
}

TEST_F(LeaveMessageTest, ACopyThatCannotBeWrittenIsToldAndCounted) {
  setOperators({{0, "BOSS"}, {3, "ANN"}, {5, "CARL"}});
  MessageText text;
  text.setLine(0, "hello");
  // Without the data directory no copy can be created, so both recipients fail.
  std::filesystem::remove_all(dataDir());
  Snap told;
  hm.call(take(told));
  // One Enter for each of the two notices. The snapshot before them holds the first, which names
  // operator 0 as "00".
  enter();
  enter();
  SendResult result;
  ASSERT_TRUE(run([&] { result = sendToRecipients(s, text, marks({0, 5}), 3); }));
  EXPECT_EQ(result.sent, 0);
  // A failure must be counted even after the operator was told, because the status screen keeps
  // the old copy on a count above 0.
  EXPECT_EQ(result.failed, 2);
  EXPECT_TRUE(told.pageHas("MESSAGE NOT SENT TO 00"));
}

}  // namespace
}  // namespace messages
