// The key operator who sets or changes the key password in the operator
// editor stays logged in: the next item run resumes him without a password.
#include <gtest/gtest.h>

#include <string>

#include "platform/Headless.h"
#include "screen/Toolkit.h"
#include "shell/MenuFile.h"
#include "shell/OperatorFile.h"
#include "shell/SessionLog.h"
#include "shell/SessionLoop.h"
#include "shell/Shell.h"
#include "shell/Startup.h"

namespace {

using platform::HeadlessMachine;
namespace scan = platform::scan;

struct Case {
  const char* name;
  const char* oldKeyPassword;  // "" is first use
};

class KeyPasswordSession : public ::testing::TestWithParam<Case> {};

TEST_P(KeyPasswordSession, AnItemRunAfterTheEditorResumesTheKeyOperator) {
  HeadlessMachine hm;
  hm.setIdleLimit(60 * 1000);
  platform::Dos& dos = hm.dos();
  ASSERT_TRUE(dos.makeDirectory("C:\\MENUDIR"));
  ASSERT_TRUE(dos.replaceFile("C:\\MENUDIR\\INSTALL.EXE", "x"));
  shell::MenuPage page;
  page.items[0].letter = 'A';
  page.items[0].description = "Echo";
  page.items[0].allowedMask = std::string(64, 'X');
  page.items[0].commands[0] = "ECHO HI";
  ASSERT_TRUE(dos.replaceFile("C:\\MENUDIR\\MAIN.MNU", shell::encodeMenuPage(page)));
  std::string table(shell::operatorFileSize, '\0');
  shell::OperatorRecord key{'N', GetParam().oldKeyPassword, "Boss", ""};
  table.replace(0, shell::operatorRecordSize, shell::encodeOperatorRecord(key, hm.now()));
  ASSERT_TRUE(dos.replaceFile("C:\\MENUDIR\\MENU.DAT", table));

  // The editor stands in for F1: it sets the key password to NEWKEY.
  shell::SessionScreens screens;
  screens.operatorEditor = [](shell::Shell& s) {
    s.operators.records[0].password = "NEWKEY";
    shell::writeOperatorRecord(s, 0);
  };
  if (*GetParam().oldKeyPassword) hm.after(300).type(GetParam().oldKeyPassword).type("\r");
  hm.after(500).key(scan::f1, 0).after(500).type("\r");  // F1, then Enter runs item A
  {
    screen::Toolkit ui{hm.machine()};
    shell::Shell s{ui};
    EXPECT_FALSE(hm.run([&] { shell::startShell(s, {"C:\\MENUDIR\\"}, screens); }).has_value());
  }
  auto log = dos.readFile("C:\\MENUDIR\\MENU.LOG");
  ASSERT_TRUE(log.has_value());
  std::string password = shell::parseSessionLog(*log).scrambledPassword;
  shell::unscramblePassword(password);
  EXPECT_EQ(password, "NEWKEY");

  // The next start (after MTMP.BAT) comes back to the menu, not the log-in screen.
  std::string row24;
  hm.after(500).call([&](HeadlessMachine& m) { row24 = m.row(24); }).key(scan::f8, 0);
  screen::Toolkit ui{hm.machine()};
  shell::Shell s{ui};
  hm.run([&] { shell::startShell(s, {"C:\\MENUDIR\\"}, shell::SessionScreens{}); });
  EXPECT_NE(row24.find("Press F10 key for Help-Menu"), std::string::npos) << row24;
  EXPECT_EQ(s.session.operatorNumber, 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, KeyPasswordSession,
                         ::testing::Values(Case{"FirstUse", ""}, Case{"Changed", "OLDKEY"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
