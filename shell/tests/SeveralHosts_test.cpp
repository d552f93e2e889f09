// Two hosts on one data directory, on the same terminal name and account:
// each keeps a session of its own (a log-in on one is never resumed on the
// other), and a data directory that went away is refused on both.
#include <sys/mount.h>
#include <unistd.h>

#include "ShellFixture.h"
#include "platform/Dos.h"
#include "platform/tests/OtherHost.h"
#include "platform/tests/ScopedEnv.h"

namespace shelltest {
namespace {

namespace fs = std::filesystem;
using platformtest::resultOf;
using platformtest::startOnHost;

constexpr const char* kMissing = "DATA DIRECTORY C:\\MENUDIR\\ CANNOT BE FOUND - NOBODY CAN LOG IN";

class SeveralHosts : public ShellTest {
 public:
  SeveralHosts() {
    writeOperators({{0, "KEY", "Boss"}, {5, "FIVE", "Eve"}});
    writeMenu("MAIN", pageOf({{'A', "Accounts"}, {'B', "Books"}}));
  }
  void SetUp() override {
    if (std::string why = platformtest::whyNoHostNames(); !why.empty()) GTEST_SKIP() << why;
  }

  // The shell as it starts on this host: a machine on the shared root under
  // the session name this host, account and terminal give. `script` puts the
  // keys and looks; `check` says how the run went (0 for as it should).
  int bootHere(const std::function<void(HeadlessMachine&, shell::Shell&)>& script,
               const std::function<int(HeadlessMachine&, shell::Shell&)>& check) {
    HeadlessMachine here(hm.root(), platform::Dos::sessionFromEnvironment());
    screen::Toolkit hereUi{here.machine()};
    hereUi.colours = screen::shellColours(true);
    shell::Shell shell{hereUi};
    script(here, shell);
    here.run([&] { shell::startShell(shell, {"C:\\MENUDIR\\", ""}, shell::SessionScreens{}); });
    return check(here, shell);
  }
  std::vector<std::string> sessionFolders() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dataDir() + "/.session")) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  platformtest::ScopedEnv unnamed_{"ZARVEK_SESSION", std::nullopt};
};

TEST_F(SeveralHosts, ALogInOnOneHostIsNeverResumedOnTheOther) {
  // The operator logs in and runs item A; the shell hands over to it, and the
  // next start on that terminal resumes the session.
  auto logInAndRun = [&](const char* password) {
    return bootHere([=](HeadlessMachine& m, shell::Shell&) { m.type(password).after(300).type("\r"); },
                    [](HeadlessMachine& m, shell::Shell&) {
                      std::optional<std::string> batch = m.dos().readFile("C:\\MENUDIR\\MTMP.BAT");
                      return batch && batch->find("PROG1") != std::string::npos ? 0 : 1;
                    });
  };
  // What the next start shows: 0 for the log-in screen, else 100 + the operator resumed.
  auto nextStart = [&] {
    Snap first;
    int op = -1;
    bool resumed = false;
    return bootHere(
        [&](HeadlessMachine& m, shell::Shell& shell) {
          m.after(500).call(take(first)).call([&](HeadlessMachine&) {
            op = shell.session.operatorNumber;
            resumed = shell.session.entryMode == shell::EntryMode::resumed;
          });
        },
        [&](HeadlessMachine&, shell::Shell&) {
          if (!first.taken) return 1;
          if (isLoginScreen(first) && !isMenu(first) && !resumed) return 0;
          return isMenu(first) && resumed ? 100 + op : 2;
        });
  };
  // Host A: the key operator. Host B, same terminal name and account, starts
  // at the log-in screen, and its own operator logs in there.
  ASSERT_EQ(resultOf(startOnHost("office-a", [&] { return logInAndRun("key\r"); })), 0);
  ASSERT_EQ(resultOf(startOnHost("office-b", nextStart)), 0);
  ASSERT_EQ(resultOf(startOnHost("office-b", [&] { return logInAndRun("five\r"); })), 0);
  // Each host resumes its own operator, both at once.
  platformtest::StartLine start;
  pid_t a = startOnHost("office-a", [&] { start.go(); return nextStart(); });
  pid_t b = startOnHost("office-b", [&] { start.go(); return nextStart(); });
  start.open();
  EXPECT_EQ(resultOf(a), 100 + 0);
  EXPECT_EQ(resultOf(b), 100 + 5);
  // Two folders, one a host, on the same account and terminal.
  const std::vector<std::string> folders = sessionFolders();
  ASSERT_EQ(folders.size(), 2u);
  EXPECT_EQ(folders[0].rfind("office-a-", 0), 0u) << folders[0];
  EXPECT_EQ(folders[1].rfind("office-b-", 0), 0u) << folders[1];
  EXPECT_EQ(folders[0].substr(std::string("office-a").size()), folders[1].substr(std::string("office-b").size()));
}

// Both hosts on one share that goes away: renamed away, or a tmpfs unmounted
// from under the data directory (its empty mount point left), before they
// start or while both are at the menu. Neither lets anybody in, and nothing
// is made in its place.
TEST_F(SeveralHosts, AVanishedDataDirectoryIsRefusedOnBothAndNothingIsMade) {
  const std::string away = hm.root() + "/away";
  const std::optional<std::string> table = readHost("MENU.DAT");
  auto renameAway = [&] { fs::rename(dataDir(), away); };
  auto renameBack = [&] { fs::rename(away, dataDir()); };
  // The data directory as a mounted share, unmounted at once.
  auto unmount = [&] { umount2(dataDir().c_str(), MNT_DETACH); };
  auto unmountedBack = [&] {
    fs::remove(dataDir());
    fs::rename(away, dataDir());
  };
  struct Case {
    const char* what;
    bool atTheMenu;                        // gone while both are at the menu, else before they start
    std::function<void()> vanish, comeBack;
    std::vector<std::string> leftOnDriveC;
    const char* said;
  };
  const Case cases[] = {
      {"renamed before the start", false, renameAway, renameBack, {}, kMissing},
      {"renamed at the menu", true, renameAway, renameBack, {}, kMissing},
      // An empty folder at the start is no installation: the installer check says so and ends.
      {"unmounted before the start", false, unmount, unmountedBack, {"MENUDIR"},
       "INSTALL.EXE FILE MISSING...PLEASE REINSTALL"},
      {"unmounted at the menu", true, unmount, unmountedBack, {"MENUDIR"}, kMissing},
  };
  struct Unmounted {
    std::string at;
    ~Unmounted() { umount2(at.c_str(), MNT_DETACH); }  // on every way out
  } unmounted{dataDir()};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    if (k.leftOnDriveC.empty() == false) {
      fs::rename(dataDir(), away);
      fs::create_directories(dataDir());
      ASSERT_EQ(mount("tmpfs", dataDir().c_str(), "tmpfs", 0, "size=256k"), 0) << "cannot mount a tmpfs";
      fs::copy(away, dataDir(), fs::copy_options::recursive);
    }
    if (!k.atTheMenu) k.vanish();
    platformtest::StartLine start, goOn;
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    std::vector<pid_t> hosts;
    for (const char* host : {"office-a", "office-b"})
      hosts.push_back(startOnHost(host, [&, host] {
        start.go();
        Snap menu, first, refused;
        return bootHere(
            [&](HeadlessMachine& m, shell::Shell&) {
              if (k.atTheMenu) {
                m.type(std::string(host) == "office-a" ? "five\r" : "key\r").after(500).call(take(menu));
                m.call([&](HeadlessMachine&) {
                  if (write(ready[1], "x", 1) != 1) std::abort();
                  goOn.go();
                });
                m.key(scan::esc, 27);
              }
              m.after(500).call(take(first)).type("key\r").after(300).call(take(refused));
            },
            [&](HeadlessMachine&, shell::Shell&) {
              if (k.atTheMenu && !(menu.taken && isMenu(menu))) return 1;
              if (!first.taken) return 2;
              for (const Snap* snap : {&first, &refused}) {
                if (!snap->taken) continue;  // the installer check ended the run
                if (isMenu(*snap) || snap->pageHas("Add Passwords first")) return 3;
                if (!snap->pageHas(k.said)) {
                  for (int r = 1; r <= 25; ++r) std::fprintf(stderr, "%s\n", snap->row(r).c_str());
                  return 4;
                }
              }
              return 0;
            });
      }));
    close(ready[1]);  // so that a child that never gets to the menu ends the wait
    start.open();
    if (k.atTheMenu) {
      char c[2];
      ssize_t got = 0;
      for (ssize_t n; got < 2 && (n = read(ready[0], c, 2 - got)) > 0;) got += n;
      EXPECT_EQ(got, 2) << "both hosts at the menu";
      k.vanish();
    }
    goOn.open();
    for (pid_t p : hosts) EXPECT_EQ(resultOf(p), 0);
    close(ready[0]);
    EXPECT_EQ(treeOf(hm.hostPathOfDrive('C')), k.leftOnDriveC);
    k.comeBack();
    EXPECT_EQ(readHost("MENU.DAT"), table);
  }
}

}  // namespace
}  // namespace shelltest
