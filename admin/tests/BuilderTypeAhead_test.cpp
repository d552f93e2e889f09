// An Esc typed ahead while the command builder reads a directory is the
// builder's Esc (up one directory), never the end of the program: the item
// edit under the builder and the shell around it go on.
#include <filesystem>

#include "admin/MenuItemEditor.h"
#include "shell/tests/ShellFixture.h"

namespace shelltest {
namespace {

namespace fs = std::filesystem;

class BuilderTypeAhead : public ShellTest {
 public:
  admin::MenuItemEditorState state;  // the real builder: no hook

  BuilderTypeAhead() {
    hm.setIdleLimit(10LL * 60 * 1000);
    writeOperators({{0, "KEY", "Boss"}});
    writeMenu("MAIN", ShellTest::pageOf({{'A', "Accounts"}}));
    screens.menuItemEditor = [this](shell::Shell& sh) { admin::runMenuItemEditor(sh, state); };
    fs::create_directories(hm.hostPathOfDrive('C') + "/UTIL/BIN");
  }
};

TEST_F(BuilderTypeAhead, EscEscInTheBuilderKeepsTheItemEditAndTheShell) {
  Snap inBuilder, afterSave;
  // Log in, F2, a new item in slot 2 with one command line typed, then F1.
  hm.type("KEY\r").after(300).key(scan::f2, 0);
  hm.after(300).key(scan::down, 0).type("e").type("W\r").type("Word\r").type("WP");
  hm.call([](HeadlessMachine& m) { EXPECT_TRUE(m.dos().changeDirectory("C:\\UTIL\\BIN")); });
  hm.key(scan::f1, 0);
  // Two quick Escs: the second arrives while the parent directory is read.
  hm.after(300).key(scan::esc, 27).key(scan::esc, 27);
  hm.after(300).call(take(inBuilder));
  // Abort the builder, end the command lines and the grid, save, leave the editor.
  hm.key(scan::f1, 0).key(scan::esc, 27).key(scan::esc, 27).type("s").key(scan::esc, 27);
  hm.after(500).call(take(afterSave));
  auto stop = runShell();

  ASSERT_TRUE(stop.has_value());
  EXPECT_EQ(stop->why, HeadlessStop::Why::idle) << "the shell ended with status " << stop->status;
  ASSERT_TRUE(inBuilder.taken);
  // Each Esc went up one directory: from C:\UTIL\BIN to the root.
  EXPECT_TRUE(inBuilder.pageHas("Current Directory: C:\\ ")) << inBuilder.row(7);
  EXPECT_TRUE(inBuilder.pageHas("[ Make DOS Commands ]"));
  ASSERT_TRUE(afterSave.taken);
  EXPECT_TRUE(isMenu(afterSave));
  const shell::MenuPage saved = readMenu("MAIN");
  EXPECT_EQ(saved.items[1].letter, 'W');
  EXPECT_EQ(saved.items[1].description, "Word");
  EXPECT_EQ(saved.items[1].commands[0], "WP");
  EXPECT_FALSE(hostExists("MTMP.BAT"));  // nothing was handed to the command processor
}

}  // namespace
}  // namespace shelltest
