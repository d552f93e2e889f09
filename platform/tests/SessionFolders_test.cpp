// A terminal's session folder (<dir>/.session/<name>/) is used only when it is
// a real folder of the running account closed to everyone else; names carry
// host, account and terminal; the child's state file lives there and goes.
#include <sched.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <vector>
#include <memory>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "platform/Dos.h"
#include "platform/HostProcesses.h"
#include "platform/tests/HostAccounts.h"
#include "platform/tests/ScopedEnv.h"
#include "platform/tests/TempRoot.h"

namespace fs = std::filesystem;
using platform::CriticalError;
using platform::CriticalErrorHook;
using platform::Dos;
using platformtest::readHost;
using platformtest::writeHost;

namespace {

class SessionFolders : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(m_);
    hook_.install([this](const CriticalError&) { ++errors_; });
    dos_ = std::make_unique<Dos>(Dos::Options{root_.string(), {}, "vm-alice-pts-3"}, hook_);
  }
  // A session folder someone else prepared, holding a MENU.LOG that would log
  // this terminal in as the key operator.
  void plant(const fs::path& folder) {
    fs::create_directories(folder);
    writeHost(folder / "MENU.LOG", "planted");
  }
  platformtest::TempRoot root_{"zarvek-sessions"};
  const fs::path m_ = root_ / "C" / "MENUDIR";
  const fs::path mine_ = m_ / ".session" / "vm-alice-pts-3";
  CriticalErrorHook hook_;
  int errors_ = 0;
  std::unique_ptr<Dos> dos_;
};

TEST_F(SessionFolders, AFolderThatFailsTheCheckIsNeitherReadNorWrittenAndSaysWhy) {
  struct Case {
    const char* what;
    std::function<void()> make;
    const char* problem;
  };
  const fs::path other = root_ / "elsewhere";
  const Case cases[] = {
      {"open to all", [&] { plant(mine_); fs::permissions(mine_, fs::perms::all); }, "is open to other accounts"},
      {"group readable", [&] { plant(mine_); fs::permissions(mine_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec); },
       "is open to other accounts"},
      {"a link", [&] { plant(other); fs::permissions(other, fs::perms::owner_all); fs::create_directories(mine_.parent_path()); fs::create_symlink(other, mine_); },
       "is a link, not a folder"},
      {"a file", [&] { writeHost(mine_, "x"); }, "is not a folder"},
      {".session a link", [&] { fs::create_directories(other / "vm-alice-pts-3"); fs::permissions(other / "vm-alice-pts-3", fs::perms::owner_all);
                                writeHost(other / "vm-alice-pts-3" / "MENU.LOG", "planted"); fs::create_symlink(other, m_ / ".session"); },
       "is a link, not a folder"},
  };
  for (const Case& k : cases) {
    k.make();
    const std::string folderShown = std::string(k.what) == std::string(".session a link") ? (m_ / ".session").string() : mine_.string();
    // Asked before the log-in screen shows: which folder, what is wrong.
    std::optional<std::string> problem = dos_->sessionFolderProblem("C:\\MENUDIR");
    ASSERT_TRUE(problem) << k.what;
    EXPECT_EQ(*problem, "Session folder " + folderShown + " " + k.problem) << k.what;
    // What it holds is nobody's log-in, and nothing goes into it.
    EXPECT_FALSE(dos_->exists("C:\\MENUDIR\\MENU.LOG")) << k.what;
    EXPECT_FALSE(dos_->readFile("C:\\MENUDIR\\MENU.LOG")) << k.what;
    EXPECT_FALSE(dos_->replaceFile("C:\\MENUDIR\\MENU.LOG", "mine")) << k.what;
    EXPECT_FALSE(dos_->replaceFile("C:\\MENUDIR\\MTMP.BAT", "FORMAT C:")) << k.what;
    EXPECT_EQ(dos_->sessionProblem(), *problem) << k.what;
    platform::FindState st;
    platform::FindData d;
    EXPECT_FALSE(dos_->findFirst("C:\\MENUDIR\\MENU.LOG", 0, st, d)) << k.what;
    if (fs::is_directory(other / "vm-alice-pts-3")) {
      EXPECT_EQ(readHost(other / "vm-alice-pts-3" / "MENU.LOG"), "planted");
    }
    if (fs::is_regular_file(other / "MENU.LOG")) {
      EXPECT_EQ(readHost(other / "MENU.LOG"), "planted");
    }
    fs::remove_all(m_ / ".session");
    fs::remove_all(other);
  }
  // Once mended, the folder is used again and the notice goes.
  EXPECT_TRUE(dos_->replaceFile("C:\\MENUDIR\\MENU.LOG", "mine"));
  EXPECT_FALSE(dos_->sessionProblem());
  EXPECT_EQ(readHost(mine_ / "MENU.LOG"), "mine");
}

TEST_F(SessionFolders, TheFolderOfAllSessionsIsMadeStickyForTheGroup) {
  // As earlier versions left it: open to everyone under the umask.
  fs::create_directories(m_ / ".session");
  fs::permissions(m_ / ".session", fs::perms::all);
  EXPECT_TRUE(dos_->replaceFile("C:\\MENUDIR\\MENU.LOG", "mine"));
  struct stat st;
  ASSERT_EQ(stat((m_ / ".session").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 01770u);
}

// ---------------------------------------------------------- two accounts

constexpr uid_t kAlice = 4242, kBob = 4343;
constexpr gid_t kOffice = 4242;

TEST(SessionFolderAccounts, AnotherAccountsFolderUnderTheSameNameKeepsNobodyOut) {
  REQUIRE_ROOT_FOR_ACCOUNTS();
  platformtest::TempRoot root{"zarvek-session-accounts"};
  bool made = false;
  const fs::path data = platformtest::makeGroupDataDirectory(root.path(), kOffice, made);
  ASSERT_TRUE(made);
  CriticalErrorHook quiet;
  quiet.install([](const CriticalError&) {});
  // Alice's folder is made first under the name, in a sticky .session (as a
  // member planting one under another's future session name would).
  ASSERT_TRUE(platformtest::asAccount(kAlice, kOffice, [&] {
    Dos d(Dos::Options{root.string(), {}, "shared-name"}, quiet);
    return d.replaceFile("C:\\MENUDIR\\MENU.LOG", "alice, key operator");
  }));
  const fs::path folder = data / ".session" / "shared-name";
  // Bob, under the same session name, is not kept out: he gets a folder of
  // his own beside it, finds it again at his next start, and can neither
  // read, rename nor remove hers.
  EXPECT_TRUE(platformtest::asAccount(kBob, kOffice, [&] {
    Dos d(Dos::Options{root.string(), {}, "shared-name"}, quiet);
    bool clean = !d.sessionFolderProblem("C:\\MENUDIR") && !d.exists("C:\\MENUDIR\\MENU.LOG") &&
                 d.replaceFile("C:\\MENUDIR\\MENU.LOG", "bob");
    Dos again(Dos::Options{root.string(), {}, "shared-name"}, quiet);
    return clean && again.readFile("C:\\MENUDIR\\MENU.LOG") == std::optional<std::string>("bob") &&
           rename(folder.c_str(), (data / ".session" / "stolen").c_str()) != 0 && rmdir(folder.c_str()) != 0;
  }));
  EXPECT_EQ(readHost(folder / "MENU.LOG"), "alice, key operator");
  int bobs = 0;
  for (const auto& e : fs::directory_iterator(data / ".session")) {
    std::string name = e.path().filename().string();
    if (name.rfind("shared-name.own-", 0) != 0) continue;
    ++bobs;
    struct stat st;
    ASSERT_EQ(lstat(e.path().c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, kBob);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(readHost(e.path() / "MENU.LOG"), "bob");
  }
  EXPECT_EQ(bobs, 1);
  // Root is another account too: alice's folder is not root's either.
  Dos asRoot(Dos::Options{root.string(), {}, "shared-name"}, quiet);
  EXPECT_FALSE(asRoot.sessionFolderProblem("C:\\MENUDIR"));
  EXPECT_FALSE(asRoot.exists("C:\\MENUDIR\\MENU.LOG"));
}

// ------------------------------------------------------------------ names

TEST(SessionNames, TheDefaultNameHoldsHostAccountAndTerminal) {
  EXPECT_EQ(Dos::defaultSessionName("vm.example.org", "alice", "/dev/pts/3"), "vm-alice-pts-3");
  EXPECT_EQ(Dos::defaultSessionName("vm", "alice", ""), "vm-alice-console");
  EXPECT_EQ(Dos::defaultSessionName("", "", "/dev/tty1"), "host-nobody-tty1");
  EXPECT_EQ(Dos::defaultSessionName("evil/x y", "a/b", "/dev/pts/0"), "evil-x-y-a-b-pts-0");
  EXPECT_EQ(Dos::defaultSessionName("..", "bob", "/dev/pts/0"), "host-bob-pts-0");
  // Two accounts on one terminal name, two hosts on one terminal name: never one folder.
  std::set<std::string> names;
  for (const char* host : {"vm1", "vm2", "a-very-long-host-name-that-goes-on-and-on-and-on-x",
                           "a-very-long-host-name-that-goes-on-and-on-and-on-y"})
    for (const char* account : {"alice", "bob", "an-account-name-well-past-twenty-1", "an-account-name-well-past-twenty-2"})
      for (const char* tty : {"/dev/pts/0", "/dev/pts/10"}) {
        std::string n = Dos::defaultSessionName(host, account, tty);
        EXPECT_LE(n.size(), 64u) << n;
        EXPECT_EQ(Dos::sanitizeSessionName(n), n);
        EXPECT_TRUE(names.insert(n).second) << n;
      }
}

TEST(SessionNames, FromTheEnvironmentTheyCarryHostAndAccountUnlessNamed) {
  platformtest::ScopedEnv unnamed("ZARVEK_SESSION", std::nullopt);
  char host[256] = {};
  ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
  std::string shortHost = std::string(host).substr(0, std::string(host).find('.'));
  std::string name = Dos::sessionFromEnvironment();
  EXPECT_EQ(name.rfind(Dos::sanitizeSessionName(shortHost).substr(0, 10), 0), 0u) << name;
  {
    platformtest::ScopedEnv named("ZARVEK_SESSION", std::string("../x y"));
    EXPECT_EQ(Dos::sessionFromEnvironment(), "-.-x-y");
  }
}

// -------------------------------------------------------------- state file

class StateFiles : public SessionFolders {
 protected:
  fs::path folder() const { return root_ / ".session" / "vm-alice-pts-3"; }
};

TEST_F(StateFiles, LiveInTheSessionFolderAndGoOnEveryWayOut) {
  {
    platform::host::ChildStateFile f(*dos_);
    ASSERT_FALSE(f.path().empty());
    EXPECT_EQ(fs::path(f.path()).parent_path(), folder());
    EXPECT_TRUE(fs::exists(f.path()));
    EXPECT_EQ(fs::status(f.path()).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  }
  EXPECT_TRUE(fs::is_empty(folder()));

  // A program that ends by exit() while a child runs (as a hang-up ends it).
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    static platform::host::ChildStateFile* leaked = new platform::host::ChildStateFile(*dos_);
    (void)leaked;
    std::exit(129);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(fs::is_empty(folder()));

  // One killed outright leaves its file; the next run removes it.
  pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    static platform::host::ChildStateFile* leaked = new platform::host::ChildStateFile(*dos_);
    (void)leaked;
    raise(SIGKILL);
  }
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_FALSE(fs::is_empty(folder()));
  {
    platform::host::ChildStateFile next(*dos_);
    size_t count = 0;
    for (const auto& e : fs::directory_iterator(folder())) {
      ++count;
      EXPECT_EQ(e.path().string(), next.path());
    }
    EXPECT_EQ(count, 1u);
  }
  EXPECT_TRUE(fs::is_empty(folder()));
}

TEST_F(StateFiles, AreNotMadeInAFolderThatFailsTheCheck) {
  fs::create_directories(folder());
  fs::permissions(folder(), fs::perms::all);
  platform::host::ChildStateFile f(*dos_);
  EXPECT_TRUE(f.path().empty());
  EXPECT_TRUE(fs::is_empty(folder()));
}

}  // namespace

namespace {

// Two hosts on one data directory: two processes with host names of their
// own (UTS namespaces) on the same terminal name and account.
TEST(SessionNamesAcrossHosts, TwoHostsOnOneTerminalNameNeverShareAFolder) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give a process a host name of its own";
  platformtest::TempRoot root{"zarvek-two-hosts"};
  fs::create_directories(root / "C" / "MENUDIR");
  platformtest::ScopedEnv unnamed("ZARVEK_SESSION", std::nullopt);
  auto onHost = [&](const char* host) {
    pid_t pid = fork();
    if (pid == 0) {
      if (unshare(CLONE_NEWUTS) != 0 || sethostname(host, std::strlen(host)) != 0) _exit(3);
      CriticalErrorHook quiet;
      quiet.install([](const CriticalError&) {});
      Dos::Options o = Dos::optionsFromEnvironment();
      o.root = root.string();
      Dos d(o, quiet);
      _exit(d.replaceFile("C:\\MENUDIR\\MENU.LOG", host) ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  int first = onHost("office-a");
  if (first == 3) GTEST_SKIP() << "no UTS namespaces here";
  ASSERT_EQ(first, 0);
  ASSERT_EQ(onHost("office-b"), 0);
  std::vector<std::string> folders;
  for (const auto& e : fs::directory_iterator(root / "C" / "MENUDIR" / ".session"))
    folders.push_back(e.path().filename().string());
  std::sort(folders.begin(), folders.end());
  ASSERT_EQ(folders.size(), 2u);
  EXPECT_EQ(folders[0].rfind("office-a-", 0), 0u) << folders[0];
  EXPECT_EQ(folders[1].rfind("office-b-", 0), 0u) << folders[1];
  EXPECT_EQ(readHost(root / "C" / "MENUDIR" / ".session" / folders[0] / "MENU.LOG"), "office-a");
  EXPECT_EQ(readHost(root / "C" / "MENUDIR" / ".session" / folders[1] / "MENU.LOG"), "office-b");
}

}  // namespace
