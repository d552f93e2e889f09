// The administration subcommands of the built `zarvek` command: a kiosk set
// up from a script before anyone logs in (no terminal), and a subcommand and
// the menu editor on a booted terminal changing one menu at once.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/MachineTest.h"
#include "tests/support/Operators.h"

namespace {

namespace fs = std::filesystem;

const std::string zarvek = std::string(ZARVEK_BINARY_DIR) + "/bin/zarvek";

struct Result {
  int status = -1;
  std::string out, err;
};

// zarvek with `args`, `input` on its standard input (a pipe: no terminal).
Result cli(const std::vector<std::string>& args, const std::string& input = "",
           const harness::Environment& env = {}) {
  Result r;
  int in[2], out[2], err[2];
  if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0) return r;
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) close(fd);
    for (const auto& [k, v] : env) setenv(k.c_str(), v.c_str(), 1);
    std::vector<char*> argv = {const_cast<char*>(zarvek.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  close(err[1]);
  (void)!write(in[1], input.data(), input.size());
  close(in[1]);
  auto drain = [](int fd) {
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(n));
    close(fd);
    return text;
  };
  r.out = drain(out[0]);
  r.err = drain(err[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

class AdminCommandsE2e : public harness::MachineInTmux {
 protected:
  AdminCommandsE2e() : MachineInTmux("zadmin", std::chrono::seconds(10)) {}
  void SetUp() override {
    MachineInTmux::SetUp();
    if (IsSkipped()) return;
    if (!fs::exists(zarvek)) GTEST_SKIP() << zarvek << " is not built yet";
    ASSERT_EQ(make().status, 0);
  }
  std::string machineRoot() const { return root + "/machine"; }
  std::string data() const { return drive('C') + "/MENUDIR"; }
  Result admin(std::vector<std::string> args, const std::string& input = "") {
    args.insert(args.begin(), {"--root", machineRoot()});
    return cli(args, input, {{"ZARVEK_DIST_DIR", harness::dist}});
  }
};

TEST_F(AdminCommandsE2e, HelpListsEverySubcommand) {
  const Result help = cli({"--help"});
  EXPECT_EQ(help.status, 0);
  for (const char* line : {"operator list", "operator set N", "operator delete N", "menu list", "menu export NAME",
                           "menu import NAME [FILE]"})
    EXPECT_NE(help.out.find(line), std::string::npos) << line << "\n" << help.out;
}

TEST_F(AdminCommandsE2e, AKioskSetUpFromAScriptAsksForTheKeyPasswordBeforeAnyoneIsLetIn) {
  // The key password and the first operator, from standard input: no terminal.
  Result r = admin({"operator", "set", "00", "--name", "Admin"}, "keypw\n");
  ASSERT_EQ(r.status, 0) << r.err;
  r = admin({"operator", "set", "01", "--name", "Front desk"}, "desk\n");
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string menuFile = root + "/main.txt";
  std::ofstream(menuFile) << "Heading: Front desk\n\nItem 1\nLetter: E\nDescription: Say hello\n"
                             "Operators: 01\nCommand: ECHO hello from the kiosk\nCommand: PAUSE\n";
  r = admin({"menu", "import", "MAIN", menuFile});
  ASSERT_EQ(r.status, 0) << r.err;

  r = admin({"operator", "list", "--json"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("\"name\": \"Front desk\""), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("DESK"), std::string::npos);
  r = admin({"menu", "export", "MAIN"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("Command: ECHO hello from the kiosk\n"), std::string::npos) << r.out;

  // The first person at the terminal gets the log-in screen, not the key operator's menu.
  boot();
  ASSERT_TRUE(pane.waitForText("Please enter your password for access")) << pane.screen();
  pane.literal("desk");
  pane.keys("Enter");
  ASSERT_TRUE(pane.waitForText("Say hello")) << pane.screen();
  pane.keys("e");
  ASSERT_TRUE(pane.waitForText("hello from the kiosk")) << pane.screen();

  // Bad input changes nothing.
  const std::string before = harness::fileBytes(data() + "/MENU.DAT").value_or("");
  EXPECT_EQ(admin({"operator", "set", "64"}, "x\n").status, 2);
  EXPECT_EQ(admin({"operator", "set", "02"}, "keypw\n").status, 6);  // the key password again
  EXPECT_EQ(admin({"operator", "set", "02"}, "{}\n").status, 7);
  EXPECT_EQ(harness::fileBytes(data() + "/MENU.DAT").value_or(""), before);
  r = admin({"menu", "import", "MAIN"}, "not a menu\n");
  EXPECT_EQ(r.status, 7);
  EXPECT_EQ(r.err, "zarvek: standard input, line 1: this is no line of a menu (Heading:, Item N, Letter:, "
                   "Description:, Operators: or Command:); nothing imported\n");
  r = cli({"--root", root + "/nothing", "menu", "list"});
  EXPECT_EQ(r.status, 4);
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
}

TEST_F(AdminCommandsE2e, ASubcommandAndTheMenuEditorOnAnotherTerminalChangingOneMenuAtOnce) {
  harness::writeOperators(data(), {{0, "KEY", "Admin"}});
  std::ofstream(root + "/main.txt") << "Heading: Main\nItem 1\nLetter: A\nDescription: Accounts\nOperators: ALL\n"
                                       "Command: ECHO a\nItem 2\nLetter: B\nDescription: Billing\nOperators: ALL\n"
                                       "Command: ECHO b\n";
  ASSERT_EQ(admin({"menu", "import", "MAIN", root + "/main.txt"}).status, 0);

  boot();
  ASSERT_TRUE(pane.waitForText("Please enter your password for access")) << pane.screen();
  pane.literal("key");
  pane.keys("Enter");
  ASSERT_TRUE(pane.waitForText("Accounts")) << pane.screen();
  pane.keys("F2");
  ASSERT_TRUE(pane.waitForText("Current Menu: MAIN")) << pane.screen();

  // While the editor holds the menu, the subcommand renames item B...
  Result exported = admin({"menu", "export", "MAIN"});
  ASSERT_EQ(exported.status, 0);
  std::string text = exported.out;
  text.replace(text.find("Billing"), 7, "Invoices");
  ASSERT_EQ(admin({"menu", "import", "MAIN"}, text).status, 0);
  // ...and the editor changes the heading and leaves: both are kept.
  pane.literal("h");
  pane.literal("Head");
  pane.keys("Enter");
  pane.keys("Escape");
  ASSERT_TRUE(pane.waitFor([&] {
    return harness::fileBytes(data() + "/MAIN.MNU").value_or("").rfind("Head\r\n", 0) == 0;
  })) << pane.screen();
  Result now = admin({"menu", "export", "MAIN"});
  EXPECT_NE(now.out.find("Heading: Head\n"), std::string::npos) << now.out;
  EXPECT_NE(now.out.find("Description: Invoices\n"), std::string::npos) << now.out;

  // Both change the heading: the editor's save is refused, the subcommand's stays.
  ASSERT_TRUE(pane.waitForText("Accounts")) << pane.screen();
  pane.keys("F2");
  ASSERT_TRUE(pane.waitForText("Current Menu: MAIN")) << pane.screen();
  text = now.out;
  text.replace(text.find("Heading: Head"), 13, "Heading: Theirs");
  ASSERT_EQ(admin({"menu", "import", "MAIN"}, text).status, 0);
  pane.literal("h");
  pane.literal("Mine");
  pane.keys("Enter");
  pane.keys("Escape");
  EXPECT_TRUE(pane.waitForText("Menu changed at another terminal..Not saved...Press Enter")) << pane.screen();
  pane.keys("Enter");
  EXPECT_NE(admin({"menu", "export", "MAIN"}).out.find("Heading: Theirs\n"), std::string::npos);

  // A text exported before the editor's change is refused, not laid over it.
  std::string stale = now.out;
  stale.replace(stale.find("Accounts"), 8, "Ledgers");
  Result r = admin({"menu", "import", "MAIN"}, stale);
  EXPECT_EQ(r.status, 8) << r.err;
  EXPECT_NE(admin({"menu", "export", "MAIN"}).out.find("Description: Accounts\n"), std::string::npos);
}

TEST_F(AdminCommandsE2e, RootOnAnAccountsMachineLeavesWhatItWritesTheAccounts) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root";
  const uid_t account = 64010;
  for (const auto& e : fs::recursive_directory_iterator(machineRoot()))
    ASSERT_EQ(lchown(e.path().c_str(), account, account), 0);
  ASSERT_EQ(chown(machineRoot().c_str(), account, account), 0);
  fs::permissions(root, fs::perms(0755));  // the way to it, as to an account's home
  // The text in a folder only root may read: it is read with root's rights.
  const std::string mine = root + "/rootonly";
  fs::create_directory(mine);
  fs::permissions(mine, fs::perms::owner_all);
  std::ofstream(mine + "/main.txt") << "Item 1\nLetter: A\nDescription: Accounts\nOperators: ALL\n";
  // A process that changed its user id cannot be traced, which the leak
  // checker of a sanitizer build needs at its exit.
  const harness::Environment env = {{"ASAN_OPTIONS", "detect_leaks=0"}};
  Result r = cli({"--root", machineRoot(), "operator", "set", "00"}, "key\n", env);
  ASSERT_EQ(r.status, 0) << r.err;
  r = cli({"--root", machineRoot(), "menu", "import", "MAIN", mine + "/main.txt"}, "", env);
  ASSERT_EQ(r.status, 0) << r.err;
  for (const char* made : {"MENU.DAT", "MAIN.MNU"}) {
    struct stat st {};
    ASSERT_EQ(stat((data() + "/" + made).c_str(), &st), 0) << made;
    EXPECT_EQ(st.st_uid, account) << made;
  }
}

}  // namespace
