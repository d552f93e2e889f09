// The menu's key dispatch and timer at their edges: the log-off minute that
// wraps to 0, column moves that land exactly on the first or last item, the
// bar after a redraw, lower-case letters, Alt+F10, F7 and F8, the log-off
// message width and the hints of an empty menu; and the item column.
#include "ShellFixture.h"
#include "shell/MenuScreen.h"
#include "shell/RunItem.h"
#include "shell/SessionLoop.h"

namespace shelltest {
namespace {

// Tests here script keys, waits and snapshots on hm first; runShell then plays the script, and the
// expectations follow once it has returned.
class MenuKeyEdges : public ShellTest {
 public:
  // The limit is in milliseconds, 20 minutes in all, which leaves room for the log-off test's
  // single wait of 9 minutes 29 seconds.
  MenuKeyEdges() { hm.setIdleLimit(20LL * 60 * 1000); }
  void standardOperators() {
    writeOperators({{0, "KEY", "Boss"}, {5, "FIVE", "Eve", 'Y'}, {7, "SEVEN", "Sam"}});
  }
  // Looks at the colour of the item's first cell only. The place comes from s.view as it is at the
  // time of the call, not from the snapshot, so the shell must still hold the view of the same
  // menu.
  bool highlighted(const Snap& snap, int p) {
    auto place = shell::itemPlace(s.view, p);
    return snap.attr(place.row, place.column) == attrOf(colours().highlightBar);
  }
  // Twelve items are more than one column takes, so they stand as eight on the left and four on
  // the right, which the sideways moves need.
  void twelveItems() {
    std::vector<std::pair<char, std::string>> items;
    for (int i = 0; i < 12; ++i) items.push_back({static_cast<char>('A' + i), "Item" + std::to_string(i + 1)});
    writeMenu("MAIN", pageOf(items));
  }
  bool sessionLogExists() { return s.dos().exists("C:\\MENUDIR\\MENU.LOG"); }
};

TEST_F(MenuKeyEdges, ALogoffMinuteOfSixtyBecomesMinuteZeroOfTheNextHour) {
  standardOperators();
  writeMenu("MAIN", pageOf({{'A', "Accounts"}}));
  // From 9:50:30 the wait of 9 minutes 29 seconds reaches 9:59:59, still at the menu; another
  // second and a half passes 10:00:00.
  hm.setTime({1993, 6, 15, 9, 50, 30});
  Snap before, after;
  // 50 + 10 is minute 0: the operator is logged off at 10:00:00.
  hm.type("five\r").after(9 * 60 * 1000 + 29000).call(take(before)).after(1500).call(take(after));
  runShell({"C:\\MENUDIR\\", "/A10"});
  EXPECT_TRUE(isMenu(before));
  // The seconds are left out of the comparison, so only the minute before the log-off is fixed.
  EXPECT_EQ(before.textAt(3, 65, 6), " 9:59:");
  EXPECT_TRUE(isLoginScreen(after));
}

TEST_F(MenuKeyEdges, ColumnMovesMayLandOnTheLastAndOnTheFirstItem) {
  standardOperators();
  twelveItems();
  Snap on12, on1;
  // 4 + 8 is 12, the last item; 9 - 8 is 1, the first.
  hm.type("five\r").key(scan::down, 0).key(scan::down, 0).key(scan::down, 0).type("6").after(200).call(take(on12));
  // Home and "6" only bring the bar to item 9 (1 + 8); the move under test is the left key from
  // there.
  hm.key(scan::home, 0).type("6").key(scan::left, 0).after(200).call(take(on1));
  runShell();
  EXPECT_TRUE(highlighted(on12, 12));
  // The old place is checked as well, since a bar that was drawn but not removed would leave two.
  EXPECT_FALSE(highlighted(on12, 4));
  EXPECT_TRUE(highlighted(on1, 1));
  EXPECT_FALSE(highlighted(on1, 9));
}

TEST_F(MenuKeyEdges, AfterARedrawTheBarIsOnItemOneForATypedPassword) {
  standardOperators();
  writeMenu("MAIN", pageOf({{'A', "Alpha"}, {'B', "Beta"}, {'C', "Gamma"}}));
  screens.messageStatus = [](shell::Shell&) {};
  Snap moved, redrawn;
  hm.type("five\r").key(scan::down, 0).key(scan::down, 0).after(200).call(take(moved));
  hm.key(scan::f5, 0).after(200).call(take(redrawn));
  runShell();
  EXPECT_TRUE(highlighted(moved, 3));
  EXPECT_TRUE(highlighted(redrawn, 1));
  EXPECT_FALSE(highlighted(redrawn, 3));
}

TEST_F(MenuKeyEdges, AResumedItemBeyondTheMenuPutsTheBarOnItemOne) {
  standardOperators();
  writeMenu("MAIN", pageOf({{'A', "Alpha"}, {'B', "Beta"}}));
  shell::loadOperatorTable(s);
  s.session.currentMenu = "MAIN";
  s.session.currentItem = 5;
  s.session.enteredPassword = "FIVE";
  s.session.operatorNumber = 5;
  // The session fields must be set before this call, as the log is what lets the run below reach
  // the menu without a password being typed. Item 5 does not exist in a menu of two.
  shell::writeSessionLog(s, "Menu", "");
  Snap menu;
  // Starts as a value other than the expected one, so the check fails if the callback is never
  // reached.
  shell::EntryMode mode = shell::EntryMode::typedPassword;
  hm.after(500).call(take(menu)).call([&](HeadlessMachine&) { mode = s.session.entryMode; });
  runShell();
  ASSERT_TRUE(isMenu(menu));
  EXPECT_EQ(mode, shell::EntryMode::resumed);
  EXPECT_TRUE(highlighted(menu, 1));
}

TEST_F(MenuKeyEdges, ALowerCaseLetterRunsItsItem) {
  standardOperators();
  writeMenu("MAIN", pageOf({{'A', "Alpha"}, {'B', "Beta"}}));
  hm.type("five\rb");
  auto stop = runShell();
  // No value means that the shell ended by itself to run the item, instead of still waiting for
  // keys when the script ran out.
  EXPECT_FALSE(stop.has_value());
  EXPECT_NE(s.dos().readFile("C:\\MENUDIR\\MTMP.BAT").value_or("").find("PROG2\r\n"), std::string::npos);
}

TEST_F(MenuKeyEdges, AltF10OpensTheHelpBox) {
  standardOperators();
  writeMenu("MAIN", pageOf({{'A', "Alpha"}}));
  Snap help;
  hm.type("seven\r").after(200).key(scan::altF10, 0).after(300).call(take(help));
  runShell();
  // Another operator without his own password and no messages: rows 9 to 14.
  EXPECT_EQ(help.textAt(9, 35, 11), " Help Menu ");
  // The first line stands two rows below the top border. That it is F3 shows that this operator is
  // offered no password line.
  EXPECT_EQ(help.textAt(11, 31, 18), "F3 = Leave Message");
}

TEST_F(MenuKeyEdges, TheUsageProgramIsToldOfAMonochromeDisplay) {
  writeOperators({{0, "KEY", "Boss"}});
  hm.type("key\r").key(scan::f7, 0).after(300);
  runShell({"C:\\MENUDIR\\", "/M"});
  // Must hold before started()[0] is read below.
  ASSERT_EQ(hm.started().size(), 1u);
  EXPECT_EQ(hm.started()[0].args, (std::vector<std::string>{"C:\\MENUDIR\\USAGE.EXE", "N"}));
}

TEST_F(MenuKeyEdges, F7DoesNothingWithoutUsageTracking) {
  writeOperators({{0, "KEY", "Boss"}});
  Snap menu;
  hm.type("key\r").after(300).key(scan::f7, 0).after(300).call(take(menu));
  runShell({"C:\\MENUDIR\\", "/T"});
  // Neither the program nor its wait notice may appear; the test above shows F7 starting the
  // program when /T is not given.
  EXPECT_TRUE(hm.started().empty());
  EXPECT_FALSE(menu.pageHas("PLEASE WAIT"));
}

TEST_F(MenuKeyEdges, F8DeletesTheSessionLog) {
  writeOperators({{0, "KEY", "Boss"}});
  hm.type("key\r").after(300).call(
      [&](HeadlessMachine&) { EXPECT_TRUE(s.dos().replaceFile("C:\\MENUDIR\\MENU.LOG", "x")); });
  hm.key(scan::f8, 0);
  auto stop = runShell();
  EXPECT_FALSE(stop.has_value());
  // The log was created by the callback while the menu was up, so its absence here is the work of
  // F8.
  EXPECT_FALSE(sessionLogExists());
  EXPECT_NE(s.dos().readFile("C:\\MENUDIR\\MTMP.BAT").value_or("").find("Welcome to DOS"), std::string::npos);
}

TEST_F(MenuKeyEdges, TheLogoffMessageHoldsFiftyCharacters) {
  standardOperators();
  // The "!" opens the message entry. Of the 55 characters typed the last five are dropped, and
  // Enter still ends the entry normally.
  hm.type("five\r!" + std::string(55, 'm') + "\r").key(scan::esc, 27).after(300);
  runShell();
  EXPECT_EQ(s.session.logoffMessage, std::string(50, 'm'));
}

TEST_F(MenuKeyEdges, TheEmptyMenuHintIsClearedByTheFirstKey) {
  // No menu file is written, so MAIN has no items and the hint is shown.
  writeOperators({{0, "KEY", "Boss"}});
  Snap hint, afterKey;
  hm.type("key\r").after(500).call(take(hint)).key(scan::down, 0).after(300).call(take(afterKey));
  runShell();
  EXPECT_EQ(hint.textAt(9, 3, 25), "Add Menu Items Next ---->");
  EXPECT_EQ(afterKey.textAt(9, 3, 25), std::string(25, ' '));
  // The colour is checked too: blanks left in the hint's own colours would still be visible as a
  // bar.
  EXPECT_EQ(afterKey.attr(9, 3), screen::attributeOf(colours().plainText.fg, colours().screenBackground));
}

TEST_F(MenuKeyEdges, SettingTheKeyPasswordAtFirstUseTurnsTheHintToMenuItems) {
  // Stands in for the operator editor and does the one thing the test needs, giving operator 0 a
  // password. No operator file was written, so the run begins as a first use.
  screens.operatorEditor = [](shell::Shell& sh) { sh.operators.records[0].password = "KEY"; };
  Snap first, afterEditor;
  shell::EntryMode mode = shell::EntryMode::typedPassword;
  hm.after(500).call(take(first)).key(scan::f1, 0).after(500).call(take(afterEditor));
  hm.call([&](HeadlessMachine&) { mode = s.session.entryMode; });
  runShell();
  EXPECT_EQ(first.textAt(8, 3, 25), "Add Passwords first ---->");
  EXPECT_EQ(afterEditor.textAt(8, 3, 25), std::string(25, ' '));
  EXPECT_EQ(afterEditor.textAt(9, 3, 25), "Add Menu Items Next ---->");
  EXPECT_EQ(mode, shell::EntryMode::keyPasswordSet);
}

TEST_F(MenuKeyEdges, TheSingleColumnIsCentredByTheLongestDescription) {
  struct Case {
    size_t longest;
    int column;
  } cases[] = {{31, 23}, {30, 24}, {10, 34}, {9, 34}, {1, 38}};
  // The column is 40 - (longest + 3) / 2 with the division rounded down: 31 gives 40 - 17 = 23 and
  // 30 gives 40 - 16 = 24, while 10 and 9 both give 40 - 6 = 34.
  for (const Case& c : cases) {
    s.page = pageOf({{'A', "Short"}, {'B', std::string(c.longest, 'd')}});
    // "Short" has five characters and would itself be the longest beside a description of one, so
    // it is cut to keep the case's length the deciding one.
    if (c.longest < 5) s.page.items[0].description = "x";
    s.session.operatorNumber = 0;
    shell::buildMenuView(s);
    EXPECT_EQ(s.view.itemColumn, c.column) << c.longest;
  }
}

}  // namespace
}  // namespace shelltest
