// The merges a save makes when another terminal wrote the same file since it
// was read: each field (each mask position) takes the side that changed it;
// both changing it differently is a conflict and nothing is merged.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "ShellFixture.h"
#include "shell/MenuFile.h"
#include "shell/OperatorFile.h"

namespace shelltest {
namespace {

using shell::SaveOutcome;

// Builds a mask of blanks with an X at each position given; marks({0, 3}) is "X  X" and 60 blanks.
// Positions must be below width, because the index is not checked.
std::string marks(std::initializer_list<int> positions, size_t width = 64) {
  std::string m(width, ' ');
  for (int k : positions) m[k] = 'X';
  return m;
}

// Characters are compared to see who changed a position, and anything but X keeps the operator
// out. Where both sides withdrew with different characters, mine is kept. A position past the end
// of a mask counts as not let in: with base "XX", mine "XX X" adds the fourth position and theirs
// " X" clears the first, which gives " X X".
TEST(MergeMask, EachPositionTakesTheSideThatChangedIt) {
  struct {
    const char* name;
    std::string base, mine, theirs;
    std::optional<std::string> want;
  } cases[] = {
      {"only theirs changed", marks({1, 2}), marks({1, 2}), marks({1}), marks({1})},
      {"only mine changed", marks({1, 2}), marks({1, 2, 9}), marks({1, 2}), marks({1, 2, 9})},
      {"a withdrawal there and a grant here", marks({1, 2, 5}), marks({1, 2, 5, 9}),
       marks({1, 2}), marks({1, 2, 9})},
      {"both withdrew the same", marks({3}), marks({}), marks({}), marks({})},
      {"both withdrew, in other characters", "X---", "-X--", " X--", "-X--"},
      {"an emptied mask against a withdrawal", marks({0, 2}), "", marks({2}), ""},
      {"a short mask grows", "XX", "XX X", " X", " X X"},
      {"an operator let in where the other took him out", "-", "X", " ", std::nullopt},
      {"let in on both", marks({}), marks({7}), marks({7}), marks({7})},
  };
  // In the refused row the base is "-", mine is X and theirs a blank. Blank and dash both keep him
  // out, but the blank is still a change made there, and it disagrees with the X, so there is no
  // result.
  for (const auto& c : cases) EXPECT_EQ(shell::mergeMask(c.base, c.mine, c.theirs), c.want) << c.name;
}

TEST(MergeMenuPages, KeepsChangesToDifferentFieldsAndRefusesOneFieldChangedTwice) {
  shell::MenuPage base = ShellTest::pageOf({{'A', "Accounts"}, {'P', "Payroll"}}, marks({0, 3}));
  base.heading = "Main";

  // Both sides begin as copies of the base, so whatever is not touched below counts as unchanged
  // on that side.
  shell::MenuPage mine = base, theirs = base;
  mine.heading = "Main Menu";
  mine.items[0].commands[1] = "CD \\ACC";
  mine.items[2].description = "New here";
  theirs.items[0].allowedMask = marks({0});
  // A deleted item is an empty MenuItem. The merge needs no special case for it: mine left this
  // item alone, so each of its fields takes the empty value.
  theirs.items[1] = shell::MenuItem{};  // deleted there
  theirs.items[0].letter = 'B';
  auto merged = shell::mergeMenuPages(base, mine, theirs);
  ASSERT_TRUE(merged);
  EXPECT_EQ(merged->heading, "Main Menu");
  // Item 0 was changed on both sides, but in different fields: letter and mask come from theirs,
  // the second command from mine, and the first command is still the base's.
  EXPECT_EQ(merged->items[0].letter, 'B');
  EXPECT_EQ(merged->items[0].allowedMask, marks({0}));
  EXPECT_EQ(merged->items[0].commands[0], "PROG1");
  EXPECT_EQ(merged->items[0].commands[1], "CD \\ACC");
  EXPECT_EQ(merged->items[1].description, "");
  EXPECT_EQ(merged->items[1].commands[0], "");
  EXPECT_EQ(merged->items[2].description, "New here");

  struct {
    const char* name;
    void (*change)(shell::MenuPage& mine, shell::MenuPage& theirs);
  } conflicts[] = {
      {"the heading", [](shell::MenuPage& m, shell::MenuPage& t) { m.heading = "M"; t.heading = "T"; }},
      {"a letter", [](shell::MenuPage& m, shell::MenuPage& t) { m.items[0].letter = 'M'; t.items[0].letter = 'T'; }},
      {"a description",
       [](shell::MenuPage& m, shell::MenuPage& t) { m.items[1].description = "M"; t.items[1].description = "T"; }},
      {"a command line",
       [](shell::MenuPage& m, shell::MenuPage& t) { m.items[1].commands[9] = "M"; t.items[1].commands[9] = "T"; }},
      {"an item deleted here and edited there",
       [](shell::MenuPage& m, shell::MenuPage& t) { m.items[1] = shell::MenuItem{}; t.items[1].commands[0] = "NEW"; }},
  };
  // The base has not been altered above, so each conflict starts from fresh copies. In the last
  // one the first command is PROG2 in the base, empty in mine and NEW in theirs: two different
  // changes to one field, so the whole page is refused.
  for (const auto& c : conflicts) {
    shell::MenuPage m = base, t = base;
    c.change(m, t);
    EXPECT_FALSE(shell::mergeMenuPages(base, m, t)) << c.name;
  }
}

TEST(MergeOperatorRecords, KeepsTheFlagPasswordAndNameEachFromWhoChangedIt) {
  shell::OperatorRecord base;
  base.password = "ANN";
  base.name = "Ann";
  // Password and name are empty and the flag is the base's, so against the base a deletion is a
  // change to two fields.
  shell::OperatorRecord deleted;  // as the editor's D leaves him
  deleted.ownPassword = base.ownPassword;

  shell::OperatorRecord flipped = base;
  flipped.ownPassword = 'Y';
  // The flag was changed on one side only, and password and name on the other, so the deletion and
  // the flag both stand.
  auto merged = shell::mergeOperatorRecords(base, flipped, deleted);
  ASSERT_TRUE(merged);
  EXPECT_EQ(merged->password, "");
  EXPECT_EQ(merged->name, "");
  EXPECT_EQ(merged->ownPassword, 'Y');

  shell::OperatorRecord renamed = base, newPassword = base;
  renamed.name = "Ann Smith";
  newPassword.password = "NEWPW";
  merged = shell::mergeOperatorRecords(base, renamed, newPassword);
  ASSERT_TRUE(merged);
  EXPECT_EQ(merged->password, "NEWPW");
  EXPECT_EQ(merged->name, "Ann Smith");

  // Both sides changed the name, one to "Ann Smith" and the other to nothing, which is a conflict
  // just as two new passwords are.
  EXPECT_FALSE(shell::mergeOperatorRecords(base, renamed, deleted));
  shell::OperatorRecord otherPassword = base;
  otherPassword.password = "OTHER";
  EXPECT_FALSE(shell::mergeOperatorRecords(base, newPassword, otherPassword));
}

// Saves against a file that "another terminal" (the test) rewrote in between.
class SaveAfterAnotherTerminal : public ShellTest {
 public:
  // The menu file must be there before a test loads it, and the load goes by the current menu's
  // name.
  SaveAfterAnotherTerminal() {
    s.settings.startMenu = s.session.currentMenu = "MAIN";
    writeMenu("MAIN", pageOf({{'A', "Accounts"}, {'P', "Payroll"}}, marks({0, 3})));
  }
};

TEST_F(SaveAfterAnotherTerminal, AnUnchangedFileIsWrittenAndAChangedOneMerged) {
  // Loading also sets what a later save compares the file with; without it the file would simply
  // be overwritten.
  s.page = shell::loadMenuPage(s, s.session.currentMenu, s.session.previousMenu);
  s.page.items[0].description = "Ledger";
  EXPECT_EQ(shell::saveMenuPage(s, s.session.currentMenu, s.page), SaveOutcome::written);
  EXPECT_EQ(readMenu("MAIN").items[0].description, "Ledger");

  // The test writes the file directly and leaves the shell's page alone, as another terminal
  // would.
  auto there = readMenu("MAIN");
  there.items[1].allowedMask = marks({0});
  writeMenu("MAIN", there);
  s.page.items[0].commands[0] = "LEDGER";
  EXPECT_EQ(shell::saveMenuPage(s, s.session.currentMenu, s.page), SaveOutcome::merged);
  const auto now = readMenu("MAIN");
  EXPECT_EQ(now.items[0].commands[0], "LEDGER");
  EXPECT_EQ(now.items[1].allowedMask, marks({0}));
  // Memory holds the merge: saving again changes nothing.
  EXPECT_EQ(s.page.items[1].allowedMask, marks({0}));
  // The merge has also become the new state to compare with. The file still matches it, so this
  // save is a plain write and not a second merge.
  EXPECT_EQ(shell::saveMenuPage(s, s.session.currentMenu, s.page), SaveOutcome::written);
  EXPECT_EQ(readHost("MAIN.MNU"), shell::encodeMenuPage(now));
}

TEST_F(SaveAfterAnotherTerminal, APageNotLoadedFromTheFileIsWrittenAsItIs) {
  // The page is put in memory without a load, so there is nothing to compare with and MAIN is
  // replaced, although its contents differ.
  s.page = pageOf({{'Z', "Built here"}});
  EXPECT_EQ(shell::saveMenuPage(s, s.session.currentMenu, s.page), SaveOutcome::written);
  EXPECT_EQ(readMenu("MAIN").items[0].description, "Built here");
  // Loaded from MAIN, saved as SALES: nothing to compare with there either.
  s.page = shell::loadMenuPage(s, s.session.currentMenu, s.session.previousMenu);
  // What was loaded belongs to MAIN. Under another name it must not be used, or a SALES file would
  // be merged against the wrong base.
  s.session.currentMenu = "SALES";
  EXPECT_EQ(shell::saveMenuPage(s, s.session.currentMenu, s.page), SaveOutcome::written);
  EXPECT_EQ(readMenu("SALES").items[0].description, "Built here");
}

TEST_F(SaveAfterAnotherTerminal, AWriteThatFailsSaysSoAndKeepsWhatWasLoaded) {
  s.page = shell::loadMenuPage(s, s.session.currentMenu, s.session.previousMenu);
  const std::string before = readHost("MAIN.MNU").value();
  std::filesystem::remove(hostFile("MAIN.MNU"));
  // A folder cannot be opened for writing as a file, so the save is bound to fail.
  std::filesystem::create_directory(hostFile("MAIN.MNU"));  // the name taken by a folder
  s.page.items[0].description = "Changed";
  SaveOutcome outcome = SaveOutcome::written;
  // Enter is queued before the run in case the failed save waits for a key.
  hm.key(KeyPress{scan::enter, 13});
  hm.run([&] { outcome = shell::saveMenuPage(s, s.session.currentMenu, s.page); });
  // The outcome started as written, so the call must have replaced it; which other value it gives
  // is left open.
  EXPECT_NE(outcome, SaveOutcome::written);
  EXPECT_NE(outcome, SaveOutcome::merged);
  EXPECT_TRUE(std::filesystem::is_directory(hostFile("MAIN.MNU")));
}

TEST_F(SaveAfterAnotherTerminal, ARecordWrittenThereIsMergedHereOrRefused) {
  writeOperators({{0, "KEY", "Boss"}, {5, "ANN", "Ann"}});
  shell::loadOperatorTable(s);

  // There: Ann's password changed. Here: her flag.
  shell::Shell there{ui};
  // The second shell shares the toolkit but has its own operator table. Both load the same file
  // before either changes it, so they start from the same base.
  there.settings = s.settings;
  shell::loadOperatorTable(there);
  there.operators.records[5].password = "NEWPW";
  ASSERT_EQ(shell::writeOperatorRecord(there, 5), SaveOutcome::written);
  s.operators.records[5].ownPassword = 'Y';
  // The file has the new password and this shell the new flag. Different fields changed, so both
  // are kept, in the file and in this shell's table.
  EXPECT_EQ(shell::writeOperatorRecord(s, 5), SaveOutcome::merged);
  EXPECT_EQ(s.operators.records[5].password, "NEWPW");
  // Loading again brings the other shell level with the merged file, so its next write is a plain
  // one.
  shell::loadOperatorTable(there);
  EXPECT_EQ(there.operators.records[5].password, "NEWPW");
  EXPECT_EQ(there.operators.records[5].ownPassword, 'Y');

  // Both change her name: the second is refused and takes the file's.
  there.operators.records[5].name = "Ann There";
  ASSERT_EQ(shell::writeOperatorRecord(there, 5), SaveOutcome::written);
  s.operators.records[5].name = "Ann Here";
  // The bytes are kept from before the attempt, as a refused write must leave the file exactly as
  // it was.
  const std::string file = readHost("MENU.DAT").value();
  EXPECT_EQ(shell::writeOperatorRecord(s, 5), SaveOutcome::refused);
  EXPECT_EQ(readHost("MENU.DAT").value(), file);
  // After a refusal the record in memory is the file's, so the user's own name is lost and has to
  // be entered again.
  EXPECT_EQ(s.operators.records[5].name, "Ann There");
  // Now in step with the file, the next write goes through.
  s.operators.records[5].name = "Ann Here";
  // The same name that was refused now passes: the base is "Ann There", the file still says so,
  // and only this side has changed it.
  EXPECT_EQ(shell::writeOperatorRecord(s, 5), SaveOutcome::written);
}

TEST_F(SaveAfterAnotherTerminal, ATableNotLoadedFromTheFileWritesItsRecordAsBefore) {
  writeOperators({{5, "ANN", "Ann"}});
  // The table was never loaded, so there is no base for this record. The password set in memory
  // goes to the file as it is, with the outcome written and not merged or refused.
  s.operators.records[5].password = "HAND";
  EXPECT_EQ(shell::writeOperatorRecord(s, 5), SaveOutcome::written);
  shell::loadOperatorTable(s);
  EXPECT_EQ(s.operators.records[5].password, "HAND");
}

}  // namespace
}  // namespace shelltest
