// The whole shell over damaged menu and message files: over-long lines,
// control characters, missing lines and binary bytes in MAIN.MNU, and a
// MENU.GLO of any content. The shell keeps working from the keyboard and
// leaves the files as they were.
#include <random>

#include "ShellFixture.h"

using namespace std::string_literals;

namespace shelltest {
namespace {

class DamagedMenuFiles : public ShellTest {
 public:
  DamagedMenuFiles() { hm.setIdleLimit(20LL * 60 * 1000); }

  static std::vector<std::pair<std::string, std::string>> damagedContents(unsigned seed) {
    const std::string good = shell::encodeMenuPage(pageOf({{'A', "Alpha"}, {'B', "Beta"}}));
    std::vector<std::pair<std::string, std::string>> cases = {
        {"empty", ""},
        {"one line", "Heading"},
        {"half a menu", good.substr(0, good.size() / 2)},
        {"over-long lines", std::string(3000, 'x') + "\r\n" + std::string(70000, 'y') + "\r\n"},
        {"control characters", std::string("\x01\x02\x07\x08\x09\x0b\x0c\x1b[2J\r\n", 14) + good},
        {"end of file mark early", "Heading\r\n\x1a" + good},
        {"line ends only", std::string(5000, '\n')},
        {"zero bytes", std::string(4000, '\0')},
        {"letters and masks of high bytes", std::string(193 * 3, '\xff')},
    };
    std::mt19937 rng(seed);
    for (int i = 0; i < 20; ++i) {
      std::string bytes(rng() % 3000, '\0');
      for (char& ch : bytes) ch = static_cast<char>(rng());
      cases.emplace_back("random bytes " + std::to_string(i), bytes);
    }
    return cases;
  }
};

TEST_F(DamagedMenuFiles, AnyStartMenuIsShownAndWorkedAndStaysAsItWas) {
  // First use: the start menu comes up at once, no password asked.
  writeHost("MENU.DAT", std::string(4160, '\0'));
  for (const auto& [what, bytes] : damagedContents(5)) {
    SCOPED_TRACE(what);
    writeHost("MAIN.MNU", bytes);
    Snap first, moved;
    hm.after(500).call(take(first));
    hm.after(300).key(scan::down, 0).key(scan::end, 0).key(scan::right, 0).key(scan::f10, 0);
    hm.after(300).key(scan::down, 0).after(300).call(take(moved));
    hm.after(300).key(scan::f8, 0);
    auto stop = runShell();
    EXPECT_FALSE(stop.has_value()) << "the shell did not end on F8";
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(isMenu(first));
    EXPECT_TRUE(isMenu(moved));
    EXPECT_EQ(readHost("MAIN.MNU"), bytes);
    (void)hm.dos().remove("C:\\MENUDIR\\MTMP.BAT");  // whether or not a run left one.
  }
}

TEST_F(DamagedMenuFiles, AnyGlobalMessageStaysOnItsRowsAndAsItWas) {
  writeOperators({{0, "KEY", "Boss"}});
  writeMenu("MAIN", pageOf({{'A', "Alpha"}}));
  for (const auto& [what, bytes] : damagedContents(9)) {
    SCOPED_TRACE(what);
    writeHost("MENU.GLO", bytes);
    Snap login, menu;
    hm.after(300).call(take(login));
    hm.after(300).type("KEY\r").after(500).call(take(menu));
    hm.after(300).key(scan::f8, 0);
    auto stop = runShell();
    EXPECT_FALSE(stop.has_value()) << "the shell did not end on F8";
    EXPECT_TRUE(isLoginScreen(login));
    EXPECT_TRUE(isMenu(menu));
    EXPECT_TRUE(menu.pageHas("Alpha"));
    EXPECT_EQ(readHost("MENU.GLO"), bytes);
    (void)hm.dos().remove("C:\\MENUDIR\\MTMP.BAT");  // whether or not a run left one.
  }
}

}  // namespace
}  // namespace shelltest
