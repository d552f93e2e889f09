// A session folder that fails its check (open to other accounts, another
// account's, a link) is never used: the log-in screen says what is wrong with
// it, nobody logs in on that terminal (not even at first use), and what it
// holds is never taken as this terminal's log-in.
#include <sys/stat.h>

#include <filesystem>

#include <fstream>

#include "ShellFixture.h"
#include "shell/LoginScreen.h"

namespace shelltest {
namespace {

namespace fs = std::filesystem;

class SessionFolderRefused : public ShellTest {
 public:
  SessionFolderRefused() { hm.setIdleLimit(60 * 1000); }
  // The session folder of the data directory, made open to every account.
  std::string openSessionFolder() {
    const std::string folder = dataDir() + "/.session/test";  // the headless machine's session
    fs::create_directories(folder);
    chmod((dataDir() + "/.session").c_str(), 01770);
    chmod(folder.c_str(), 0777);
    return folder;
  }
  Snap loginAfterTwoTries() {
    Snap login;
    hm.after(300).call(take(login)).type("\r").after(1300).type("key\r").after(300);
    runShell();
    return login;
  }
};

TEST_F(SessionFolderRefused, AnOpenFolderIsSaidAndNobodyLogsIn) {
  writeOperators({{0, "KEY", "Boss"}});
  openSessionFolder();
  Snap login = loginAfterTwoTries();
  ASSERT_TRUE(login.taken);
  EXPECT_TRUE(login.pageHas("Please enter your password for access"));
  EXPECT_TRUE(login.pageHas("is open to other accounts")) << login.row(16);
  EXPECT_EQ(hm.bells(), 2);  // the right password too is refused
}

TEST_F(SessionFolderRefused, FirstUseDoesNotLetTheKeyOperatorInEither) {
  writeOperators({});
  openSessionFolder();
  Snap login = loginAfterTwoTries();
  ASSERT_TRUE(login.taken);
  EXPECT_TRUE(login.pageHas("Please enter your password for access"));
  EXPECT_FALSE(login.pageHas("[Esc] = LOG OFF"));
}

TEST_F(SessionFolderRefused, ALogInPlantedThereIsNeverResumed) {
  using namespace std::string_literals;
  writeOperators({{0, "KEY", "Boss"}});
  const std::string folder = openSessionFolder();
  std::ofstream(folder + "/MENU.LOG", std::ios::binary)
      << "MAIN\0\r\n1\0\r\n\0\r\n00-\r\nKEY\0\r\nWord Processor\0\r\n605890800\0\r\n"s;
  Snap login = loginAfterTwoTries();
  ASSERT_TRUE(login.taken);
  EXPECT_TRUE(login.pageHas("Please enter your password for access"));
  EXPECT_TRUE(fs::exists(folder + "/MENU.LOG"));  // not ours to remove either
  EXPECT_FALSE(hostExists("USEM03.Y89"));
}

TEST(SessionFolderNotice, ALongPathGivesWayToWhatIsWrong) {
  HeadlessMachine hm;
  screen::Toolkit ui{hm.machine()};
  shell::Shell s{ui};
  s.session.sessionFolderProblem =
      "Session folder /srv/" + std::string(80, 'x') + "/.session/vm-ann-pts-3 belongs to another account";
  const std::string line = shell::loginNotice(s);
  EXPECT_LE(line.size(), 78u);
  EXPECT_EQ(line.rfind("Session folder ...", 0), 0u) << line;
  EXPECT_NE(line.find("vm-ann-pts-3 belongs to another account"), std::string::npos) << line;
}

}  // namespace
}  // namespace shelltest
