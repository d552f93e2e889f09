// Space in the add-operator-to-menus screen flips the operator's mark in the
// slot's mask whatever the description holds: a mark left in an empty slot
// (a menu written by other means, an item whose description was emptied) can
// be taken out, so it does not come back with the slot's next description.
#include "AccessFixture.h"
#include "admin/OperatorAccess.h"

namespace accesstest {
namespace {

class AddOperatorEmptySlots : public AccessTest {
 public:
  AddOperatorEmptySlots() {
    auto main = pageOf({{'A', "Accounts", "ACC"}}, maskWith({0}));
    // Slot 2 has no description but still lets operators 3 and 5 in.
    main.items[1].allowedMask = maskWith({3, 5});
    main.items[1].commands[0] = "OLDPROG";
    writeMenu("MAIN", main);
  }
};

TEST_F(AddOperatorEmptySlots, SpaceTakesAStaleMarkOutOfAnEmptySlot) {
  Snap after;
  hm.key(downKey).key(spaceKey).call(take(after)).key(escKey);
  run([&] { admin::runAddOperatorToMenus(s, 3); });
  const shell::MenuPage main = readMenu("MAIN");
  EXPECT_EQ(main.items[1].allowedMask, maskWith({5}));
  EXPECT_EQ(main.items[0].allowedMask, maskWith({0}));
  // The slot still shows as empty: its letter cell is not marked.
  EXPECT_EQ(after.attr(6, 3), attrOf(colours().listRow));

  // Given a description again, the slot does not let operator 3 in.
  shell::MenuPage again = main;
  again.items[1].description = "Reports";
  EXPECT_FALSE(again.items[1].allows(3));
  EXPECT_TRUE(again.items[1].allows(5));
}

TEST_F(AddOperatorEmptySlots, SpaceTwiceOnAnEmptySlotLeavesItsMaskAsItWas) {
  hm.key(downKey).key(spaceKey).key(spaceKey).key(escKey);
  run([&] { admin::runAddOperatorToMenus(s, 5); });
  EXPECT_EQ(readMenu("MAIN").items[1].allowedMask, maskWith({3, 5}));
}

}  // namespace
}  // namespace accesstest
