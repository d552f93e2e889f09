/*
 * Checks where the menu screen puts things and in which colours: item places, frame, title, boxes,
 * highlight bar and help box. The place tests work on a hand-made view, while the drawing tests
 * write operator and menu files, set the session and let drawMenuScreen fill s.view and the
 * screen. That drawing has to come before highlightItem, which works on the items it placed. The
 * help box is tested on separate machines, with its picture taken while it waits for a key.
 */
#include "shell/MenuScreen.h"

#include "ShellFixture.h"

namespace shelltest {
namespace {

// Fills only the count and the column, which is what itemPlace is tested with here. The 3 added to
// the longest description is for the letter, the bracket and the blank in "A) ".
shell::MenuView viewOf(int n, int longest) {
  shell::MenuView v;
  v.count = n;
  v.itemColumn = 40 - (longest + 3) / 2;
  return v;
}

TEST(ItemPlaces, OneCentredColumnUpToNineThenTwoColumnsOfEight) {
  struct Case {
    int n, p, row, column;
  } cases[] = {
      {1, 1, 13, 23}, {2, 1, 12, 23},  {2, 2, 14, 23},  {9, 1, 5, 23},   {9, 9, 21, 23},
      {10, 1, 7, 4},  {10, 8, 21, 4},  {10, 9, 7, 43},  {10, 10, 9, 43}, {16, 16, 21, 43},
      {12, 11, 11, 43},
  };
  // Up to nine items, the first row is 14 - n and items are two rows apart, so item 9 of 9 is on 5
  // + 16 = 21. From ten on, both columns start at row 7, at columns 4 and 43 whatever itemColumn
  // says: item 11 of 12 is third on the right, on row 11.
  for (const auto& c : cases) {
    auto place = shell::itemPlace(viewOf(c.n, 31), c.p);
    EXPECT_EQ(place.row, c.row) << c.n << "/" << c.p;
    EXPECT_EQ(place.column, c.column) << c.n << "/" << c.p;
  }
  EXPECT_EQ(viewOf(3, 31).itemColumn, 23);
  EXPECT_EQ(viewOf(3, 10).itemColumn, 34);
}

using MenuScreen = ShellTest;

TEST_F(MenuScreen, DrawsFrameTitleHintNameAndOnlyTheOperatorsItems) {
  writeOperators({{0, "KEY", "Boss"}, {3, "THREE", "Carol@Accounts"}});
  shell::loadOperatorTable(s);
  std::string forThree = "   X";  // operator 3 only
  auto page = pageOf({{'A', "Accounts"}, {'B', "Hidden from three"}, {'C', "Calendar"}});
  page.items[0].allowedMask = forThree;
  // The mask is indexed by operator number from 0. Three characters cover operators 0 to 2, so
  // operator 3 lies past the end and is refused.
  page.items[1].allowedMask = "XXX";
  page.items[2].allowedMask = std::string(64, 'X');
  writeMenu("MAIN", page);
  s.session.currentMenu = "MAIN";
  s.session.operatorNumber = 3;
  int n = shell::drawMenuScreen(s);
  ASSERT_EQ(n, 2);
  const auto& c = colours();
  EXPECT_EQ(s.view.letters, "AC");
  // Entries are numbered from 1 by what is shown, while slot keeps the place in the file: the
  // second item shown comes from slot 3 because slot 2 is hidden.
  EXPECT_EQ(s.view.entries[2].slot, 3);
  // Title of an empty heading, centred on row 1.
  EXPECT_EQ(text(1, 30, 21), " ░▒▓ VANDRELLOCK ▓▒░ ");
  EXPECT_EQ(attr(1, 31), attrOf(c.menuHeading));
  EXPECT_EQ(text(1, 1, 1), "┌");
  EXPECT_EQ(text(23, 1, 1), "└");
  EXPECT_EQ(text(23, 80, 1), "┘");
  EXPECT_EQ(text(24, 1, 47), " Press F10 key for Help-Menu    [Esc] = LOG OFF");
  EXPECT_EQ(attr(24, 80), attrOf(c.helpLine));
  // Only the part of the name before the "@" is shown; its five letters start at 40 - 5 / 2 = 38.
  EXPECT_EQ(text(25, 38, 5), "Carol");  // the shown name, centred
  EXPECT_EQ(attr(25, 38), 0x0F);
  EXPECT_EQ(attr(25, 1), 0x00);
  // Two items, longest 8: column 40 - 11/2 = 35, rows 12 and 14, no gap.
  EXPECT_EQ(text(12, 35, 11), "A) Accounts");
  EXPECT_EQ(text(14, 35, 11), "C) Calendar");
  EXPECT_EQ(attr(12, 35), attrOf(c.menuItem));
  EXPECT_EQ(text(13, 35, 11), std::string(11, ' '));
  // Boxes.
  EXPECT_EQ(text(2, 63, 15), "┌─────────────┐");
  EXPECT_EQ(attr(3, 64), attrOf(c.clockBox));
  EXPECT_EQ(text(2, 4, 14), "┌────────────┐");
  EXPECT_EQ(attr(3, 5), attrOf(c.dateBox));
  // The shadow lies one row below the box and two columns to the right of its left edge at 4.
  EXPECT_EQ(hm.charAt(5, 6), 176);  // the date box's shadow
}

TEST_F(MenuScreen, TenItemsTakeTwoColumnsAndTheHeadingIsShown) {
  std::vector<std::pair<char, std::string>> items;
  for (int i = 0; i < 10; ++i) items.push_back({static_cast<char>('A' + i), "Item " + std::to_string(i + 1)});
  auto page = pageOf(items);
  page.heading = "Sales Department";
  writeMenu("MAIN", page);
  s.session.currentMenu = "MAIN";
  ASSERT_EQ(shell::drawMenuScreen(s), 10);
  // The ornaments add 5 characters on both sides, so the 16-character heading makes 26 and starts
  // at 40 - 13 = 27.
  EXPECT_EQ(text(1, 27, 26), " ░▒▓ Sales Department ▓▒░ ");
  EXPECT_EQ(text(7, 4, 9), "A) Item 1");
  EXPECT_EQ(text(21, 4, 9), "H) Item 8");
  EXPECT_EQ(text(7, 43, 9), "I) Item 9");
  EXPECT_EQ(text(9, 43, 10), "J) Item 10");
  // Where an eleventh item would stand, the right column stays blank.
  EXPECT_EQ(text(11, 43, 10), std::string(10, ' '));

  shell::highlightItem(s, 9, true);
  EXPECT_EQ(attr(7, 43), attrOf(colours().highlightBar));
  shell::highlightItem(s, 9, false);
  EXPECT_EQ(attr(7, 43), attrOf(colours().menuItem));
  // A copy of the whole screen, to show that positions 0 and 11, just outside the ten items,
  // change no cell. Cells are counted from 0 here, unlike the rows and columns given to text and
  // attr.
  platform::TextScreen before = hm.screen();
  shell::highlightItem(s, 0, true);
  shell::highlightItem(s, 11, true);
  for (int r = 0; r < 25; ++r)
    for (int col = 0; col < 80; ++col) ASSERT_EQ(hm.screen().cell(r, col), before.cell(r, col));
}

TEST_F(MenuScreen, NineItemsStandOnRowsFiveToTwentyOne) {
  std::vector<std::pair<char, std::string>> items;
  for (int i = 0; i < 9; ++i) items.push_back({static_cast<char>('A' + i), std::string(10, 'x')});
  writeMenu("MAIN", pageOf(items));
  s.session.currentMenu = "MAIN";
  ASSERT_EQ(shell::drawMenuScreen(s), 9);
  // Nine is the most that one column holds. Row 3 + 2 * p runs from 5 to 21, and the longest
  // description of 10 puts the column at 34.
  for (int p = 1; p <= 9; ++p) EXPECT_EQ(text(3 + 2 * p, 34, 3), std::string(1, 'A' + p - 1) + ") ");
}

// One kind of operator and the box expected for it. Rows count from 1, and lines are listed in
// display order, the first one two rows below top.
struct HelpCase {
  const char* what;
  int op;
  char ownPassword;
  int waiting;
  bool usage;
  int top, bottom;
  std::vector<std::string> lines;
};

TEST_F(MenuScreen, HelpBoxRowsAndLinesForEveryKindOfOperator) {
  const std::vector<HelpCase> cases = {
      {"key operator, messages, usage", 0, 'N', 2, true, 5, 19,
       {"F1 = Edit Passwords", "F2 = Edit Menu Items", "F3 = Leave Message", "F4 = Read Message",
        "F5 = Message Status", "F6 = Print Messages", "F7 = Usage Tracking", "F8 = Exit to DOS",
        "F9 = Global Message", "?  = Tollimar", "Esc= Log off"}},
      {"key operator, nothing waiting, no usage", 0, 'N', 0, false, 6, 17,
       {"F1 = Edit Passwords", "F2 = Edit Menu Items", "F3 = Leave Message", "F5 = Message Status",
        "F8 = Exit to DOS", "F9 = Global Message", "?  = Tollimar", "Esc= Log off"}},
      {"operator without own password", 4, 'N', 0, true, 9, 14,
       {"F3 = Leave Message", "F5 = Message Status", "Esc= Log off"}},
      {"operator with own password and messages", 4, 'Y', 1, true, 7, 15,
       {"F1 = Edit Password", "F3 = Leave Message", "F4 = Read Message", "F5 = Message Status",
        "F6 = Print Messages", "Esc= Log off"}},
  };
  // Each case has its own machine, toolkit and shell, so no waiting key, clock time or screen
  // content carries over from the case before.
  for (const auto& c : cases) {
    HeadlessMachine m;
    screen::Toolkit t{m.machine()};
    t.colours = screen::shellColours(true);
    shell::Shell sh{t};
    sh.session.operatorNumber = c.op;
    sh.operators.records[c.op].ownPassword = c.ownPassword;
    sh.session.waitingCount = c.waiting;
    sh.settings.usageTracking = c.usage;
    // Marks column 1 of the 25 rows with a letter in a distinct colour, so the comparison at the
    // end would notice a screen that was cleared instead of restored.
    for (int r = 1; r <= 25; ++r) m.screen().put(r - 1, 0, 'u', 0x1E);
    platform::TextScreen before = m.screen();
    Snap box;
    // The picture is taken while the box waits; the F3 queued behind it is what makes showHelpBox
    // return.
    m.after(1500).call(take(box)).key(scan::f3, 0);
    m.run([&] { shell::showHelpBox(sh); });
    SCOPED_TRACE(c.what);
    // 218 and 217 are the top left and bottom right corners of a single-line frame in the PC
    // character set.
    EXPECT_EQ(box.ch(c.top, 29), 218);
    EXPECT_EQ(box.ch(c.bottom, 51), 217);
    EXPECT_EQ(box.textAt(c.top, 35, 11), " Help Menu ");
    EXPECT_EQ(box.attr(c.top, 35), attrOf(t.colours.columnHeading));
    EXPECT_EQ(box.ch(c.bottom + 1, 53), 176);
    for (size_t i = 0; i < c.lines.size(); ++i) {
      EXPECT_EQ(box.textAt(c.top + 2 + static_cast<int>(i), 31, static_cast<int>(c.lines[i].size())), c.lines[i]);
      EXPECT_EQ(box.attr(c.top + 2 + static_cast<int>(i), 31), attrOf(t.colours.helpMenu));
    }
    // Rows between the last line and the bottom border must be blank. With 11 lines from row 7
    // that is row 18; the box from 9 to 14 has three lines on 11 to 13 and no spare row, so
    // nothing is checked.
    for (int r = c.top + 2 + static_cast<int>(c.lines.size()); r < c.bottom; ++r)
      EXPECT_EQ(box.textAt(r, 31, 19), std::string(19, ' '));
    EXPECT_EQ(box.textAt(3, 65, 11), " 9:30:01 am");  // the clock goes on while it waits
    // It returns with the key unread and the screen as it was, but for the clock row.
    EXPECT_EQ(m.keysQueued(), 1u);
    // Counted from 0, so the comparison begins at screen row 4, below the clock text on row 3 that
    // has moved on meanwhile.
    for (int r = 3; r < 25; ++r)
      for (int col = 0; col < 80; ++col) ASSERT_EQ(m.screen().cell(r, col), before.cell(r, col));
  }
}

}  // namespace
}  // namespace shelltest
