/*
 * Checks how one operator is let into or shut out of menu items, from the single mask change up to
 * the full-screen editing of menus. Two table-driven tests call the mask and submenu functions
 * directly. The others queue keys and snapshots on hm first and then start the screen inside run,
 * which works through that queue; a snapshot shows the screen at its place among the keys. Esc
 * must end the queue, since it is what makes the screen write the menu and return. Results are
 * then read back from the menu files.
 */
#include "admin/OperatorAccess.h"

#include "AccessFixture.h"
#include "screen/Draw.h"

namespace accesstest {
namespace {

// A mask has one character for each operator, at the index of his number, and X lets him in. Allow
// and flip pad a short mask with blanks: flipping 63 in "XX" adds 61 blanks, so the new X lands on
// index 63. Deny does not pad, because a missing position already counts as shut out.
TEST(AllowedMasks, OnePositionChangesAndShortMasksGrowWithBlanks) {
  struct {
    const char* name;
    std::string mask;
    void (*change)(std::string&, int);
    int k;
    std::string want;
  } cases[] = {
      {"allow sets X", maskWith({1}), admin::allowOperator, 5, maskWith({1, 5})},
      {"allow on an empty mask", "", admin::allowOperator, 3, maskWith({3})},
      {"allow past a short mask", "X", admin::allowOperator, 10, maskWith({0, 10})},
      {"deny sets a blank", maskWith({1, 5}), admin::denyOperator, 5, maskWith({1})},
      {"deny on 64 X opens a gap", std::string(64, 'X'), admin::denyOperator, 0,
       " " + std::string(63, 'X')},
      {"deny past a short mask changes nothing", "X", admin::denyOperator, 10, "X"},
      {"deny on an empty mask keeps it empty", "", admin::denyOperator, 0, ""},
      {"flip a blank", maskWith({}), admin::flipOperator, 7, maskWith({7})},
      {"flip an X", maskWith({7}), admin::flipOperator, 7, maskWith({})},
      {"flip any other character to a blank", std::string(64, '-'), admin::flipOperator, 2,
       "-- " + std::string(61, '-')},
      {"flip past a short mask", "XX", admin::flipOperator, 63, "XX" + std::string(61, ' ') + "X"},
      {"a position outside 0..63 changes nothing", maskWith({1}), admin::allowOperator, 64,
       maskWith({1})},
  };
  for (auto& c : cases) {
    std::string m = c.mask;
    c.change(m, c.k);
    EXPECT_EQ(m, c.want) << c.name;
  }
}

// A line counts when it starts with CM in either case and has text beyond its third character,
// whatever that third character is. CMDUTIL loses CMD and gives UTIL. A path in front and an
// extension behind are dropped, but a second blank stays in the name.
TEST(SubmenuItems, TheFirstCommandLineNamesTheSubmenu) {
  struct {
    const char* line;
    std::optional<std::string> want;
  } cases[] = {
      {"cm SALES", "SALES"},     {"CM C:\\MENUS", "MENUS"}, {"CMDUTIL", "UTIL"},
      {"CM SALES.MNU", "SALES"}, {"CM  X", " X"},           {"WP", std::nullopt},
      {"CM", std::nullopt},      {"", std::nullopt},        {" CM X", std::nullopt},
  };
  for (const auto& c : cases) {
    shell::MenuItem item;
    item.description = "Item";
    item.commands[0] = c.line;
    EXPECT_EQ(admin::followedSubmenu(item), c.want) << c.line;
  }
}

// MAIN and SALES lead to each other through their CM lines, and the items in use start out open to
// operator 0 alone. The slots after the first two stay empty, which the tests use to tell
// described items from free ones.
class AddOperator : public AccessTest {
 public:
  AddOperator() {
    auto main = pageOf({{'A', "Accounts", "ACC"}, {'S', "Sales menu", "CM SALES"}}, maskWith({0}));
    main.heading = "Main Heading";
    writeMenu("MAIN", main);
    auto sales = pageOf({{'A', "Previous Menu", "CM MAIN"}, {'O', "Orders", "ORD"}}, maskWith({0}));
    writeMenu("SALES", sales);
  }
};

TEST_F(AddOperator, ShowsTheStartMenuWithTheOperatorsInclusionOnTheLetters) {
  // A current menu other than MAIN shows that the screen begins at the start menu and puts the old
  // name back on leaving.
  s.session.currentMenu = "OTHER";
  auto main = readMenu("MAIN");
  main.items[0].allowedMask = maskWith({0, 3});
  writeMenu("MAIN", main);
  Snap screen;
  hm.call(take(screen)).key(escKey);
  run([&] { admin::runAddOperatorToMenus(s, 3); });
  ASSERT_TRUE(screen.taken);
  const std::string title = " ADD OPERATOR TO MENU: Main Heading ";
  // The title is 36 characters long and centred: half of that taken from 40 makes it begin in
  // column 22.
  EXPECT_EQ(screen.textAt(1, 40 - 18, 36), title);
  EXPECT_EQ(screen.attr(1, 22), attrOf(colours().screenTitle));
  const std::string line2 = "Operator Name: Eve   Current Menu: MAIN       ";
  EXPECT_EQ(screen.textAt(2, 3, static_cast<int>(line2.size())), line2);
  EXPECT_EQ(screen.textAt(4, 3, 1), "L");
  EXPECT_EQ(screen.textAt(4, 7, 11), "DESCRIPTION");
  EXPECT_EQ(screen.attr(4, 7), attrOf(colours().columnHeading));
  EXPECT_EQ(screen.textAt(22, 3, 76),
            "A-All  C-Clear  [Space Bar]-Include/Exclude  [Enter]-Change Menu  [Esc]-Done");
  // Row 5: operator 3 included, bar on the row.
  EXPECT_EQ(screen.textAt(5, 3, 12), "A ) Accounts");
  // Inclusion and the bar use the same colour in different columns: column 3 tells whether the
  // operator is included, columns 7 to 30 where the bar is.
  EXPECT_EQ(screen.attr(5, 3), attrOf(colours().highlightBar));
  EXPECT_EQ(screen.attr(5, 7), attrOf(colours().highlightBar));
  EXPECT_EQ(screen.attr(5, 30), attrOf(colours().highlightBar));
  EXPECT_EQ(screen.attr(5, 32), attrOf(colours().listRow));
  // Row 6: not included, no bar, a sub-menu item.
  EXPECT_EQ(screen.textAt(6, 3, 14), "S ) Sales menu");
  EXPECT_EQ(screen.attr(6, 3), attrOf(colours().listRow));
  EXPECT_EQ(screen.attr(6, 7), attrOf(colours().listRow));
  EXPECT_EQ(screen.textAt(6, 31, 8), "{ Menu }");
  EXPECT_EQ(screen.textAt(7, 3, 10), "  )       ");
  EXPECT_EQ(s.session.currentMenu, "OTHER");
}

TEST_F(AddOperator, AMarksOnlyItemsWithADescriptionAndEscWritesTheMenu) {
  Snap marked;
  hm.type("a").call(take(marked)).key(escKey);
  run([&] { admin::runAddOperatorToMenus(s, 5); });
  auto main = readMenu("MAIN");
  EXPECT_EQ(main.items[0].allowedMask, maskWith({0, 5}));
  EXPECT_EQ(main.items[1].allowedMask, maskWith({0, 5}));
  for (int i = 2; i < 16; ++i) EXPECT_EQ(main.items[i].allowedMask, "") << i;
  // The bar is on row 5 only, so the lit letter on row 6 can come from nothing but the new mark.
  EXPECT_EQ(marked.attr(5, 3), attrOf(colours().highlightBar));
  EXPECT_EQ(marked.attr(6, 3), attrOf(colours().highlightBar));
  EXPECT_EQ(marked.attr(7, 3), attrOf(colours().listRow));
}

// The second run starts from the file the first one wrote. A flipped or cleared mask keeps its
// full length, so an excluded operator leaves blanks and not an empty string.
TEST_F(AddOperator, SpaceFlipsTheCurrentItemAndCClearsEveryItem) {
  hm.key(downKey).key(spaceKey).key(escKey);
  run([&] { admin::runAddOperatorToMenus(s, 0); });
  auto main = readMenu("MAIN");
  EXPECT_EQ(main.items[0].allowedMask, maskWith({0}));
  EXPECT_EQ(main.items[1].allowedMask, maskWith({}));

  hm.key(downKey).key(downKey).key(spaceKey).type("c").key(escKey);  // Space on an empty slot
  run([&] { admin::runAddOperatorToMenus(s, 0); });
  main = readMenu("MAIN");
  EXPECT_EQ(main.items[0].allowedMask, maskWith({}));
  EXPECT_EQ(main.items[1].allowedMask, maskWith({}));
  // Space flips the mark whatever the description; C leaves empty slots alone.
  EXPECT_EQ(main.items[2].allowedMask, maskWith({0}));
}

TEST_F(AddOperator, EscInASubmenuWritesItAndReturnsStraightToTheCaller) {
  s.session.currentMenu = "MAIN";
  s.session.previousMenu = "EARLIER";
  s.page = readMenu("MAIN");
  Snap before, inSales;
  screen::Toolkit& t = ui;
  hm.call(take(before));
  // Enter on the second item of MAIN opens SALES, where Down and Space mark Orders. One Esc is
  // enough: MAIN does not come up again on the way out.
  hm.key(downKey).key(enterKey).call(take(inSales)).key(downKey).key(spaceKey).key(escKey);
  run([&] {
    screen::writeAt(t, "CALLER'S SCREEN", 10, 10, 15, 0);
    admin::runAddOperatorToMenus(s, 3);
  });
  EXPECT_EQ(inSales.textAt(2, 3, 42), "Operator Name: Eve   Current Menu: SALES  ");
  EXPECT_EQ(inSales.attr(5, 7), attrOf(colours().highlightBar));  // bar back on the first item
  EXPECT_EQ(readMenu("SALES").items[1].allowedMask, maskWith({0, 3}));
  EXPECT_EQ(readMenu("MAIN").items[1].allowedMask, maskWith({0}));
  // Back as before: menu names, page and screen.
  EXPECT_EQ(s.session.currentMenu, "MAIN");
  EXPECT_EQ(s.session.previousMenu, "EARLIER");
  EXPECT_EQ(s.page.items[1].description, "Sales menu");
  EXPECT_EQ(hm.textAt(10, 10, 15), "CALLER'S SCREEN");
}

TEST_F(AddOperator, EnterOnAnItemThatIsNoSubmenuStaysInTheMenu) {
  Snap after;
  // Accounts runs ACC, which names no submenu, so Enter must leave both the menu and the bar as
  // they were.
  hm.key(enterKey).call(take(after)).key(escKey);
  run([&] { admin::runAddOperatorToMenus(s, 3); });
  EXPECT_EQ(after.textAt(2, 3, 40), "Operator Name: Eve   Current Menu: MAIN ");
  EXPECT_EQ(after.attr(5, 7), attrOf(colours().highlightBar));
}

TEST_F(AddOperator, AStartMenuWithoutAFileIsEmptyAndEscWritesItEmpty) {
  std::filesystem::remove(hostFile("MAIN.MNU"));
  // With no described item there is nothing for A to mark, so the file written equals an encoded
  // blank page.
  hm.type("a").key(escKey);
  run([&] { admin::runAddOperatorToMenus(s, 3); });
  EXPECT_EQ(readHost("MAIN.MNU"), shell::encodeMenuPage(shell::MenuPage{}));
}

}  // namespace
}  // namespace accesstest
