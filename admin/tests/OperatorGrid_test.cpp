/*
 * Exercises the grid on which operators are picked, from cursor arithmetic and cell text up to
 * whole key scripts. The key-driven tests queue keys and snapshots on the headless machine first,
 * and then run selectOperators, which works through that queue. Their scripts close with Esc,
 * which ends the selection. The outcome is read from the mask, where X marks an operator and a
 * blank leaves him out, and from the characters and attributes on the screen.
 */
#include "admin/OperatorGrid.h"

#include "AccessFixture.h"
#include "admin/GroupFile.h"

namespace accesstest {
namespace {

using admin::GridCursor;
using admin::moveGridCursor;

// Cells as the grid numbers them: 13 * column + row, 64 the ALL cell.
GridCursor cursorOn(int cell) {
  // The quotient is the column and the remainder the row, both counted from 0. Cell 17 is column
  // 1, row 4; ALL, as 64, is column 4, row 12, the last place in five columns of 13.
  return {cell / 13, cell % 13};
}

// Up and Down step through the cell numbers and wrap between 64 and 0. Left and Right keep the row
// and wrap the column: Left from 05 lands in column 4, at 4 * 13 + 5 = 57.
TEST(GridCursorMoves, RunThroughTheCellsAndWrapAtTheEdges) {
  struct {
    const char* name;
    int from;
    KeyPress key;
    int want;
  } cases[] = {
      {"Down from 12 goes to the top of the next column", 12, downKey, 13},
      {"Down from 00", 0, downKey, 1},
      {"Down from the ALL cell wraps to 00", 64, downKey, 0},
      {"Down from 51 goes to 52", 51, downKey, 52},
      {"Up from 00 goes to the ALL cell", 0, upKey, 64},
      {"Up from 13 goes to 12", 13, upKey, 12},
      {"Right from the ALL cell goes to 12", 64, rightKey, 12},
      {"Right from 00 goes to 13", 0, rightKey, 13},
      {"Left from 05 wraps to 57", 5, leftKey, 57},
      {"Left from 63 goes to 50", 63, leftKey, 50},
      {"Home goes to 00", 40, homeKey, 0},
      {"End goes to the ALL cell", 7, endKey, 64},
      {"8 moves up", 13, KeyPress{9, '8'}, 12},
      {"2 moves down", 12, KeyPress{3, '2'}, 13},
      {"4 moves left", 13, KeyPress{5, '4'}, 0},
      {"6 moves right", 0, KeyPress{7, '6'}, 13},
      {"7 is Home", 30, KeyPress{8, '7'}, 0},
      {"1 is End", 30, KeyPress{2, '1'}, 64},
  };
  for (const auto& c : cases) {
    GridCursor g = cursorOn(c.from);
    EXPECT_TRUE(moveGridCursor(g, c.key)) << c.name;
    EXPECT_EQ(g.cell(), c.want) << c.name;
  }
  // For a key that is no movement the function returns false and leaves the cursor where it was.
  // The digit 5 is such a key, though 4 and 6 beside it do move.
  for (KeyPress other : {KeyPress{30, 'a'}, KeyPress{scan::pgDn, 0}, KeyPress{6, '5'}, spaceKey}) {
    GridCursor g = cursorOn(20);
    EXPECT_FALSE(moveGridCursor(g, other));
    EXPECT_EQ(g.cell(), 20);
  }
}

TEST(GridCells, ShowTheNumberAndTheNameBeforeTheAtSign) {
  shell::OperatorTable t;
  t.records[3].name = "Eve@Sales";
  t.records[17].name = "Alexander Longname";
  // A cell is 14 characters wide: two digits, a parenthesis and 11 characters of name, padded with
  // blanks or cut off.
  EXPECT_EQ(admin::gridCellText(t, 0), "00)           ");
  EXPECT_EQ(admin::gridCellText(t, 3), "03)Eve        ");
  EXPECT_EQ(admin::gridCellText(t, 17), "17)Alexander L");
  EXPECT_EQ(admin::gridCellText(t, 64), "64) ALL       ");
}

class OperatorGrid : public AccessTest {
 public:
  uint8_t marked() const { return screen::attributeOf(0, 7); }
  uint8_t unmarked() const { return attrOf(colours().operatorGrid); }
};

TEST_F(OperatorGrid, DrawsTheWindowAndEveryCellInNumberOrder) {
  const int top = 7;
  run([&] { admin::drawOperatorGrid(s, top, maskWith({3, 17})); });
  Snap now;
  now.page = hm.screen();
  EXPECT_EQ(now.ch(7, 2), 218);
  EXPECT_EQ(now.ch(21, 79), 217);
  EXPECT_EQ(now.attr(7, 2), attrOf(colours().windowFrame));
  EXPECT_EQ(now.textAt(7, 35, 11), " OPERATORS ");
  EXPECT_EQ(now.attr(7, 35), attrOf(colours().screenTitle));
  EXPECT_EQ(now.textAt(8, 4, 14), "00)Boss       ");
  EXPECT_EQ(now.attr(8, 4), unmarked());
  EXPECT_EQ(now.textAt(11, 4, 14), "03)Eve        ");
  EXPECT_EQ(now.attr(11, 4), marked());
  EXPECT_EQ(now.textAt(12, 19, 14), "17)Alexander L");  // column 1, row 4
  EXPECT_EQ(now.attr(12, 19), marked());
  EXPECT_EQ(now.textAt(8, 19, 14), "13)           ");
  EXPECT_EQ(now.textAt(19, 64, 14), "63)           ");
  EXPECT_EQ(now.textAt(20, 64, 14), "64) ALL       ");
  EXPECT_EQ(now.attr(20, 64), unmarked());
  EXPECT_EQ(now.textAt(20, 4, 14), "12)           ");

  run([&] { admin::drawOperatorGrid(s, 3, std::string(64, 'X')); });
  now.page = hm.screen();
  EXPECT_EQ(now.textAt(16, 64, 14), "64) ALL       ");
  EXPECT_EQ(now.attr(16, 64), marked());
  EXPECT_EQ(now.attr(4, 4), marked());
}

// Space on ALL clears the mask only when all 64 are marked already. Here position 40 is still
// blank, so the first press fills it; Enter acts like space, finds 64 marks and blanks them.
TEST_F(OperatorGrid, SpaceOnAllWithSixtyThreeMarkedMarksAllThenNone) {
  std::string mask(64, 'X');
  mask[40] = ' ';
  Snap all, none;
  hm.key(endKey).key(spaceKey).call(take(all)).key(enterKey).call(take(none)).key(escKey);
  run([&] {
    admin::drawOperatorGrid(s, 7, mask);
    admin::selectOperators(s, 7, mask);
  });
  EXPECT_EQ(mask, std::string(64, ' '));
  EXPECT_EQ(all.attr(20, 64), marked());
  EXPECT_EQ(all.attr(8, 4), marked());
  EXPECT_EQ(none.attr(20, 64), unmarked());
  EXPECT_EQ(none.attr(8, 4), unmarked());
  EXPECT_EQ(none.textAt(21, 4, 68),
            "Use Arrow key to move and space bar to select.  Press [ESC] to enter");
  EXPECT_EQ(none.attr(21, 4), attrOf(colours().messageBox));
  EXPECT_EQ(none.ch(20, 63), 26);  // the arrow stays on the ALL cell after the redraw
}

TEST_F(OperatorGrid, TheArrowFollowsTheCursorAndIsGoneAfterEsc) {
  std::string mask(64, ' ');
  Snap start, moved;
  // The arrow stands one column left of the cell text, and a move must blank the place it leaves.
  // Down and Right take it from cell 0 through 1 to 14.
  hm.call(take(start)).key(downKey).key(rightKey).call(take(moved)).key(escKey);
  run([&] {
    admin::drawOperatorGrid(s, 7, mask);
    admin::selectOperators(s, 7, mask);
  });
  EXPECT_EQ(start.ch(8, 3), 26);
  EXPECT_EQ(start.attr(8, 3), attrOf(colours().selectionArrow));
  EXPECT_EQ(moved.ch(8, 3), ' ');
  EXPECT_EQ(moved.attr(8, 3), attrOf(colours().windowFrame));
  EXPECT_EQ(moved.ch(9, 18), 26);  // operator 14: column 1, row 1
  Snap end;
  end.page = hm.screen();
  EXPECT_EQ(end.ch(9, 18), ' ');
  EXPECT_EQ(mask, std::string(64, ' '));
}

TEST_F(OperatorGrid, MarkingAllOneByOneKeepsTheAllCellUnmarkedUntilTheGridIsRedrawn) {
  std::string mask(64, ' ');
  Snap afterMarks, afterLoad;
  // The last Down goes from 63 to 64, so the cursor ends on ALL without space having been pressed
  // there.
  for (int n = 0; n < 64; ++n) hm.key(spaceKey).key(downKey);
  hm.call(take(afterMarks));
  // Loading redraws the grid even when the group does not exist, and that redraw derives the ALL
  // cell from the mask.
  hm.type("l").type("NOSUCH\r").call(take(afterLoad)).key(escKey);
  run([&] {
    admin::drawOperatorGrid(s, 7, mask);
    admin::selectOperators(s, 7, mask);
  });
  EXPECT_EQ(mask, std::string(64, 'X'));  // the missing group changed nothing
  EXPECT_EQ(afterMarks.attr(19, 64), marked());
  EXPECT_EQ(afterMarks.attr(20, 64), unmarked());
  EXPECT_EQ(afterLoad.attr(20, 64), marked());
}

TEST_F(OperatorGrid, FlippingOneOperatorRedrawsOnlyItsCell) {
  std::string mask = maskWith({3});
  Snap flipped;
  // Three Downs reach operator 3 and space takes him out. Home and Enter then mark operator 0, who
  // is left alone in the mask.
  hm.key(downKey).key(downKey).key(downKey).key(spaceKey).call(take(flipped));
  hm.key(homeKey).key(enterKey).key(escKey);
  run([&] {
    admin::drawOperatorGrid(s, 7, mask);
    admin::selectOperators(s, 7, mask);
  });
  EXPECT_EQ(flipped.attr(11, 4), unmarked());
  EXPECT_EQ(mask, maskWith({0}));
}

TEST_F(OperatorGrid, AShortMaskGrowsToSixtyFourPositionsWhenAnOperatorPastItsEndIsMarked) {
  std::string mask = "X";
  hm.key(rightKey).key(spaceKey).key(escKey);  // operator 13
  // Positions past the end of the mask count as unmarked; marking 13 fills the gap with blanks.
  run([&] { admin::selectOperators(s, 7, mask); });
  EXPECT_EQ(mask, maskWith({0, 13}));

  std::string empty;
  hm.key(spaceKey).key(escKey);
  run([&] { admin::selectOperators(s, 7, empty); });
  EXPECT_EQ(empty, "");  // callers give an empty slot 64 blanks first
}

TEST_F(OperatorGrid, GroupsAreSavedByTheKeyOperatorAndLoadedByAnyone) {
  std::string mask = maskWith({0, 3});
  hm.type("s").type("team\r").key(escKey);
  run([&] { admin::selectOperators(s, 7, mask); });
  EXPECT_EQ(readHost("TEAM.GRP"), maskWith({0, 3}));

  s.session.operatorNumber = 5;
  std::string other = maskWith({9});
  Snap afterS;
  // If S did open a prompt for operator 5, the l after it would be taken as part of a group name
  // and nothing would be loaded.
  hm.type("S").call(take(afterS)).type("l").type("team\x1b").key(escKey);
  int bellsBefore = hm.bells();
  run([&] { admin::selectOperators(s, 7, other); });
  EXPECT_EQ(other, maskWith({0, 3}));      // Esc ends the name entry with what was typed
  EXPECT_EQ(hm.bells() - bellsBefore, 1);  // only the load prompt's bell: S asked nothing
  EXPECT_EQ(afterS.textAt(12, 4, 76).find("Group name"), std::string::npos);
  EXPECT_EQ(dataFiles(), std::vector<std::string>{"TEAM.GRP"});
}

}  // namespace
}  // namespace accesstest
