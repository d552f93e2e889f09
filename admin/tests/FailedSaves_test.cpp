// A change of the key operator's editors that the disk does not take is
// told in a message box, and the screen then shows what the file holds:
// F1's record writes, F2's saves (S, Esc and the way into a sub-menu), the
// access grid, the add-operator screen and the group file.
#include <cerrno>

#include "AccessFixture.h"
#include "admin/MenuItemEditor.h"
#include "admin/OperatorAccess.h"
#include "admin/OperatorEditor.h"
#include "admin/OperatorGrid.h"
#include "platform/FileSystem.h"
#include "platform/tests/FaultyFileSystem.h"
#include "shell/OperatorFile.h"

namespace accesstest {
namespace {

using platformtest::Call;

// The tests look for these texts with pageHas, so each must match the message box character for
// character, dots included.
constexpr const char* operatorNotSaved = "Operator not saved..Disk error...Press Enter";
constexpr const char* menuNotSaved = "Menu not saved..Disk error...Press Enter";
constexpr const char* groupNotSaved = "Group not saved..Disk error...Press Enter";

// Sets up two operators and two menus on a working disk. A test calls diskRefuses only when its
// change is about to be made, and clears files.hook afterwards so that the next pass starts with
// writes working again.
class FailedSaves : public AccessTest {
 public:
  platformtest::FaultyFileSystem files;
  admin::MenuItemEditorState state;

  FailedSaves() {
    hm.setFileSystem(files);
    // The hook stands in for the real command builder and always comes back with no choice.
    state.builder = [] { return std::optional<screen::DosCommandChoice>(); };
    // Operators 0 and 3 are in the mask, so a delete of operator 3 has a menu to withdraw him from
    // and the add-operator screen starts with him in Accounts.
    auto main = pageOf({{'A', "Accounts", "ACC"}, {'S', "Sales menu", "CM SALES"}}, maskWith({0, 3}));
    main.heading = "Main";
    writeMenu("MAIN", main);
    writeMenu("SALES", pageOf({{'A', "Previous Menu", "CM MAIN"}, {'O', "Orders", "ORD"}}, maskWith({0})));
    // The table has the full file size and is zero-filled. Each record is written over its own
    // slot, so Eve's starts at 3 * operatorRecordSize and slots 1 and 2 stay zero.
    std::string table(shell::operatorFileSize, '\0');
    for (auto [k, password, name] : {std::tuple{0, "BOSS", "Boss"}, std::tuple{3, "EVE", "Eve"}}) {
      shell::OperatorRecord r;
      r.password = password;
      r.name = name;
      table.replace(k * shell::operatorRecordSize, shell::operatorRecordSize,
                    shell::encodeOperatorRecord(r, platform::DateTime{1993, 3, 1}));
    }
    writeHost("MENU.DAT", table);
    shell::loadOperatorTable(s);
  }
  // The machine is inherited and outlives the files member, so it must be pointed back at the
  // kernel's file system before files is destroyed.
  ~FailedSaves() override { hm.setFileSystem(platform::host::kernel()); }

  // From here on the disk takes no write: every write, rename and link fails.
  void diskRefuses(int error = EIO) { files.hook = platformtest::failing({Call::write, Call::rename, Call::link}, error); }
};

// Reads still work while writes, renames and links fail, so the editor can fetch the old record
// again. Each case checks the message, the files, the redrawn row and the table in memory.
TEST_F(FailedSaves, AnOperatorEditorChangeThatIsNotWrittenIsToldAndTheListShowsTheFile) {
  struct Case {
    const char* name;
    std::function<void(HeadlessMachine&)> keys;  // on operator 3's row
  };
  const Case cases[] = {
      {"E: a new name", [](HeadlessMachine& m) { m.type("e").key(enterKey).type("Evelyn\r"); }},
      {"A on him: a new password", [](HeadlessMachine& m) { m.type("a").type("NEWPW\r").key(enterKey); }},
      {"D: deleted", [](HeadlessMachine& m) { m.type("d").type("y"); }},
      {"P: his own-password flag", [](HeadlessMachine& m) { m.type("p"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A missing file gives an empty string here but no value in the later comparison, so a missing
    // file fails the test instead of passing as unchanged.
    const std::string before = readHost("MENU.DAT").value_or("");
    const std::string mainBefore = readHost("MAIN.MNU").value_or("");
    shell::loadOperatorTable(s);
    diskRefuses();
    Snap told, list;
    // Three downs lead from operator 0's row to operator 3's.
    for (int i = 0; i < 3; ++i) hm.key(downKey);
    c.keys(hm);
    // The first snapshot is taken while the message is still up. Enter closes it, the second
    // snapshot shows the list behind it, and Esc ends the editor.
    hm.call(take(told)).key(enterKey).call(take(list)).key(escKey);
    // run gives a value when the machine had to stop the program, so no value means the editor
    // returned by itself.
    EXPECT_FALSE(run([&] { admin::runOperatorEditor(s); }).has_value());
    files.hook = nullptr;
    ASSERT_TRUE(told.taken);
    EXPECT_TRUE(told.pageHas(operatorNotSaved));
    EXPECT_FALSE(told.pageHas("ADD OPERATOR TO MENU"));
    EXPECT_EQ(readHost("MENU.DAT"), before);
    EXPECT_EQ(readHost("MAIN.MNU"), mainBefore) << "nobody is withdrawn from a menu for a delete not written";
    EXPECT_TRUE(list.rowHas(8, "03) EVE")) << list.row(8);
    EXPECT_TRUE(list.rowHas(8, "No ")) << list.row(8);
    EXPECT_TRUE(list.rowHas(8, "Eve")) << list.row(8);
    // "Evelyn" contains "Eve", so the check above would also pass with the refused name on the
    // row; this one tells them apart.
    EXPECT_FALSE(list.rowHas(8, "Evelyn"));
    EXPECT_EQ(s.operators.records[3].password, "EVE");
    EXPECT_EQ(s.operators.records[3].name, "Eve");
    EXPECT_EQ(s.operators.records[3].ownPassword, 'N');
  }
}

TEST_F(FailedSaves, AMenuEditorSaveThatIsNotWrittenIsToldAndTheListShowsTheFile) {
  struct Case {
    const char* name;
    std::function<void(HeadlessMachine&)> keys;  // after the heading was changed to "Changed"
    bool stillInMain;                            // the list afterwards is MAIN's
  };
  const Case cases[] = {
      {"S after an item edit",
       [](HeadlessMachine& m) {
         // Enter keeps the letter and "Ledger" replaces the description. The two Escs end the
         // command lines and the access grid, and "s" saves. The list must then show "Accounts"
         // again.
         m.type("e").key(enterKey).type("Ledger\r").key(escKey).key(escKey).type("s");
       },
       true},
      {"Enter on a sub-menu item", [](HeadlessMachine& m) { m.key(downKey).key(enterKey); }, true},
      {"the access grid, then Esc", [](HeadlessMachine& m) { m.type("o").key(spaceKey).key(escKey).key(escKey); },
       false},
      {"Esc", [](HeadlessMachine& m) { m.key(escKey); }, false},
  };
  const std::string mainBefore = readHost("MAIN.MNU").value_or("");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case begins in MAIN, whatever menu the case before left as the current one.
    s.session.currentMenu = "MAIN";
    Snap told, list;
    hm.call([&](HeadlessMachine&) { diskRefuses(ENOSPC); });
    // The new heading gives every case an unsaved change, so that even a plain Esc has something
    // to write.
    hm.type("h").type("Changed\r");
    c.keys(hm);
    hm.call(take(told)).key(enterKey).call(take(list));
    if (c.stillInMain) hm.key(escKey).key(enterKey);  // leaves; that save is refused too
    EXPECT_FALSE(run([&] { admin::runMenuItemEditor(s, state); }).has_value());
    files.hook = nullptr;
    ASSERT_TRUE(told.taken);
    EXPECT_TRUE(told.pageHas(menuNotSaved));
    EXPECT_EQ(readHost("MAIN.MNU"), mainBefore);
    // A refused save must not leave its temporary file behind either.
    EXPECT_TRUE(dataFiles(".zvtmp-").empty());
    if (c.stillInMain) {
      EXPECT_TRUE(list.pageHas(" EDIT: Main ")) << "the heading as the file has it";
      EXPECT_TRUE(list.pageHas("A ) Accounts"));
      EXPECT_TRUE(list.pageHas("Current Menu: MAIN"));
    }
  }
}

TEST_F(FailedSaves, AnAddOperatorSaveThatIsNotWrittenIsToldAndTheMenuStaysAsTheFileHasIt) {
  const std::string mainBefore = readHost("MAIN.MNU").value_or("");
  for (bool intoSubmenu : {true, false}) {
    SCOPED_TRACE(intoSubmenu ? "Enter on a sub-menu" : "Esc");
    Snap told, after;
    hm.call([&](HeadlessMachine&) { diskRefuses(); });
    hm.key(spaceKey);  // operator 3 out of Accounts
    // Both ways out save the menu first: Enter on the second item leads into SALES, Esc leaves the
    // screen. After a refused save the first must stay in MAIN.
    if (intoSubmenu) hm.key(downKey).key(enterKey);
    else hm.key(escKey);
    hm.call(take(told)).key(enterKey).call(take(after));
    if (intoSubmenu) hm.key(escKey).key(enterKey);
    EXPECT_FALSE(run([&] { admin::runAddOperatorToMenus(s, 3); }).has_value());
    files.hook = nullptr;
    ASSERT_TRUE(told.taken);
    EXPECT_TRUE(told.pageHas(menuNotSaved));
    EXPECT_EQ(readHost("MAIN.MNU"), mainBefore);
    if (intoSubmenu) {
      EXPECT_TRUE(after.pageHas("Current Menu: MAIN"));
      EXPECT_EQ(after.attr(5, 3), attrOf(colours().highlightBar)) << "operator 3 still in Accounts, as in the file";
    }
  }
}

TEST_F(FailedSaves, AGroupSaveThatIsNotWrittenIsTold) {
  writeHost("TEAM.GRP", maskWith({1}));
  for (bool loadedFirst : {false, true}) {
    SCOPED_TRACE(loadedFirst ? "saved back under the name it was loaded from" : "a new group");
    std::string mask = maskWith({0, 3});
    Snap told;
    // Space changes the loaded selection, so it no longer equals the mask in TEAM.GRP and a save
    // that got through would show in the file.
    if (loadedFirst) hm.type("l").type("team\r").key(spaceKey);
    hm.call([&](HeadlessMachine&) { diskRefuses(); });
    hm.type("s").type(loadedFirst ? "team\r" : "sales\r").call(take(told)).key(enterKey).key(escKey);
    EXPECT_FALSE(run([&] { admin::selectOperators(s, 7, mask); }).has_value());
    files.hook = nullptr;
    ASSERT_TRUE(told.taken);
    EXPECT_TRUE(told.pageHas(groupNotSaved));
    // The loaded group keeps its old mask, and the refused new group leaves no SALES.GRP, not even
    // an empty one.
    EXPECT_EQ(readHost("TEAM.GRP"), maskWith({1}));
    EXPECT_FALSE(hostExists("SALES.GRP"));
  }
}

}  // namespace
}  // namespace accesstest
