// Faults in the menu item editor that its scenario tests let through: the
// menu's own "!" key as an item letter, and item numbers outside 1..16.
#include "AccessFixture.h"
#include "admin/MenuItemEditor.h"

namespace accesstest {
namespace {

class ItemEditorStrength : public AccessTest {
 public:
  admin::MenuItemEditorState state;
  ItemEditorStrength() {
    writeMenu("MAIN", pageOf({{'A', "Accounts", "ACC"}}));
    s.page = shell::loadMenuPage(s, s.session.currentMenu, s.session.previousMenu);
    state.builder = [] { return std::optional<screen::DosCommandChoice>(); };
  }
};

// "!" (like "?") is a key of the menu itself and is refused as a letter.
TEST_F(ItemEditorStrength, AnExclamationMarkAsLetterBeepsAndIsNotStored) {
  hm.type("!\r").type("b\r").key(enterKey).key(escKey).key(escKey).type("Y");
  EXPECT_FALSE(run([&] { admin::editMenuItem(s, state, 1); }).has_value());
  EXPECT_EQ(hm.bells(), 1);
  EXPECT_EQ(readMenu("MAIN").items[0].letter, 'B');
}

// Only items 1 to 16 exist: any other number edits nothing and reads no key.
TEST_F(ItemEditorStrength, ANumberOutsideTheSixteenItemsDoesNothing) {
  const std::string before = hm.dump();
  for (int n : {0, 17, -1, 100}) {
    hm.type("x");
    EXPECT_FALSE(run([&] { admin::editMenuItem(s, state, n); }).has_value()) << n;
    EXPECT_FALSE(hm.scriptDone()) << n;
    EXPECT_EQ(hm.dump(), before) << n;
    hm.machine().console.readKey();
  }
}

}  // namespace
}  // namespace accesstest
