// The whole shell started over a damaged MENU.LOG: short, over-long, without
// numbers, with item numbers outside the menu, or bytes of any kind. It never
// crashes, shows the menu (bar on an item of the menu) when the log names a
// known password and the log-in screen otherwise, and reading it damages none
// of the operators' files.
#include <random>

#include "ShellFixture.h"
#include "shell/MenuScreen.h"
#include "shell/OperatorFile.h"

using namespace std::string_literals;

namespace shelltest {
namespace {

class DamagedSessionLog : public ShellTest {
 public:
  DamagedSessionLog() {
    hm.setIdleLimit(20LL * 60 * 1000);
    writeOperators({{0, "KEY", "Boss"}, {5, "FIVE", "Eve"}, {7, "SEVEN", "Sam"}});
    writeMenu("MAIN", pageOf({{'A', "Alpha"}, {'B', "Beta"}, {'C', "Gamma"}}));
  }

  static std::string scrambled(std::string password) {
    shell::scramblePassword(password);
    return password;
  }

  // A log in the shell's own layout with these seven lines.
  static std::string logOf(const std::string& menu, const std::string& item, const std::string& password,
                           const std::string& time = "605890800") {
    return menu + "\0\r\n"s + item + "\0\r\n"s + password + "\0\r\n"s + "05-\r\n" + "Eve\0\r\n"s +
           "Alpha\0\r\n"s + time + "\0\r\n"s;
  }

  // Starts the shell over `log` and takes the page once it has settled.
  Snap startOver(const std::string& log) {
    // Through the machine: the log is a file of this session.
    EXPECT_TRUE(hm.dos().replaceFile("C:\\MENUDIR\\MENU.LOG", log));
    Snap page;
    hm.after(500).call(take(page)).call([this](HeadlessMachine&) { operatorAtSnap = s.session.operatorNumber; });
    runShell();
    EXPECT_TRUE(page.taken);
    return page;
  }

  int operatorAtSnap = -1;

  int highlightedItems(const Snap& snap) {
    int found = 0;
    for (int p = 1; p <= s.view.count; ++p) {
      auto place = shell::itemPlace(s.view, p);
      if (snap.attr(place.row, place.column) == attrOf(colours().highlightBar)) ++found;
    }
    return found;
  }
};

TEST_F(DamagedSessionLog, AKnownPasswordWithAnyItemNumberShowsTheMenuWithTheBarOnAnItem) {
  const std::string five = scrambled("FIVE");
  struct Case {
    const char* what;
    std::string log;
  } cases[] = {
      {"item 2", logOf("MAIN", "2", five)},
      {"item 0", logOf("MAIN", "0", five)},
      {"negative item", logOf("MAIN", "-3", five)},
      {"item past the menu", logOf("MAIN", "17", five)},
      {"item past every number", logOf("MAIN", "99999999999999999999999", five)},
      {"item without digits", logOf("MAIN", "two", five)},
      {"start time without digits", logOf("MAIN", "1", five, "none")},
      {"start time past every number", logOf("MAIN", "1", five, "-99999999999999999999999")},
      {"over-long menu name", logOf(std::string(1000, 'M'), "1", five)},
      {"menu name of control and high bytes", logOf("\x01\xff\x07\x7f", "1", five)},
      {"menu name that climbs", logOf("..\\..\\..", "1", five)},
      {"only three lines", "MAIN\0\r\n1\0\r\n"s + five + "\0\r\n"s},
  };
  const std::string dat = *readHost("MENU.DAT"), mnu = *readHost("MAIN.MNU");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Snap page = startOver(c.log);
    ASSERT_TRUE(isMenu(page)) << platform::cp437ToUtf8(page.page.rowText(11));
    if (s.view.count > 0) {
      EXPECT_EQ(highlightedItems(page), 1);
    }
    EXPECT_EQ(operatorAtSnap, 5);
    EXPECT_EQ(readHost("MENU.DAT"), dat);
    EXPECT_EQ(readHost("MAIN.MNU"), mnu);
  }
}

TEST_F(DamagedSessionLog, ALogWithoutAKnownPasswordShowsTheLogInScreen) {
  std::vector<std::pair<std::string, std::string>> cases = {
      {"empty", ""},
      {"one line", "MAIN"},
      {"no line end", std::string(300, 'x')},
      {"only line ends", std::string(100000, '\n')},
      {"end of file mark", "\x1a"},
      {"unknown password", logOf("MAIN", "1", scrambled("NOBODY"))},
      {"empty password", logOf("MAIN", "1", "")},
      {"password unscrambled", logOf("MAIN", "1", "FIVE")},
      // The shell reads a few kilobytes of the log: a password behind that is none.
      {"password behind a huge first line", logOf(std::string(5000, 'M'), "1", scrambled("FIVE"))},
  };
  std::mt19937 rng(11);
  for (int i = 0; i < 30; ++i) {
    std::string bytes(rng() % 600, '\0');
    for (char& ch : bytes) ch = static_cast<char>(rng());
    cases.emplace_back("random bytes " + std::to_string(i), bytes);
  }
  const std::string dat = *readHost("MENU.DAT"), mnu = *readHost("MAIN.MNU");
  for (const auto& [what, log] : cases) {
    SCOPED_TRACE(what);
    Snap page = startOver(log);
    EXPECT_TRUE(isLoginScreen(page)) << platform::cp437ToUtf8(page.page.rowText(11));
    EXPECT_FALSE(isMenu(page));
    EXPECT_EQ(readHost("MENU.DAT"), dat);
    EXPECT_EQ(readHost("MAIN.MNU"), mnu);
  }
}

}  // namespace
}  // namespace shelltest
