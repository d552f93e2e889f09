// The administration subcommands on a headless machine: each one's main
// paths, what it refuses as its screen refuses it, and bad input that
// changes nothing. The tests run as root, whom the commands let in; a caller
// who must give the key password is a second host account in a forked child.
#include <sys/stat.h>
#include <unistd.h>

#include <deque>
#include <filesystem>

#include "AccessFixture.h"
#include "admin/AdminCommands.h"
#include "admin/MenuItemEditor.h"
#include "admin/MenuText.h"
#include "platform/tests/HostAccounts.h"
#include "shell/LoginDelay.h"

namespace accesstest {
namespace {

namespace fs = std::filesystem;
using admin::CommandStatus;

class AdminCommands : public shelltest::ShellTest {
 public:
  std::string out, err;
  std::deque<std::string> passwords;  // what the caller types, in turn
  bool fromTerminal = false;
  std::string text;  // the text a menu import reads
  std::vector<int64_t> pauses;
  std::function<void()> whileAsked;  // runs when a password is asked (another terminal's turn)

  admin::CommandIo io() {
    admin::CommandIo io;
    io.out = [this](std::string_view t) { out += t; };
    io.err = [this](std::string_view t) { err += t; };
    io.readPassword = [this](std::string_view) -> std::optional<std::string> {
      if (whileAsked) whileAsked();
      if (passwords.empty()) return std::nullopt;
      std::string p = passwords.front();
      passwords.pop_front();
      return p;
    };
    io.passwordsFromTerminal = fromTerminal;
    io.readText = [this](const std::string&, std::string&) -> std::optional<std::string> { return text; };
    io.pause = [this](int64_t ms) { pauses.push_back(ms); };
    return io;
  }

  CommandStatus run(std::vector<std::string> args) {
    out.clear();
    err.clear();
    const admin::CommandIo commandIo = io();
    return admin::runAdminCommand(args, commandIo,
                                  admin::CommandMachine{hm.dos(), hm.machine().clock, hm.machine().audit});
  }

  shell::OperatorRecord record(int k) {
    shell::OperatorTable t;
    shell::parseOperatorTable(readHost("MENU.DAT").value_or(""), t);
    return t.records[k];
  }
};

TEST_F(AdminCommands, OperatorsAreSetListedAndDeletedAsTheOperatorEditorDoes) {
  // A fresh data directory: the first command makes MENU.DAT, as the log-in screen would.
  passwords = {"secret"};
  ASSERT_EQ(run({"operator", "set", "00", "--name", "Boss"}), CommandStatus::done) << err;
  EXPECT_EQ(record(0).password, "SECRET");  // stored in capitals, as the log-in compares
  EXPECT_EQ(record(0).name, "Boss");
  passwords = {"eve pw  "};
  ASSERT_EQ(run({"operator", "set", "3", "--name", "Eve@Sales", "--own-password", "yes"}), CommandStatus::done)
      << err;
  EXPECT_EQ(record(3).password, "EVE PW");  // trailing blanks dropped, as F1's field drops them
  EXPECT_EQ(record(3).ownPassword, 'Y');

  ASSERT_EQ(run({"operator", "list"}), CommandStatus::done);
  EXPECT_NE(out.find("00  Boss"), std::string::npos) << out;
  EXPECT_NE(out.find("03  Eve@Sales"), std::string::npos) << out;
  ASSERT_EQ(run({"operator", "list", "--json"}), CommandStatus::done);
  EXPECT_NE(out.find("{\"number\": 3, \"name\": \"Eve@Sales\", \"password\": true, \"ownPassword\": true"),
            std::string::npos)
      << out;
  for (const char* secret : {"SECRET", "secret", "EVE PW"}) EXPECT_EQ(out.find(secret), std::string::npos);

  // An empty answer keeps the password; the name alone changes.
  passwords = {""};
  ASSERT_EQ(run({"operator", "set", "03", "--name", "Eve"}), CommandStatus::done) << err;
  EXPECT_EQ(record(3).password, "EVE PW");
  EXPECT_EQ(record(3).name, "Eve");

  // Deleting him withdraws him from every menu (an item open to all stays so)
  // and removes his waiting messages, not another's.
  writeMenu("MAIN", pageOf({{'A', "Accounts"}, {'B', "Both"}}, maskWith({0, 3})));
  auto sales = pageOf({{'S', "Sales"}, {'E', "Everyone"}}, maskWith({3}));
  sales.items[1].allowedMask = std::string(64, 'X');
  writeMenu("SALES", sales);
  writeHost("MESS03.000", "03 mine");
  writeHost("MESS13.000", "13 other");
  ASSERT_EQ(run({"operator", "delete", "03"}), CommandStatus::done) << err;
  EXPECT_EQ(record(3).password, "");
  EXPECT_EQ(record(3).ownPassword, 'Y');  // the flag keeps its value, as F1's D keeps it
  EXPECT_EQ(readMenu("MAIN").items[0].allowedMask, maskWith({0}));
  EXPECT_EQ(readMenu("SALES").items[0].allowedMask, maskWith({}));
  EXPECT_EQ(readMenu("SALES").items[1].allowedMask, std::string(64, 'X'));
  EXPECT_FALSE(hostExists("MESS03.000"));
  EXPECT_TRUE(hostExists("MESS13.000"));

  // Each change is on the audit trail, its operator named, no password in any line.
  const std::vector<std::string> lines = hm.auditLines();
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0].rfind("operator set: root=", 0), 0u) << lines[0];
  EXPECT_NE(lines[0].find("by=root uid=0 operator=00 operator-name=Boss password=changed name=changed"),
            std::string::npos)
      << lines[0];
  EXPECT_NE(lines[3].find("operator deleted:"), std::string::npos);
  EXPECT_NE(lines[3].find("operator=03 operator-name=Eve"), std::string::npos) << lines[3];
  for (const std::string& line : lines)
    for (const char* secret : {"SECRET", "secret", "EVE PW", "eve pw"}) EXPECT_EQ(line.find(secret), std::string::npos);
}

TEST_F(AdminCommands, WhatTheOperatorEditorRefusesIsRefusedAndChangesNothing) {
  passwords = {"pw3"};
  EXPECT_EQ(run({"operator", "set", "03"}), CommandStatus::refused) << "no key password yet";
  EXPECT_NE(err.find("key password (operator 00) set first"), std::string::npos) << err;
  EXPECT_FALSE(record(3).password.size());

  passwords = {"key"};
  ASSERT_EQ(run({"operator", "set", "00"}), CommandStatus::done);
  passwords = {"pw3"};
  ASSERT_EQ(run({"operator", "set", "03"}), CommandStatus::done);
  const std::string before = readHost("MENU.DAT").value();
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string password;
    CommandStatus status;
  };
  const Case cases[] = {
      {"the key password again", {"operator", "set", "05"}, "KEY", CommandStatus::refused},
      {"another's password, in small letters", {"operator", "set", "05"}, "pw3", CommandStatus::refused},
      {"operator 64", {"operator", "set", "64"}, "x", CommandStatus::usage},
      {"no number", {"operator", "set", "3x"}, "x", CommandStatus::usage},
      {"a name too long", {"operator", "set", "05", "--name", std::string(30, 'n')}, "x", CommandStatus::usage},
      {"a name MENU.DAT's field does not take", {"operator", "set", "05", "--name", "Tilde~"}, "x",
       CommandStatus::usage},
      {"a flag that is no yes or no", {"operator", "set", "05", "--own-password", "maybe"}, "x", CommandStatus::usage},
      {"a password too long", {"operator", "set", "05"}, std::string(21, 'p'), CommandStatus::badInput},
      {"a brace", {"operator", "set", "05"}, "ab{c", CommandStatus::badInput},
      {"a letter beyond ASCII", {"operator", "set", "05"}, "caf\xc3\xa9", CommandStatus::badInput},
      {"a new operator without a password", {"operator", "set", "05"}, "", CommandStatus::badInput},
      {"an unknown option", {"operator", "set", "05", "--colour"}, "x", CommandStatus::usage},
      {"an unknown action", {"operator", "rename", "05"}, "x", CommandStatus::usage},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    passwords = {c.password};
    EXPECT_EQ(run(c.args), c.status);
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;  // one line says why
    EXPECT_EQ(readHost("MENU.DAT").value(), before);
  }

  // On a terminal the password is asked twice, and two answers that differ change nothing.
  fromTerminal = true;
  passwords = {"new5", "new6"};
  EXPECT_EQ(run({"operator", "set", "05"}), CommandStatus::badInput);
  EXPECT_EQ(readHost("MENU.DAT").value(), before);
  passwords = {"new5", "NEW5"};
  EXPECT_EQ(run({"operator", "set", "05"}), CommandStatus::done) << err;
  EXPECT_EQ(record(5).password, "NEW5");
}

TEST_F(AdminCommands, AnOperatorChangedAtAnotherTerminalMeanwhileIsMergedOrRefused) {
  passwords = {"key"};
  ASSERT_EQ(run({"operator", "set", "00"}), CommandStatus::done);
  passwords = {"pw3"};
  ASSERT_EQ(run({"operator", "set", "03", "--name", "Eve"}), CommandStatus::done);

  // While the password is typed, F1 on another terminal renames him: the
  // command's new password and that name are both kept.
  auto otherTerminal = [this](const std::string& name, const std::string& password) {
    return [this, name, password] {
      HeadlessMachine other(hm.root(), "other");
      screen::Toolkit t{other.machine()};
      shell::Shell o{t};
      shell::loadOperatorTable(o);
      o.operators.records[3].name = name;
      if (!password.empty()) o.operators.records[3].password = password;
      ASSERT_EQ(shell::writeOperatorRecord(o, 3), shell::SaveOutcome::written);
      whileAsked = nullptr;
    };
  };
  whileAsked = otherTerminal("Eve Adams", "");
  passwords = {"newpw"};
  ASSERT_EQ(run({"operator", "set", "03"}), CommandStatus::done) << err;
  EXPECT_EQ(record(3).password, "NEWPW");
  EXPECT_EQ(record(3).name, "Eve Adams");

  // Both change his password: nothing of the command's is written.
  whileAsked = otherTerminal("Eve Adams", "THEIRS");
  passwords = {"mine"};
  EXPECT_EQ(run({"operator", "set", "03"}), CommandStatus::changedElsewhere);
  EXPECT_NE(err.find("changed at another terminal"), std::string::npos) << err;
  EXPECT_EQ(record(3).password, "THEIRS");
}

TEST_F(AdminCommands, AMenuExportedEditedAndImportedIsWhatTheMenuScreenShows) {
  writeOperators({{0, "KEY", "Boss"}, {3, "EVE", "Eve"}});
  auto main = pageOf({{'A', "Accounts"}, {'P', "Payroll"}}, maskWith({0, 3}));
  main.heading = "Main";
  main.items[1].commands[2] = "ECHO third";  // an empty line keeps its place
  main.items[1].allowedMask = "X";            // a short mask, as a hand-made file may have it
  writeMenu("MAIN", main);
  const std::string original = readHost("MAIN.MNU").value();

  ASSERT_EQ(run({"menu", "list"}), CommandStatus::done);
  EXPECT_EQ(out, "MAIN      Main\n");
  ASSERT_EQ(run({"menu", "export", "main"}), CommandStatus::done) << err;
  const std::string exported = out;
  EXPECT_NE(exported.find("Heading: Main\n"), std::string::npos) << exported;
  EXPECT_NE(exported.find("Item 2\nLetter: P\nDescription: Payroll\nOperators: 00\nCommand: PROG2\n"
                          "Command:\nCommand: ECHO third\n"),
            std::string::npos)
      << exported;

  // The text as it was exported changes nothing, byte for byte.
  text = exported;
  ASSERT_EQ(run({"menu", "import", "MAIN"}), CommandStatus::done) << err;
  EXPECT_EQ(readHost("MAIN.MNU").value(), original);

  // Edited: a new item for Eve, a description changed, Payroll left out.
  text = exported;
  text.replace(text.find("Accounts"), 8, "Ledgers");
  text = text.substr(0, text.find("\nItem 2")) + "\nItem 5\nLetter: w\nDescription: Words\nOperators: 3\nCommand: WP\n";
  ASSERT_EQ(run({"menu", "import", "MAIN"}), CommandStatus::done) << err;
  const shell::MenuPage now = readMenu("MAIN");
  EXPECT_EQ(now.items[0].description, "Ledgers");
  EXPECT_TRUE(now.items[1].description.empty());
  EXPECT_EQ(now.items[4].letter, 'W');
  EXPECT_EQ(now.items[4].allowedMask, maskWith({3}));
  EXPECT_NE(hm.auditLines().back().find("menu saved:"), std::string::npos);

  // Eve logs in and her menu shows the change.
  Snap menu;
  hm.type("EVE\r").after(500).call(take(menu)).type("\x1b");
  runShell();
  ASSERT_TRUE(isMenu(menu));
  EXPECT_TRUE(menu.pageHas("Ledgers"));
  EXPECT_TRUE(menu.pageHas("Words"));
  EXPECT_FALSE(menu.pageHas("Payroll"));
}

TEST_F(AdminCommands, ABadMenuTextIsRefusedWithItsLineAndChangesNothing) {
  writeOperators({{0, "KEY", "Boss"}});
  writeMenu("MAIN", pageOf({{'A', "Accounts"}}));
  const std::string before = readHost("MAIN.MNU").value();
  struct Case {
    const char* what;
    std::string text;
    int line;
  };
  const Case cases[] = {
      {"a file that is no menu", "#!/bin/sh\nrm -rf /\n", 2},
      {"an item number past 16", "Heading: x\nItem 17\n", 2},
      {"an item number of many digits", "Heading: x\nItem 19786480081234\n", 2},
      {"an item given twice", "Item 1\nDescription: a\nItem 1\n", 3},
      {"a field before any item", "Description: stray\n", 1},
      {"operator 64", "Item 1\nDescription: a\nOperators: 01, 64\n", 3},
      {"an operator number of many digits", "Item 1\nDescription: a\nOperators: 03265976572\n", 3},
      {"a description too long", "Item 1\nDescription: " + std::string(32, 'd') + "\n", 2},
      {"a menu key as letter", "Item 1\nLetter: !\nDescription: a\n", 2},
      {"two letters", "Item 1\nLetter: AB\nDescription: a\n", 2},
      {"eleven command lines", "Item 1\nDescription: a\n" + [] {
         std::string c;
         for (int i = 0; i < 11; ++i) c += "Command: X\n";
         return c;
       }(), 13},
      {"a command line too long", "Item 1\nDescription: a\nCommand: " + std::string(128, 'c') + "\n", 3},
      {"a character with no code page 437 code", "Heading: \xe2\x82\xac uro\n", 1},
      {"text that is no UTF-8", "Heading: \xff\xfe\n", 1},
      {"an item without a description", "\n\nItem 2\nLetter: B\nCommand: X\n", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    text = c.text;
    EXPECT_EQ(run({"menu", "import", "MAIN"}), CommandStatus::badInput);
    EXPECT_NE(err.find(", line " + std::to_string(c.line) + ": "), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_EQ(readHost("MAIN.MNU").value(), before);
  }
  EXPECT_EQ(run({"menu", "import", "MAIN/../X"}), CommandStatus::usage);
  EXPECT_EQ(run({"menu", "import", "TOOLONGNAME"}), CommandStatus::usage);
  EXPECT_EQ(run({"menu", "export", "SALES"}), CommandStatus::notFound);
  EXPECT_EQ(dataFiles(".zvtmp"), std::vector<std::string>{});
}

TEST_F(AdminCommands, ADamagedMenuFileOrAMissingMachineIsSaidInOneLine) {
  writeOperators({{0, "KEY", "Boss"}});
  writeMenu("MAIN", pageOf({{'A', "Accounts"}}));
  const std::string damaged = "Heading\r\n" + std::string(300, 'x') + "\r\n";
  writeHost("BROKEN.MNU", damaged);
  EXPECT_EQ(run({"menu", "list"}), CommandStatus::badInput);
  EXPECT_EQ(out, "MAIN      \n");
  EXPECT_NE(err.find("BROKEN.MNU is damaged: line 2 is longer than its field"), std::string::npos) << err;
  EXPECT_EQ(run({"menu", "export", "BROKEN"}), CommandStatus::badInput);
  text = "Heading: mended\n";
  EXPECT_EQ(run({"menu", "import", "BROKEN"}), CommandStatus::badInput);
  EXPECT_EQ(readHost("BROKEN.MNU").value(), damaged);

  // No data directory: nothing is made in its place.
  fs::remove_all(dataDir());
  passwords = {"key"};
  EXPECT_EQ(run({"operator", "set", "00"}), CommandStatus::noMachine);
  EXPECT_NE(err.find("data directory C:\\MENUDIR\\"), std::string::npos) << err;
  EXPECT_FALSE(fs::exists(dataDir()));
  // No drive C: no machine root at all.
  hm.removeDrive('C');
  EXPECT_EQ(run({"menu", "list"}), CommandStatus::noMachine);
  EXPECT_NE(err.find("is no machine root"), std::string::npos) << err;
}

TEST_F(AdminCommands, AReadOnlyOperatorTableOrDataDirectoryChangesNothing) {
  REQUIRE_ROOT_FOR_ACCOUNTS();
  writeOperators({{0, "KEY", "Boss"}, {3, "EVE", "Eve"}});
  writeMenu("MAIN", pageOf({{'A', "Accounts"}}, maskWith({0, 3})));
  const std::string table = readHost("MENU.DAT").value(), menu = readHost("MAIN.MNU").value();
  // As the data directory's owner, who is no root: modes hold for him.
  const uid_t uid = 64001;
  ASSERT_EQ(chown(hm.root().c_str(), uid, uid), 0);
  for (const auto& e : fs::recursive_directory_iterator(hm.root())) ASSERT_EQ(lchown(e.path().c_str(), uid, uid), 0);
  ASSERT_EQ(chmod(dataDir().c_str(), 0555), 0);
  ASSERT_EQ(chmod(hostFile("MENU.DAT").c_str(), 0444), 0);
  const bool ok = platformtest::asAccount(uid, uid, [&] {
    passwords = {"new"};
    bool good = run({"operator", "set", "03"}) == CommandStatus::noMachine &&
                err.find("read-only") != std::string::npos;
    good = good && run({"operator", "delete", "03"}) == CommandStatus::noMachine;
    text = "Item 1\nLetter: A\nDescription: Changed\nOperators: ALL\n";
    good = good && run({"menu", "import", "MAIN"}) == CommandStatus::noMachine &&
           err.find("cannot be written") != std::string::npos;
    return good;
  });
  EXPECT_TRUE(ok);
  EXPECT_EQ(readHost("MENU.DAT").value(), table);
  EXPECT_EQ(readHost("MAIN.MNU").value(), menu);
}

TEST_F(AdminCommands, AnyoneButRootAndTheOwnerGivesTheKeyPasswordAndEachRefusalCostsMore) {
  REQUIRE_ROOT_FOR_ACCOUNTS();
  writeOperators({{0, "KEY", "Boss"}, {3, "EVE", "Eve"}});
  // Open to a second account that does not own the machine root.
  for (const auto& e : fs::recursive_directory_iterator(hm.root()))
    fs::permissions(e.path(), fs::is_directory(e.path()) ? fs::perms::all : fs::perms(0666));
  fs::permissions(hm.root(), fs::perms::all);
  const uid_t other = 64002;
  auto asOther = [&](std::deque<std::string> typed, std::vector<std::string> args, CommandStatus want,
                     std::vector<int64_t> wantPauses) {
    return platformtest::asAccount(other, other, [&] {
      passwords = typed;
      pauses.clear();
      const CommandStatus got = run(args);
      if (got != want || pauses != wantPauses) {
        std::fprintf(stderr, "status %d, %zu pauses, err: %s", static_cast<int>(got), pauses.size(), err.c_str());
        return false;
      }
      return true;
    });
  };
  EXPECT_TRUE(asOther({"key"}, {"operator", "list"}, CommandStatus::done, {}));
  EXPECT_TRUE(asOther({"wrong"}, {"operator", "list"}, CommandStatus::refused, {1000}));
  // The second refusal in a row on this terminal: the first's second is
  // still to run (virtual time stands still here), then two.
  EXPECT_TRUE(asOther({"wrong again"}, {"menu", "list"}, CommandStatus::refused, {1000, 2000}));
  EXPECT_EQ(shell::parseRefusalCount(readHost(".session/test/MENU.TRY").value_or("")).count, 2);
  EXPECT_TRUE(asOther({}, {"menu", "list"}, CommandStatus::refused, {2000, 4000})) << "no password at all";
  // The right one clears the count; then a new operator's password as the second line.
  EXPECT_TRUE(asOther({"key", "pw5"}, {"operator", "set", "05"}, CommandStatus::done, {4000}));
  EXPECT_FALSE(fs::exists(hostFile(".session/test/MENU.TRY")));
  EXPECT_EQ(record(5).password, "PW5");
}

}  // namespace
}  // namespace accesstest
