// A shared machine: its files belong to the system account, ZARVEK.EXE holds
// that account's rights, and everything an item starts runs with the
// operator's host account alone. Driven as an operator's account made for the
// test would use it: the real host command, COMMAND.COM and ZARVEK.EXE in tmux.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "shell/MenuFile.h"
#include "tests/support/Machine.h"
#include "tests/support/MenuPane.h"
#include "tests/support/Operators.h"
#include "tests/support/TmuxTest.h"

namespace {

namespace fs = std::filesystem;

constexpr uid_t kOperator = 4545;  // an account of nobody's, made for the test

std::string bytesOf(const fs::path& p) { return harness::fileBytes(p).value_or("(missing)"); }

class SharedMachine : public ::testing::Test {
 protected:
  harness::TempFolder temp{"zarvek-shared"};
  std::string root, data, work;
  harness::Tmux pane{"shared", std::chrono::seconds(10), std::chrono::milliseconds(50)};
  uid_t machineUid = 0;
  gid_t machineGid = 0;

  void SetUp() override {
    REQUIRE_TMUX();
    if (geteuid() != 0) GTEST_SKIP() << "needs root to make a shared machine and an operator's account";
    // The machine's programs trust no folder another account could change:
    // every folder above the root is root's and open to be passed through.
    ASSERT_EQ(chmod(temp.path().c_str(), 0755), 0);
    // The operator's account must reach the build's package, as it reaches an installed one.
    harness::Ran reach = harness::run({"setpriv", "--reuid=" + std::to_string(kOperator), "--regid=" +
                                       std::to_string(kOperator), "--clear-groups", "test", "-r",
                                       std::string(ZARVEK_DIST_DIR) + "/COMMAND.COM"});
    if (reach.status != 0) GTEST_SKIP() << "the build lies where another account cannot read it";
    root = temp.path() + "/machine";
    data = root + "/C/MENUDIR";
    work = temp.path() + "/work";
    harness::Ran made = harness::run(
        {"sh", "-c", "echo keyword | " + harness::shellWord(harness::hostCommand) + " --make --shared --root " +
                         harness::shellWord(root)},
        {}, harness::Stderr::Merged);
    ASSERT_EQ(made.status, 0) << made.out;
    const passwd* pw = getpwnam("zarvek");
    ASSERT_NE(pw, nullptr);
    machineUid = pw->pw_uid;
    machineGid = pw->pw_gid;
    // The operator's own place to work: drive D.
    fs::create_directories(work);
    ASSERT_EQ(chown(work.c_str(), kOperator, kOperator), 0);
  }

  // A stored file of the machine written as its account keeps them.
  void storeAsMachine(const std::string& name, const std::string& bytes, mode_t mode = 0600) {
    const std::string path = data + "/" + name;
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    ASSERT_EQ(chown(path.c_str(), machineUid, machineGid), 0);
    ASSERT_EQ(chmod(path.c_str(), mode), 0);
  }

  void operatorsAndMenu() {
    harness::writeOperators(data, {{0, "KEYWORD", "Key"}, {1, "OPONE", "Operator one"}});
    ASSERT_EQ(chown((data + "/MENU.DAT").c_str(), machineUid, machineGid), 0);
    shell::MenuPage page;
    page.heading = "Office";
    const std::string one = "XX" + std::string(62, ' ');
    page.items[0] = shell::MenuItem{'A', "Type a file", one, {"TYPE [File:]", "PAUSE"}};
    page.items[1] = shell::MenuItem{'B', "Delete a file", one, {"DEL [File:]", "PAUSE"}};
    page.items[2] = shell::MenuItem{'C', "Copy a file", one, {"COPY [From:] [To:]", "PAUSE"}};
    page.items[3] = shell::MenuItem{'D', "Write a file", one, {"ECHO x > [Target:]", "PAUSE"}};
    page.items[4] = shell::MenuItem{'E', "A program", one, {"C:\\BIN\\ESCAPE", "PAUSE"}};
    storeAsMachine("MAIN.MNU", shell::encodeMenuPage(page));
    // A program with a shell escape of its own: its SHELL, and /bin/sh itself.
    fs::create_directories(root + "/C/BIN");
    const std::string escape = root + "/C/BIN/ESCAPE.COM";
    std::ofstream(escape) << "#!/bin/sh\n"
                          << "\"$SHELL\" -c 'cat " << data << "/MENU.DAT' > " << work << "/escape.txt 2>&1\n"
                          << "/bin/sh -c 'cat " << data << "/MENU.DAT; cat " << data << "/MAIN.MNU' >> " << work
                          << "/escape.txt 2>&1\n"
                          << "grep -E '^(Uid|Gid):' /proc/self/status >> " << work << "/escape.txt\n"
                          << "echo ESCAPE RAN >> " << work << "/escape.txt\n";
    ASSERT_EQ(chmod(escape.c_str(), 0755), 0);
  }

  void bootAsOperator() {
    const std::string line = "setpriv --reuid=" + std::to_string(kOperator) + " --regid=" + std::to_string(kOperator) +
                             " --clear-groups env TERM=xterm-256color ZARVEK_DRIVE_D=" + work + " " +
                             harness::shellWord(harness::hostCommand) + " --root " + harness::shellWord(root) +
                             "; echo \"ENDED WITH $?\"; sleep 60";
    ASSERT_EQ(pane.start(line).status, 0);
  }

  void logIn(const std::string& password) { harness::logInAt(pane, password); }
  std::string runItem(const std::string& letter, const std::vector<std::string>& answers) {
    return harness::runItemAt(pane, letter, answers);
  }
};

TEST_F(SharedMachine, ItsFilesBelongToTheSystemAccountAndOnlyTheMenuHoldsItsRights) {
  struct stat st;
  for (const std::string& f : {root, root + "/C", root + "/C/COMMAND.COM", root + "/C/MENU.BAT", data,
                               data + "/MENU.DAT", data + "/ZARVEK.EXE", data + "/INSTALL.EXE"}) {
    ASSERT_EQ(lstat(f.c_str(), &st), 0) << f;
    EXPECT_EQ(st.st_uid, machineUid) << f;
    EXPECT_EQ(st.st_mode & 022, 0u) << f;
  }
  ASSERT_EQ(stat((data + "/MENU.DAT").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  ASSERT_EQ(stat((data + "/ZARVEK.EXE").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 06755u);
  ASSERT_EQ(stat((data + "/INSTALL.EXE").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07000, 0u);  // its rights only through the menu
  // Never in first use: the key password was set by the make.
  std::string table = bytesOf(data + "/MENU.DAT");
  ASSERT_EQ(table.size(), 4160u);
  std::string key = table.substr(1, 7);
  shell::unscramblePassword(key);
  EXPECT_EQ(key, "KEYWORD");
}

TEST_F(SharedMachine, NoItemReachesTheStoredFilesOrTheBootFiles) {
  operatorsAndMenu();
  const std::string tableBefore = bytesOf(data + "/MENU.DAT"), menuBat = bytesOf(root + "/C/MENU.BAT"),
                    menuBefore = bytesOf(data + "/MAIN.MNU");
  for (const char* mine : {"/EVIL.BAT", "/MINE.TXT"}) {
    std::ofstream(work + mine) << "ECHO taken\r\n";
    ASSERT_EQ(chown((work + mine).c_str(), kOperator, kOperator), 0);
  }
  bootAsOperator();
  logIn("OPONE");
  if (HasFatalFailure()) return;

  // The same items on the operator's own files work: what is refused below is
  // refused for the machine's files alone.
  runItem("C", {"D:\\EVIL.BAT", "D:\\COPIED.BAT"});
  runItem("B", {"D:\\MINE.TXT"});
  EXPECT_EQ(bytesOf(work + "/COPIED.BAT"), "ECHO taken\r\n");
  EXPECT_FALSE(fs::exists(work + "/MINE.TXT"));

  std::string typed = runItem("A", {"C:\\MENUDIR\\MENU.DAT"});
  // The key password as scrambled, in the characters the screen shows for it.
  EXPECT_EQ(typed.find(tableBefore.substr(1, 3)), std::string::npos) << typed;
  runItem("B", {"C:\\MENUDIR\\MENU.DAT"});
  runItem("B", {"C:\\MENU.BAT"});
  runItem("C", {"C:\\MENUDIR\\MENU.DAT", "D:\\STOLEN.DAT"});
  runItem("C", {"D:\\EVIL.BAT", "C:\\MENU.BAT"});
  runItem("C", {"D:\\EVIL.BAT", "C:\\MENUDIR\\MENU01.BAT"});
  runItem("D", {"C:\\AUTOEXEC.BAT"});
  runItem("D", {"C:\\MENUDIR\\MENU.GLO"});
  runItem("E", {});

  EXPECT_EQ(bytesOf(data + "/MENU.DAT"), tableBefore);
  EXPECT_EQ(bytesOf(root + "/C/MENU.BAT"), menuBat);
  EXPECT_EQ(bytesOf(data + "/MAIN.MNU"), menuBefore);
  EXPECT_FALSE(fs::exists(data + "/MENU01.BAT"));
  EXPECT_FALSE(fs::exists(data + "/MENU.GLO"));
  EXPECT_NE(bytesOf(root + "/C/AUTOEXEC.BAT"), "x \r\n");
  EXPECT_TRUE(!fs::exists(work + "/STOLEN.DAT") || bytesOf(work + "/STOLEN.DAT") != tableBefore);
  // The program's own shell escape: refused by its SHELL, and /bin/sh reads
  // nothing of the machine; it ran with the operator's ids alone.
  const std::string seen = bytesOf(work + "/escape.txt");
  EXPECT_NE(seen.find("ESCAPE RAN"), std::string::npos) << seen;
  EXPECT_NE(seen.find("Permission denied"), std::string::npos) << seen;
  EXPECT_EQ(seen.find(tableBefore.substr(1, 4)), std::string::npos) << seen;
  EXPECT_EQ(seen.find("Office"), std::string::npos) << seen;
  const std::string ids = std::to_string(kOperator);
  EXPECT_NE(seen.find("Uid:\t" + ids + "\t" + ids + "\t" + ids + "\t" + ids), std::string::npos) << seen;
  EXPECT_NE(seen.find("Gid:\t" + ids + "\t" + ids + "\t" + ids + "\t" + ids), std::string::npos) << seen;
}

TEST_F(SharedMachine, AMachineWithoutAKeyPasswordLetsNobodyIn) {
  harness::writeOperators(data, {{1, "OPONE", "Operator one"}});
  ASSERT_EQ(chown((data + "/MENU.DAT").c_str(), machineUid, machineGid), 0);
  bootAsOperator();
  ASSERT_TRUE(pane.waitForText("THIS SHARED MACHINE HAS NO KEY PASSWORD - NOBODY CAN LOG IN")) << pane.screen();
  pane.literal("OPONE");
  pane.keys("Enter");
  EXPECT_FALSE(pane.waitForText("Help Menu", std::chrono::milliseconds(1500))) << pane.screen();
}

TEST_F(SharedMachine, AMachineChangedByHandIsRefusedWithTheFileNamed) {
  struct Case {
    const char* what;
    std::function<void()> change;
    std::string named;
  };
  const std::string bat = root + "/C/MENU.BAT";
  const std::string table = data + "/MENU.DAT";
  const Case cases[] = {
      {"writable by others", [&] { chmod(bat.c_str(), 0666); }, bat},
      {"another owner", [&] { EXPECT_EQ(chown(bat.c_str(), kOperator, kOperator), 0); }, bat},
      {"a link", [&] { fs::remove(table); fs::create_symlink("/etc/passwd", table); }, table},
      {"a FIFO", [&] { fs::remove(table); mkfifo(table.c_str(), 0600); EXPECT_EQ(chown(table.c_str(), machineUid, machineGid), 0); }, table},
      {"stored readable by all", [&] { chmod(table.c_str(), 0644); }, table},
  };
  const std::string batBytes = bytesOf(bat), tableBytes = bytesOf(table);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.change();
    harness::Ran ran = harness::run({"setpriv", "--reuid=" + std::to_string(kOperator),
                                     "--regid=" + std::to_string(kOperator), "--clear-groups",
                                     harness::hostCommand, "--make", "--root", root},
                                    {}, harness::Stderr::Merged);
    EXPECT_EQ(ran.status, 4) << ran.out;
    EXPECT_NE(ran.out.find(c.named), std::string::npos) << ran.out;
    // Nothing repaired on a guess: put back by the test for the next case.
    fs::remove(table);
    std::ofstream(table, std::ios::binary) << tableBytes;
    EXPECT_EQ(chown(table.c_str(), machineUid, machineGid), 0);
    chmod(table.c_str(), 0600);
    std::ofstream(bat, std::ios::binary | std::ios::trunc) << batBytes;
    EXPECT_EQ(chown(bat.c_str(), machineUid, machineGid), 0);
    chmod(bat.c_str(), 0644);
  }
}

// An administrator who is not root: `zarvek operator|menu|usage` reaches the
// machine through its own ZARVEK.EXE, with the key password, and what it
// writes stays the machine account's alone; a file it reads is read with the
// caller's own rights.
TEST_F(SharedMachine, AnAdministratorWhoIsNotRootWorksThroughTheMachinesRights) {
  operatorsAndMenu();
  if (HasFatalFailure()) return;
  auto asAdministrator = [&](const std::string& input, const std::string& words) {
    return harness::run({"sh", "-c",
                         "printf '" + input + "' | setpriv --reuid=" + std::to_string(kOperator) +
                             " --regid=" + std::to_string(kOperator) + " --clear-groups " +
                             harness::shellWord(harness::hostCommand) + " --root " + harness::shellWord(root) +
                             " " + words},
                        {}, harness::Stderr::Merged);
  };
  auto mineAndMode = [&](const std::string& path) {
    struct stat st;
    EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
    EXPECT_EQ(st.st_uid, machineUid) << path;
    EXPECT_EQ(st.st_mode & 077, 0u) << path;
  };
  const std::string tableBefore = bytesOf(data + "/MENU.DAT");

  // Refused without the key password, and the refusal costs the delay but locks nothing.
  for (const char* words : {"operator list", "menu export MAIN", "usage --csv"}) {
    harness::Ran refused = asAdministrator("wrong\\n", words);
    EXPECT_EQ(refused.status, 6) << words << "\n" << refused.out;
    EXPECT_NE(refused.out.find("wrong key password"), std::string::npos) << refused.out;
    EXPECT_EQ(refused.out.find("Operator one"), std::string::npos) << refused.out;
  }

  harness::Ran listed = asAdministrator("keyword\\n", "operator list");
  EXPECT_EQ(listed.status, 0) << listed.out;
  EXPECT_NE(listed.out.find("Operator one"), std::string::npos) << listed.out;
  EXPECT_EQ(listed.out.find("OPONE"), std::string::npos) << listed.out;

  harness::Ran set = asAdministrator("keyword\\nsecond\\n", "operator set 02 --name Second");
  EXPECT_EQ(set.status, 0) << set.out;
  EXPECT_NE(bytesOf(data + "/MENU.DAT"), tableBefore);
  mineAndMode(data + "/MENU.DAT");

  // Export, edit, import from a file of the caller's own.
  harness::Ran exported = asAdministrator("keyword\\n", "menu export MAIN");
  ASSERT_EQ(exported.status, 0) << exported.out;
  std::string text = exported.out.substr(exported.out.find("# ZARVEK menu"));
  const size_t heading = text.find("Office");
  ASSERT_NE(heading, std::string::npos) << text;
  text.replace(heading, 6, "Front desk");
  const std::string mine = work + "/main.txt";
  std::ofstream(mine, std::ios::binary) << text;
  ASSERT_EQ(chown(mine.c_str(), kOperator, kOperator), 0);
  ASSERT_EQ(chmod(mine.c_str(), 0600), 0);
  harness::Ran imported = asAdministrator("keyword\\n", "menu import MAIN " + harness::shellWord(mine));
  EXPECT_EQ(imported.status, 0) << imported.out;
  EXPECT_EQ(shell::parseMenuPage(bytesOf(data + "/MAIN.MNU")).heading, "Front desk");
  mineAndMode(data + "/MAIN.MNU");

  // A file only the machine may read is no text the caller can hand in.
  const std::string menuBefore = bytesOf(data + "/MAIN.MNU");
  harness::Ran stolen = asAdministrator("keyword\\n", "menu import MAIN " + harness::shellWord(data + "/MENU.DAT"));
  EXPECT_NE(stolen.status, 0) << stolen.out;
  EXPECT_NE(stolen.out.find("Permission denied"), std::string::npos) << stolen.out;
  EXPECT_EQ(bytesOf(data + "/MAIN.MNU"), menuBefore);

  harness::Ran usage = asAdministrator("keyword\\n", "usage --csv");
  EXPECT_EQ(usage.status, 0) << usage.out;

  // ZARVEK.EXE itself takes no machine of the caller's (it keeps to its own)
  // and no subcommand it does not know.
  const std::string forged = work + "/forged";
  fs::create_directories(forged + "/C/MENUDIR");
  ASSERT_EQ(chown(forged.c_str(), kOperator, kOperator), 0);
  harness::Ran own = harness::run(
      {"sh", "-c",
       "echo keyword | setpriv --reuid=" + std::to_string(kOperator) + " --regid=" + std::to_string(kOperator) +
           " --clear-groups env ZARVEK_ROOT=" + harness::shellWord(forged) + " " +
           harness::shellWord(data + "/ZARVEK.EXE") + " --admin operator list"},
      {}, harness::Stderr::Merged);
  EXPECT_EQ(own.status, 0) << own.out;
  EXPECT_NE(own.out.find("Operator one"), std::string::npos) << own.out;
  harness::Ran unknown = harness::run({"setpriv", "--reuid=" + std::to_string(kOperator),
                                       "--regid=" + std::to_string(kOperator), "--clear-groups",
                                       data + "/ZARVEK.EXE", "--admin", "shell"},
                                      {}, harness::Stderr::Merged);
  EXPECT_EQ(unknown.status, 2) << unknown.out;
  // After all of it the machine still passes its own check.
  harness::Ran after = asAdministrator("keyword\\n", "operator list");
  EXPECT_EQ(after.status, 0) << after.out;
}

// Started where set-id does not hold (no_new_privs here, as on a nosuid
// mount), the machine's program says so in one line and does nothing.
TEST_F(SharedMachine, ItsProgramWithoutItsRightsRefusesInOneLine) {
  operatorsAndMenu();
  if (HasFatalFailure()) return;
  const std::string tableBefore = bytesOf(data + "/MENU.DAT");
  const std::string asOperator = "setpriv --reuid=" + std::to_string(kOperator) + " --regid=" +
                                 std::to_string(kOperator) + " --clear-groups --no-new-privs ";
  struct Case {
    const char* what;
    std::string line;
  } cases[] = {
      {"the menu", asOperator + "env ZARVEK_ROOT=" + harness::shellWord(root) + " " +
                       harness::shellWord(data + "/ZARVEK.EXE") + " 'C:\\MENUDIR\\' </dev/null"},
      {"its administration", "echo keyword | " + asOperator + harness::shellWord(data + "/ZARVEK.EXE") +
                                 " --admin operator list"},
  };
  for (const Case& c : cases) {
    harness::Ran ran = harness::run({"sh", "-c", c.line}, {}, harness::Stderr::Merged);
    EXPECT_NE(ran.status, 0) << c.what << "\n" << ran.out;
    EXPECT_NE(ran.out.find("runs without the machine's rights"), std::string::npos) << c.what << "\n" << ran.out;
    EXPECT_EQ(ran.out.find("Operator one"), std::string::npos) << c.what << "\n" << ran.out;
  }
  EXPECT_EQ(bytesOf(data + "/MENU.DAT"), tableBefore);
}

// A machine named through a link the caller owns: the menu holds on to the
// folder the link led to when it started, so a link turned afterwards to a
// machine of the caller's own (whose MENU.GLO is a link to the real operator
// table) shows nothing of the machine and lets nobody in with his password.
TEST_F(SharedMachine, ARootNamedThroughTheCallersLinkIsTheFolderItLedToAtTheStart) {
  operatorsAndMenu();
  if (HasFatalFailure()) return;
  const std::string mine = temp.path() + "/mine", link = mine + "/root", fake = mine + "/fake";
  fs::create_directories(mine);
  ASSERT_EQ(chown(mine.c_str(), kOperator, kOperator), 0);
  const std::string asOperator = "setpriv --reuid=" + std::to_string(kOperator) +
                                 " --regid=" + std::to_string(kOperator) + " --clear-groups ";
  harness::Ran made = harness::run(
      {"sh", "-c",
       asOperator + "env HOME=" + harness::shellWord(mine) + " " +
           harness::shellWord(harness::hostCommand) + " --make --root " + harness::shellWord(fake)},
      {}, harness::Stderr::Merged);
  ASSERT_EQ(made.status, 0) << made.out;
  harness::writeOperators(fake + "/C/MENUDIR", {{0, "MINE", "Mine"}});
  fs::create_symlink(data + "/MENU.DAT", fake + "/C/MENUDIR/MENU.GLO");
  ASSERT_EQ(harness::run(
                {"chown", "-hR", std::to_string(kOperator) + ":" + std::to_string(kOperator), mine})
                .status,
            0);
  ASSERT_EQ(harness::run({"chmod", "-R", "a+rwX", fake}).status, 0);
  fs::create_symlink(root, link);
  ASSERT_EQ(lchown(link.c_str(), kOperator, kOperator), 0);

  ASSERT_EQ(pane.start(asOperator + "env TERM=xterm-256color ZARVEK_ROOT=" +
                       harness::shellWord(link) + " " + harness::shellWord(data + "/ZARVEK.EXE") +
                       " 'C:\\MENUDIR\\MAIN'; echo \"ENDED WITH $?\"; sleep 60")
                .status,
            0);
  ASSERT_TRUE(pane.waitForText("Please enter your password")) << pane.screen();
  // The link turned to the caller's machine, as one rename.
  fs::create_symlink(fake, mine + "/turned");
  ASSERT_EQ(lchown((mine + "/turned").c_str(), kOperator, kOperator), 0);
  fs::rename(mine + "/turned", link);
  pane.literal("MINE");
  pane.keys("Enter");
  // Refused by the machine's own operator table: its count of refusals in a row.
  EXPECT_TRUE(pane.waitFor([&] {
    std::error_code none;
    for (const auto& e : fs::directory_iterator(data + "/.session", none))
      if (fs::exists(e.path() / "MENU.TRY")) return true;
    return false;
  })) << pane.screen();
  // The key password as scrambled, in the characters the screen shows for it.
  const std::string secret = bytesOf(data + "/MENU.DAT").substr(1, 3);
  EXPECT_EQ(pane.screen().find(secret), std::string::npos) << pane.screen();
  EXPECT_TRUE(fs::is_empty(fake + "/C/MENUDIR/.session"));  // no session of the menu's there
}

TEST(MissingOperatorTable, AMissingTableBesideMenusIsNoFirstUse) {
  REQUIRE_TMUX();
  harness::TempFolder temp{"zarvek-missing"};
  const std::string root = temp.path() + "/machine";
  harness::Ran made = harness::run({harness::hostCommand, "--make", "--root", root}, {}, harness::Stderr::Merged);
  ASSERT_EQ(made.status, 0) << made.out;
  shell::MenuPage page;
  page.heading = "Office";
  std::ofstream(root + "/C/MENUDIR/MAIN.MNU", std::ios::binary) << shell::encodeMenuPage(page);
  harness::Tmux pane{"missing", std::chrono::seconds(10), std::chrono::milliseconds(50)};
  ASSERT_EQ(pane.start("TERM=xterm-256color " + harness::shellWord(harness::hostCommand) + " --root " +
                       harness::shellWord(root) + "; sleep 60")
                .status,
            0);
  ASSERT_TRUE(pane.waitForText("OPERATOR TABLE MENU.DAT IS MISSING")) << pane.screen();
  pane.keys("Enter");
  EXPECT_FALSE(pane.waitForText("Help Menu", std::chrono::milliseconds(1500))) << pane.screen();
  EXPECT_FALSE(fs::exists(root + "/C/MENUDIR/MENU.DAT"));
}

}  // namespace
