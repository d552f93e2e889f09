// First use lets the key operator in without a password only while nobody
// has one: a MENU.DAT whose key password is empty among set ones (damaged or
// edited by hand) keeps him out and lets the listed operators in.
#include "ShellFixture.h"
#include "shell/LoginScreen.h"
#include "shell/SessionLog.h"

namespace shelltest {
namespace {

class FirstUse : public ShellTest {
 public:
  FirstUse() { hm.setIdleLimit(10LL * 60 * 1000); }
  // Operator 00 with no password, 05 Eve and 63 Zed with theirs.
  void keyPasswordMissing() {
    writeOperators({{0, "", "Boss"}, {5, "FIVE", "Eve"}, {63, "LAST", "Zed"}});
  }
  // MENU.LOG of an item run by the operator with this password.
  void sessionLogOf(int op, const std::string& password) {
    shell::SessionLogEntry e;
    e.menuName = "MAIN";
    e.currentItem = 1;
    e.scrambledPassword = password;
    shell::scramblePassword(e.scrambledPassword);
    e.operatorNumber = op;
    e.description = "Accounts";
    e.startTime = 0;
    ASSERT_TRUE(s.dos().replaceFile("C:\\MENUDIR\\MENU.LOG", shell::encodeSessionLog(e)));
  }
  int operatorAtMenu = -1;
  std::function<void(HeadlessMachine&)> noteOperator() {
    return [this](HeadlessMachine&) { operatorAtMenu = s.session.operatorNumber; };
  }
};

TEST(FirstUseRule, OnlyATableWithoutAnyPasswordReadAndWrittenIsAFirstUse) {
  using State = shell::OperatorFileState;
  struct Case {
    const char* name;
    std::vector<std::pair<int, std::string>> passwords;
    State state;
    bool firstUse;
  };
  const Case cases[] = {
      {"nobody has a password", {}, State::readWrite, true},
      {"the key password alone", {{0, "KEY"}}, State::readWrite, false},
      {"key empty, operator 05 set", {{5, "FIVE"}}, State::readWrite, false},
      {"key empty, the last operator set", {{63, "LAST"}}, State::readWrite, false},
      {"read-only and empty", {}, State::readOnly, false},
      {"unreadable", {}, State::unreadable, false},
      {"missing and not made", {}, State::notCreated, false},
      {"no data directory", {}, State::noDataDirectory, false},
  };
  for (const Case& c : cases) {
    shell::OperatorTable t;
    for (const auto& [k, p] : c.passwords) t.records[k].password = p;
    t.state = c.state;
    EXPECT_EQ(t.firstUse(), c.firstUse) << c.name;
  }
}

TEST_F(FirstUse, AnEmptyKeyPasswordAmongSetOnesShowsTheLoginScreenWithItsLine) {
  keyPasswordMissing();
  const std::string before = *readHost("MENU.DAT");
  Snap login, refused, menu;
  hm.after(300).call(take(login)).type("\r").after(300).call(take(refused));
  hm.after(1000).type("five\r").after(500).call(take(menu)).call(noteOperator());
  runShell();
  ASSERT_TRUE(login.taken);
  EXPECT_TRUE(isLoginScreen(login));
  EXPECT_FALSE(isMenu(login));
  const std::string line = shell::noKeyPasswordText;
  EXPECT_EQ(login.textAt(16, 40 - static_cast<int>(line.size()) / 2, static_cast<int>(line.size())),
            line);
  EXPECT_EQ(login.attr(16, 40 - static_cast<int>(line.size()) / 2), attrOf(colours().alert));
  // An empty entry is no password of anyone: the key operator stays out.
  EXPECT_TRUE(isLoginScreen(refused));
  EXPECT_EQ(hm.bells(), 1);
  EXPECT_TRUE(isMenu(menu));
  EXPECT_EQ(operatorAtMenu, 5);
  EXPECT_EQ(menu.textAt(25, 39, 3), "Eve");
  EXPECT_EQ(*readHost("MENU.DAT"), before);  // read, never made anew
}

TEST_F(FirstUse, TheKeyOperatorsKeysStayClosedToTheOperatorsWhoLogIn) {
  keyPasswordMissing();
  const std::string before = *readHost("MENU.DAT");
  int editorRuns = 0;
  screens.operatorEditor = [&](shell::Shell&) { ++editorRuns; };
  screens.menuItemEditor = [&](shell::Shell&) { ++editorRuns; };
  Snap menu;
  hm.type("last\r").after(500).key(scan::f1, 0).key(scan::f2, 0).key(scan::f8, 0);
  hm.after(300).call(take(menu)).call(noteOperator());
  auto stop = runShell();
  ASSERT_TRUE(stop.has_value());  // F8 of operator 63 does not end the shell
  EXPECT_TRUE(isMenu(menu));
  EXPECT_EQ(operatorAtMenu, 63);
  EXPECT_EQ(editorRuns, 0);
  EXPECT_FALSE(s.dos().exists("C:\\MENUDIR\\MTMP.BAT"));
  EXPECT_EQ(*readHost("MENU.DAT"), before);
}

// A MENU.LOG left by the key operator's first use (an empty password) does
// not carry him past a table in which others have since got passwords; one
// of a listed operator resumes him as ever.
TEST_F(FirstUse, ASessionLogResumesOnlyAnOperatorWhosePasswordStillMatches) {
  keyPasswordMissing();
  writeMenu("MAIN", pageOf({{'A', "Accounts"}}));
  for (auto [op, password, resumes] :
       {std::tuple{0, std::string(""), false}, std::tuple{5, std::string("FIVE"), true}}) {
    sessionLogOf(op, password);
    HeadlessMachine& m = hm;
    screen::Toolkit ui2{m.machine()};
    shell::Shell again{ui2};
    Snap first;
    int seen = -1;
    m.after(500).call(take(first)).call([&](HeadlessMachine&) { seen = again.session.operatorNumber; });
    m.run([&] { shell::startShell(again, {"C:\\MENUDIR\\", ""}, screens); });
    ASSERT_TRUE(first.taken) << op;
    EXPECT_EQ(isMenu(first), resumes) << op;
    EXPECT_EQ(isLoginScreen(first), !resumes) << op;
    if (resumes) {
      EXPECT_EQ(seen, op);
    }
  }
}

}  // namespace
}  // namespace shelltest
