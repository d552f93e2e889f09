// The old copies of the session files that a run cycle replaces are gone once
// the resumed menu waits for a key; while the cycle runs they only wait.
#include <filesystem>
#include <string>
#include <vector>

#include "ShellFixture.h"
#include "platform/HostIo.h"
#include "shell/SessionLoop.h"

namespace shelltest {
namespace {

class SessionFileTidy : public ShellTest {
 public:
  SessionFileTidy() { hm.setIdleLimit(10LL * 60 * 1000); }

  // Temporary files anywhere under the data directory's session folders.
  std::vector<std::string> temporaries() const {
    std::vector<std::string> found;
    std::filesystem::path sessions = dataDir() + "/.session";
    if (!std::filesystem::exists(sessions)) return found;
    for (const auto& e : std::filesystem::recursive_directory_iterator(sessions))
      if (platform::host::isTemporaryName(e.path().filename().string())) found.push_back(e.path().string());
    return found;
  }
};

TEST_F(SessionFileTidy, TheResumedMenuLeavesNoOldCopyBehind) {
  writeOperators({{0, "KEY", "Boss"}, {5, "FIVE", "Eve"}});
  writeMenu("MAIN", pageOf({{'A', "Accounts"}, {'B', "Books"}}));
  // Log in, run an item, and from the resumed menu run another: each end
  // and each resume replaces MENU.LOG.
  hm.type("five\r").type("\r");
  runShell();
  ASSERT_TRUE(s.dos().exists("C:\\MENUDIR\\MTMP.BAT"));

  for (int run = 0; run < 2; ++run) {
    screen::Toolkit ui2{hm.machine()};
    shell::Shell again{ui2};
    std::vector<std::string> atTheMenu{"not looked at"};
    hm.after(500).call([&](HeadlessMachine&) { atTheMenu = temporaries(); }).type("\r");
    hm.run([&] { shell::startShell(again, {"C:\\MENUDIR\\", ""}, shell::SessionScreens{}); });
    EXPECT_EQ(again.session.operatorNumber, 5);
    EXPECT_EQ(atTheMenu, std::vector<std::string>{}) << "run " << run;
    EXPECT_EQ(s.dos().readFile("C:\\MENUDIR\\MTMP.BAT").value_or("").find("PROG1"), std::string("ECHO OFF\r\nCLS\r\n").size());
  }
}

}  // namespace
}  // namespace shelltest
