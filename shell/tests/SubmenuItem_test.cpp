// An item changes the menu only when its first line is "CM" with a menu
// name; a "CM" that names no menu is a command line like any other, as the
// menu editor takes it.
#include "ShellFixture.h"
#include "shell/RunItem.h"

namespace shelltest {
namespace {

using shell::RunOutcome;

class SubmenuItem : public ShellTest {
 public:
  SubmenuItem() {
    hm.setIdleLimit(60 * 1000);
    writeOperators({{0, "KEY", "Boss"}, {5, "FIVE", "Eve"}});
  }
  std::optional<std::string> mtmp() { return s.dos().readFile("C:\\MENUDIR\\MTMP.BAT"); }
  bool sessionLog() { return s.dos().exists("C:\\MENUDIR\\MENU.LOG"); }
};

TEST_F(SubmenuItem, ACmThatNamesNoMenuRunsAsACommandLine) {
  struct Case {
    const char* line;
    const char* menu;  // the menu it changes to; nullptr: it runs
  } cases[] = {{"CM", nullptr},       {"cm", nullptr},          {"CM ", nullptr},
               {"CM\\", nullptr},     {"CM SALES", "SALES"},    {"cm \\sales.mnu", "sales"},
               {"CMDUTIL", "UTIL"}};
  shell::loadOperatorTable(s);
  s.session.operatorNumber = 5;
  s.session.enteredPassword = "FIVE";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    (void)s.dos().remove("C:\\MENUDIR\\MTMP.BAT");  // there or not.
    (void)s.dos().remove("C:\\MENUDIR\\MENU.LOG");  // there or not.
    s.page = MenuDirTest::pageOf({{'A', "Item", c.line}});
    s.session.currentMenu = "MAIN";
    s.session.previousMenu = "";
    s.view.count = 1;
    s.view.entries[1] = shell::MenuViewEntry{1, 'A', "Item"};
    RunOutcome outcome = RunOutcome::menuChanged;
    hm.run([&] { outcome = shell::runSelectedItem(s, 1); });
    if (c.menu) {
      EXPECT_EQ(outcome, RunOutcome::menuChanged);
      EXPECT_EQ(s.session.currentMenu, c.menu);
      EXPECT_FALSE(mtmp());
      EXPECT_FALSE(sessionLog());
    } else {
      EXPECT_EQ(outcome, RunOutcome::ended);
      EXPECT_EQ(s.session.currentMenu, "MAIN");
      EXPECT_EQ(mtmp().value_or(""), "ECHO OFF\r\nCLS\r\n" + std::string(c.line) + "\r\nC:\\MENU\r\n");
      EXPECT_TRUE(sessionLog());
    }
  }
}

// The whole shell: Enter on a "CM" item ends the shell with the line in
// MTMP.BAT instead of showing a menu without a name.
TEST_F(SubmenuItem, TheMenuRunsACmAloneItemAndEnds) {
  writeMenu("MAIN", MenuDirTest::pageOf({{'A', "Change nothing", "CM"}}));
  hm.type("five\r").after(500).type("a");
  auto stop = runShell();
  EXPECT_FALSE(stop.has_value());
  EXPECT_EQ(status, 0);
  EXPECT_EQ(mtmp().value_or(""), "ECHO OFF\r\nCLS\r\nCM\r\nC:\\MENU\r\n");
  EXPECT_TRUE(sessionLog());
  EXPECT_FALSE(hostExists(".MNU"));
}

}  // namespace
}  // namespace shelltest
