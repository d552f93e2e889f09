// Two key operators at two terminals on one data directory: a save never
// undoes what the other terminal saved since this one read the file. Changes
// to different fields are merged; a change to the same field is refused with
// a message and the editor shows the file as it is. Terminal A is driven
// through its screens; terminal B is a second machine on the same drive C,
// or a forked process.
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "AccessFixture.h"
#include "admin/GroupFile.h"
#include "admin/MenuItemEditor.h"
#include "admin/OperatorAccess.h"
#include "admin/OperatorEditor.h"
#include "admin/OperatorGrid.h"
#include "shell/OperatorFile.h"

namespace accesstest {
namespace {

namespace fs = std::filesystem;
using shell::OperatorRecord;
using shell::SaveOutcome;

constexpr const char* menuChanged = "Menu changed at another terminal..Not saved...Press Enter";
constexpr const char* operatorChanged =
    "Operator changed at another terminal..Not saved...Press Enter";
constexpr const char* groupChanged = "Group changed at another terminal..Not saved...Press Enter";

OperatorRecord op(const char* password, const char* name, char flag = 'N') {
  OperatorRecord r;
  r.ownPassword = flag;
  r.password = password;
  r.name = name;
  return r;
}

class TwoTerminals : public AccessTest {
 public:
  // Terminal B: its own machine, whose drive C is terminal A's.
  HeadlessMachine hm2;
  screen::Toolkit ui2{hm2.machine()};
  shell::Shell s2{ui2};
  admin::MenuItemEditorState state;

  TwoTerminals() {
    fs::remove_all(hm2.hostPathOfDrive('C'));
    fs::create_directory_symlink(hm.hostPathOfDrive('C'), hm2.hostPathOfDrive('C'));
    ui2.colours = screen::shellColours(true);
    s2.settings = s.settings;
    s2.session = s.session;
    state.builder = [] { return std::optional<screen::DosCommandChoice>(); };

    auto main = pageOf({{'A', "Accounts", "ACC"}, {'P', "Payroll", "PAY"}, {'W', "Words", "WP"}},
                       maskWith({0, 3, 5}));
    main.heading = "Main";
    writeMenu("MAIN", main);
  }

  // MENU.DAT with these records, loaded by both terminals as a log-in does.
  void putOperators(std::initializer_list<std::pair<int, OperatorRecord>> records) {
    std::string bytes(shell::operatorFileSize, '\0');
    for (const auto& [k, r] : records)
      bytes.replace(k * shell::operatorRecordSize, shell::operatorRecordSize,
                    shell::encodeOperatorRecord(r, platform::DateTime{1993, 3, 1}));
    writeHost("MENU.DAT", bytes);
    shell::loadOperatorTable(s);
    shell::loadOperatorTable(s2);
  }
  OperatorRecord recordInFile(int k) {
    shell::OperatorTable t;
    shell::parseOperatorTable(readHost("MENU.DAT").value_or(""), t);
    return t.records[k];
  }
  // Runs `action` as terminal B at this point of terminal A's script.
  void atB(std::function<void()> action) {
    hm.call([action = std::move(action)](HeadlessMachine&) { action(); });
  }
};

// --- Menus ---------------------------------------------------------------

TEST_F(TwoTerminals, AnOperatorWithdrawnAtBStaysWithdrawnWhenASavesItsItemEdit) {
  // A opens the item editor on MAIN; B deletes operator 3, which withdraws
  // him from every menu; A then edits item W's description and saves.
  hm.call([](HeadlessMachine&) {});
  atB([&] { admin::removeOperatorFromAllMenus(s2, 3); });
  hm.key(downKey).key(downKey).type("e").key(enterKey).type("Notes\r").key(escKey).key(escKey).type("s");
  hm.key(escKey);
  EXPECT_FALSE(run([&] { admin::runMenuItemEditor(s, state); }).has_value());

  const shell::MenuPage main = readMenu("MAIN");
  EXPECT_EQ(main.items[2].description, "Notes");
  for (int i = 0; i < 3; ++i) EXPECT_EQ(main.items[i].allowedMask, maskWith({0, 5})) << i;
  // A's page holds both changes too, so that its next save keeps them.
  EXPECT_EQ(s.page.items[0].allowedMask, maskWith({0, 5}));
  EXPECT_EQ(hm.bells(), 0);
}

TEST_F(TwoTerminals, AnItemDeletedAtBDoesNotComeBackWithAHeadingChangedAtA) {
  atB([&] {
    s2.page = shell::loadMenuPage(s2, s2.session.currentMenu, s2.session.previousMenu);
    s2.page.items[1] = shell::MenuItem{};
    EXPECT_EQ(shell::saveMenuPage(s2, s2.session.currentMenu, s2.page), SaveOutcome::written);
  });
  hm.type("h").type("Head\r").key(escKey);
  EXPECT_FALSE(run([&] { admin::runMenuItemEditor(s, state); }).has_value());
  const shell::MenuPage main = readMenu("MAIN");
  EXPECT_EQ(main.heading, "Head");
  EXPECT_EQ(main.items[1].description, "");
  EXPECT_EQ(main.items[1].allowedMask, "");
  EXPECT_EQ(main.items[1].commands[0], "");
  EXPECT_EQ(main.items[0].description, "Accounts");
}

TEST_F(TwoTerminals, TheSameFieldChangedAtBothIsRefusedWithAMessageAndTheFileIsShown) {
  atB([&] {
    s2.page = shell::loadMenuPage(s2, s2.session.currentMenu, s2.session.previousMenu);
    s2.page.items[0].description = "Ledger";
    s2.page.items[0].allowedMask = maskWith({0, 5});  // operator 3 taken out
    shell::saveMenuPage(s2, s2.session.currentMenu, s2.page);
  });
  Snap refused, list;
  // A renames item A too, and saves it.
  hm.type("e").key(enterKey).type("Invoices\r").key(escKey).key(escKey).type("s");
  hm.call(take(refused)).key(enterKey).call(take(list)).key(escKey);
  EXPECT_FALSE(run([&] { admin::runMenuItemEditor(s, state); }).has_value());

  ASSERT_TRUE(refused.taken);
  EXPECT_TRUE(refused.pageHas(menuChanged));
  EXPECT_GE(hm.bells(), 1);
  EXPECT_EQ(list.textAt(5, 3, 34), "A ) Ledger...................00,05");
  const shell::MenuPage main = readMenu("MAIN");
  EXPECT_EQ(main.items[0].description, "Ledger");
  EXPECT_EQ(main.items[0].allowedMask, maskWith({0, 5}));
}

TEST_F(TwoTerminals, AMenuCreatedAtBothKeepsTheItemsOfBoth) {
  // SALES has no file: both terminals start from its default page.
  s.session.currentMenu = s2.session.currentMenu = "SALES";
  s.session.previousMenu = s2.session.previousMenu = "MAIN";
  s.page = shell::loadMenuPage(s, s.session.currentMenu, s.session.previousMenu);
  s2.page = shell::loadMenuPage(s2, s2.session.currentMenu, s2.session.previousMenu);
  s2.page.items[1] = pageOf({{'O', "Orders", "ORD"}}).items[0];
  EXPECT_EQ(shell::saveMenuPage(s2, s2.session.currentMenu, s2.page), SaveOutcome::written);
  s.page.items[2] = pageOf({{'I', "Invoices", "INV"}}).items[0];
  EXPECT_EQ(shell::saveMenuPage(s, s.session.currentMenu, s.page), SaveOutcome::merged);
  const shell::MenuPage sales = readMenu("SALES");
  EXPECT_EQ(sales.items[0].description, "Previous Menu");
  EXPECT_EQ(sales.items[1].description, "Orders");
  EXPECT_EQ(sales.items[2].description, "Invoices");
}

TEST_F(TwoTerminals, AMenuFileDeletedAtBIsNotMadeAgainByA) {
  s.page = shell::loadMenuPage(s, s.session.currentMenu, s.session.previousMenu);
  ASSERT_TRUE(s2.dos().remove("C:\\MENUDIR\\MAIN.MNU"));
  s.page.items[0].description = "Changed";
  SaveOutcome outcome = SaveOutcome::written;
  hm.key(enterKey);
  run([&] { outcome = shell::saveMenuPage(s, s.session.currentMenu, s.page); });
  EXPECT_EQ(outcome, SaveOutcome::refused);
  EXPECT_FALSE(hostExists("MAIN.MNU"));
  EXPECT_EQ(s.page.items[0].description, "");  // the start menu without a file is empty
}

TEST_F(TwoTerminals, AnOperatorAddedToMenusAtAKeepsBsChangeToTheSameMenu) {
  putOperators({{0, op("BOSS", "Boss")}});
  atB([&] {
    s2.page = shell::loadMenuPage(s2, s2.session.currentMenu, s2.session.previousMenu);
    s2.page.items[2].commands[1] = "WP2";
    shell::saveMenuPage(s2, s2.session.currentMenu, s2.page);
  });
  hm.key(spaceKey).key(escKey);  // operator 9 into item A
  run([&] { admin::runAddOperatorToMenus(s, 9); });
  const shell::MenuPage main = readMenu("MAIN");
  EXPECT_EQ(main.items[0].allowedMask, maskWith({0, 3, 5, 9}));
  EXPECT_EQ(main.items[2].commands[1], "WP2");
}

// --- The operator table ----------------------------------------------------

TEST_F(TwoTerminals, AnOperatorDeletedAtBStaysDeletedWhenAFlipsHisFlag) {
  putOperators({{0, op("BOSS", "Boss")}, {5, op("ANN", "Ann")}});
  // B deletes operator 5 in its editor.
  hm2.key(downKey).key(downKey).key(downKey).key(downKey).key(downKey).type("d").type("y");
  hm2.key(escKey);
  EXPECT_FALSE(hm2.run([&] { admin::runOperatorEditor(s2); }).has_value());
  ASSERT_EQ(recordInFile(5).password, "");

  // A, which still lists him, presses P on him.
  Snap after;
  for (int i = 0; i < 5; ++i) hm.key(downKey);
  hm.type("p").call(take(after)).key(escKey);
  EXPECT_FALSE(run([&] { admin::runOperatorEditor(s); }).has_value());
  const OperatorRecord inFile = recordInFile(5);
  EXPECT_EQ(inFile.password, "");
  EXPECT_EQ(inFile.name, "");
  EXPECT_EQ(inFile.ownPassword, 'Y');  // A's own change is kept
  EXPECT_EQ(s.operators.records[5].password, "");
  EXPECT_EQ(after.textAt(10, 3, 7), "05) ...");  // A's list no longer shows his password
  EXPECT_EQ(hm.bells(), 0);
}

// The list shows MENU.DAT as it is when the editor opens, not as it was at the log-in.
TEST_F(TwoTerminals, AnOperatorAddedAtBSinceTheLogInIsListedWhenTheEditorOpens) {
  putOperators({{0, op("BOSS", "Boss")}});
  s2.operators.records[9] = op("NINA", "Nina");
  ASSERT_EQ(shell::writeOperatorRecord(s2, 9), SaveOutcome::written);
  Snap list;
  hm.call(take(list)).key(escKey);
  EXPECT_FALSE(run([&] { admin::runOperatorEditor(s); }).has_value());
  EXPECT_TRUE(list.rowHas(14, "09) NINA"));
  EXPECT_TRUE(list.rowHas(14, "Nina"));
  EXPECT_EQ(s.operators.records[9].name, "Nina");
}

TEST_F(TwoTerminals, ANameChangedAtBothIsRefusedAtTheSecondWithAMessage) {
  putOperators({{0, op("BOSS", "Boss")}, {5, op("ANN", "Ann")}});
  atB([&] {
    s2.operators.records[5].name = "Ann Smith";
    ASSERT_EQ(shell::writeOperatorRecord(s2, 5), SaveOutcome::written);
  });

  Snap refused, after;
  for (int i = 0; i < 5; ++i) hm.key(downKey);
  hm.type("e").key(enterKey).type(" Jones\r").call(take(refused)).key(enterKey);
  hm.call(take(after)).key(escKey);
  EXPECT_FALSE(run([&] { admin::runOperatorEditor(s); }).has_value());
  EXPECT_TRUE(refused.pageHas(operatorChanged));
  EXPECT_EQ(recordInFile(5).name, "Ann Smith");
  EXPECT_EQ(s.operators.records[5].name, "Ann Smith");
  EXPECT_TRUE(after.rowHas(10, "Ann Smith"));
}

TEST_F(TwoTerminals, ANumberTakenAtBIsNotAddedAgainAtAndItsMenusStayClosed) {
  putOperators({{0, op("BOSS", "Boss")}});
  atB([&] {
    s2.operators.records[7] = op("CAROL", "Carol");
    ASSERT_EQ(shell::writeOperatorRecord(s2, 7), SaveOutcome::written);
  });

  Snap refused;
  for (int i = 0; i < 7; ++i) hm.key(downKey);
  hm.type("a").type("DAVE\r").type("Dave\r").call(take(refused)).key(enterKey).key(escKey);
  EXPECT_FALSE(run([&] { admin::runOperatorEditor(s); }).has_value());
  EXPECT_TRUE(refused.pageHas(operatorChanged));
  EXPECT_FALSE(refused.pageHas("ADD OPERATOR TO MENU"));
  EXPECT_EQ(recordInFile(7).password, "CAROL");
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(readMenu("MAIN").items[i].allows(7)) << i;
}

TEST_F(TwoTerminals, ADeleteRefusedBecauseBRenamedHimLeavesHisMenusAndMessages) {
  putOperators({{0, op("BOSS", "Boss")}, {3, op("EVE", "Eve")}});
  writeHost("MESS03.001", "a message for Eve");
  atB([&] {
    s2.operators.records[3].name = "Eve Adams";
    ASSERT_EQ(shell::writeOperatorRecord(s2, 3), SaveOutcome::written);
  });

  for (int i = 0; i < 3; ++i) hm.key(downKey);
  hm.type("d").type("y").key(enterKey).key(escKey);
  EXPECT_FALSE(run([&] { admin::runOperatorEditor(s); }).has_value());
  EXPECT_EQ(recordInFile(3).password, "EVE");
  EXPECT_TRUE(readMenu("MAIN").items[0].allows(3));
  EXPECT_TRUE(hostExists("MESS03.001"));
}

// --- Groups ------------------------------------------------------------------

TEST_F(TwoTerminals, AGroupSavedAtBKeepsItsChangeWhenASavesTheGroupAgain) {
  std::string seed = maskWith({1, 2, 5});
  ASSERT_TRUE(admin::saveOperatorGroup(s, "SALES", seed));
  std::string mask(64, ' ');
  Snap after;
  hm.type("l").type("sales\r");
  atB([&] { ASSERT_TRUE(admin::saveOperatorGroup(s2, "SALES", maskWith({1, 2}))); });  // 5 out
  for (int i = 0; i < 9; ++i) hm.key(downKey);
  hm.key(spaceKey).type("s").type("SALES\r").call(take(after)).key(escKey);  // 9 in
  run([&] {
    admin::drawOperatorGrid(s, 7, mask);
    admin::selectOperators(s, 7, mask);
  });
  EXPECT_EQ(readHost("SALES.GRP"), maskWith({1, 2, 9}));
  EXPECT_EQ(mask, maskWith({1, 2, 9}));
  EXPECT_FALSE(after.pageHas(groupChanged));
}

TEST_F(TwoTerminals, AGroupSavedUnderANameNotLoadedHereIsWrittenAsItIs) {
  ASSERT_TRUE(admin::saveOperatorGroup(s2, "SALES", maskWith({1, 2, 5})));
  std::string mask = maskWith({7});
  hm.type("s").type("SALES\r").key(escKey);
  run([&] { admin::selectOperators(s, 7, mask); });
  EXPECT_EQ(readHost("SALES.GRP"), maskWith({7}));
}

TEST_F(TwoTerminals, AGroupChangeThatDisagreesIsRefusedAndTheGridShowsTheFile) {
  // A dash is "not in the group" written by other means; B lets operator 4
  // in where A takes him out in its own way.
  ASSERT_TRUE(s.dos().replaceFile("C:\\MENUDIR\\TEAM.GRP", "----" + std::string(60, ' ')));
  std::string mask;
  std::string seen;
  ASSERT_TRUE(admin::loadOperatorGroup(s, "TEAM", mask, &seen));
  ASSERT_TRUE(admin::saveOperatorGroup(s2, "TEAM", "---X" + std::string(60, ' ')));
  mask[3] = ' ';
  EXPECT_EQ(admin::saveChangedOperatorGroup(s, "TEAM", mask, seen), SaveOutcome::refused);
  EXPECT_EQ(readHost("TEAM.GRP"), "---X" + std::string(60, ' '));
  EXPECT_EQ(mask, "---X" + std::string(60, ' '));
}

// --- Forked processes --------------------------------------------------------

// Runs `work` in a child process; the child's status tells whether it held.
pid_t inChild(const std::function<bool()>& work) {
  pid_t pid = fork();
  if (pid == 0) {
    bool ok = false;
    try {
      ok = work();
    } catch (...) {
    }
    _exit(ok ? 0 : 1);  // no destructors: the parent owns the machine's folders
  }
  return pid;
}
bool childSucceeded(pid_t pid) {
  int status = 0;
  return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST_F(TwoTerminals, TwoProcessesOpeningOperatorsInOneMenuLoseNoneOfThem) {
  writeMenu("MAIN", pageOf({{'A', "Accounts", "ACC"}}, std::string(64, ' ')));
  constexpr int perProcess = 30;
  auto openOperators = [](shell::Shell& sh, int first) {
    return [&sh, first] {
      for (int k = first; k < first + perProcess; ++k) {
        sh.page = shell::loadMenuPage(sh, sh.session.currentMenu, sh.session.previousMenu);
        sh.page.items[0].allowedMask[k] = 'X';
        if (shell::saveMenuPage(sh, sh.session.currentMenu, sh.page) == SaveOutcome::failed) return false;
      }
      return true;
    };
  };
  pid_t a = inChild(openOperators(s, 0));
  pid_t b = inChild(openOperators(s2, 32));
  EXPECT_TRUE(childSucceeded(a));
  EXPECT_TRUE(childSucceeded(b));
  std::string want(64, ' ');
  for (int k = 0; k < perProcess; ++k) want[k] = want[32 + k] = 'X';
  EXPECT_EQ(readMenu("MAIN").items[0].allowedMask, want);
}

TEST_F(TwoTerminals, RecordsWrittenByTwoProcessesAreNeverReadTorn) {
  putOperators({});
  constexpr int rounds = 300;
  // Each writer fills its records with one letter throughout, then another.
  auto writer = [](shell::Shell& sh, int first, int last) {
    return [&sh, first, last] {
      shell::loadOperatorTable(sh);
      for (int round = 0; round < rounds; ++round) {
        const char letter = static_cast<char>('A' + round % 26);
        for (int k = first; k <= last; ++k) {
          sh.operators.records[k].password = std::string(20, letter);
          sh.operators.records[k].name = std::string(29, letter);
          if (shell::writeOperatorRecord(sh, k) != SaveOutcome::written) return false;
        }
      }
      return true;
    };
  };
  pid_t a = inChild(writer(s, 1, 31));
  pid_t b = inChild(writer(s2, 32, 63));
  int torn = 0, reads = 0;
  for (int round = 0; round < rounds; ++round, ++reads) {
    shell::loadOperatorTable(s);
    for (int k = 1; k < 64; ++k) {
      const OperatorRecord& r = s.operators.records[k];
      if (r.password.empty() && r.name.empty()) continue;  // not written yet
      const bool whole = r.password == std::string(20, r.password[0]) &&
                         r.name == std::string(29, r.password[0]);
      if (!whole) ++torn;
    }
  }
  EXPECT_TRUE(childSucceeded(a));
  EXPECT_TRUE(childSucceeded(b));
  EXPECT_EQ(torn, 0) << "in " << reads << " reads of the whole table";
}

}  // namespace
}  // namespace accesstest
