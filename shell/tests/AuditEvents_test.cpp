// The shell's events on the audit trail as the headless machine keeps them:
// the log-off's causes, an item started with its menu, letter, description
// and project (never the bracket answer), F8, the installer, the global
// message (never its text), and the refusals that keep everyone out.
#include "ShellFixture.h"

namespace shelltest {
namespace {

class AuditEvents : public ShellTest {
 public:
  AuditEvents() {
    writeOperators({{0, "KEY", "Boss"}, {5, "FIVE", "Eve@Sales"}});
    auto main = pageOf({{'A', "Accounts"}, {'W', "Words"}});
    main.items[0].commands[0] = "MENUPROJECT";
    main.items[0].commands[1] = "ECHO [Customer:]";
    writeMenu("MAIN", main);
  }
  // The lines recorded, without the machine root and session every one carries.
  std::vector<std::string> lines() {
    std::vector<std::string> out;
    const std::string common = " root=" + hm.root() + " session=test";
    for (std::string line : hm.takeAuditLines()) {
      if (size_t at = line.find(common); at != std::string::npos) line.erase(at, common.size());
      out.push_back(line);
    }
    return out;
  }
};

TEST_F(AuditEvents, AnItemStartedNamesItsMenuLetterDescriptionAndProjectButNotTheAnswer) {
  hm.type("five\r").after(300).type("a").after(200).type("PROJ7\r").after(200).type("Acme secret\r");
  runShell();
  const std::vector<std::string> got = lines();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0], "login: operator=05 operator-name=Eve how=typed");
  EXPECT_EQ(got[1], "item started: operator=05 operator-name=Eve menu=MAIN letter=A description=Accounts "
                    "project=PROJ7");
  EXPECT_EQ(hm.auditEvents()[1].facility, platform::AuditFacility::user);
  EXPECT_EQ(hm.auditEvents()[0].facility, platform::AuditFacility::authpriv);
}

TEST_F(AuditEvents, TheLogOffTimerIsTold) {
  hm.setIdleLimit(3LL * 60 * 1000);
  hm.type("five\r").after(300);
  runShell({"C:\\MENUDIR\\", "/A01"});
  const std::vector<std::string> got = lines();
  ASSERT_GE(got.size(), 2u);
  EXPECT_EQ(got[1], "logoff: operator=05 operator-name=Eve cause=timer");
}

TEST_F(AuditEvents, TheKeyOperatorsF9F8AndInstallerAreToldAndTheMessageTextIsNot) {
  hm.type("key\r").after(300).key(scan::f9, 0).after(200).type("Closed at noon\r").after(300);
  hm.key(scan::f8, 0);
  runShell();
  hm.type("key\r").after(300).type("?");
  runShell();
  const std::vector<std::string> got = lines();
  const std::vector<std::string> want = {
      "login: operator=00 operator-name=Boss how=typed", "global message set: operator=00 operator-name=Boss",
      "exit to DOS: operator=00 operator-name=Boss", "login: operator=00 operator-name=Boss how=typed",
      "installer started: operator=00 operator-name=Boss"};
  EXPECT_EQ(got, want);
  for (const std::string& line : got) EXPECT_EQ(line.find("noon"), std::string::npos);
}

TEST_F(AuditEvents, WhatKeepsEveryoneOutIsToldOnceUntilItChanges) {
  std::filesystem::remove(hostFile("MENU.DAT"));
  std::filesystem::create_directories(hostFile("MENU.DAT"));  // there, but no file
  hm.after(300).type("x\r").after(1300).type("y\r").after(300);
  runShell();
  const std::vector<std::string> got = lines();
  const std::vector<std::string> want = {"operator table unreadable: data-directory=\"C:\\\\MENUDIR\\\\\"",
                                         "password refused: in-a-row=1", "password refused: in-a-row=2"};
  EXPECT_EQ(got, want);
}

}  // namespace
}  // namespace shelltest
