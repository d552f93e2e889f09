/*
 * Drives the menu item editor through a scripted keyboard and compares both the screen and the
 * menu file with what is expected. Each test first queues keys and callbacks on hm, then starts
 * the editor, which works through that script in order; a Snap holds the screen at the moment its
 * callback is reached. Edits gather in the page in memory and reach MAIN.MNU only at certain
 * steps, such as a save answer, entering a submenu or leaving the list. Tests therefore often read
 * the file in a callback before the last Esc, to tell an early write from the one on leaving.
 */
#include "admin/MenuItemEditor.h"

#include "AccessFixture.h"

namespace accesstest {
namespace {

using admin::operatorsText;

// At most 16 numbers are listed, and ">" stands for the rest. That makes the longest text 16 * 2
// digits + 15 commas + 1 arrow = 48 characters. "ALL" needs all 64 positions; 63 of them still
// give a cut list.
TEST(OperatorsText, ListsUpToSixteenNumbersThenAnArrow) {
  std::string twenty(64, ' '), sixteen(64, ' '), seventeen(64, ' ');
  for (int k = 0; k < 20; ++k) twenty[k * 3] = 'X';
  for (int k = 0; k < 16; ++k) sixteen[k] = 'X';
  // Marks 40 to 56, so the list stops at 55 and the arrow stands for 56 alone.
  for (int k = 0; k < 17; ++k) seventeen[k + 40] = 'X';
  struct {
    const char* name;
    std::string mask;
    std::string want;
  } cases[] = {
      {"an empty mask", "", ""},
      {"64 blanks", std::string(64, ' '), ""},
      {"0, 3 and 17", maskWith({0, 3, 17}), "00,03,17"},
      {"everyone", std::string(64, 'X'), "ALL"},
      {"63 of 64", std::string(63, 'X') + " ", "00,01,02,03,04,05,06,07,08,09,10,11,12,13,14,15>"},
      {"exactly 16", sixteen, "00,01,02,03,04,05,06,07,08,09,10,11,12,13,14,15"},
      {"17 from 40", seventeen, "40,41,42,43,44,45,46,47,48,49,50,51,52,53,54,55>"},
      {"20 spread out", twenty, "00,03,06,09,12,15,18,21,24,27,30,33,36,39,42,45>"},
      {"a short mask", "X X", "00,02"},
      {"only 63", maskWith({63}), "63"},
      {"other characters do not count", "x-Y" + std::string(61, 'N'), ""},
  };
  for (const auto& c : cases) EXPECT_EQ(operatorsText(c.mask), c.want) << c.name;
}

TEST(AvailableLetters, AreTheLettersNoItemHas) {
  shell::MenuPage page;
  page.items[0].letter = 'A';
  page.items[5].letter = 'Z';
  page.items[6].letter = 'M';
  // A digit as an item letter takes nothing from the list: 26 letters less A, M and Z leave 23.
  page.items[7].letter = '1';
  EXPECT_EQ(admin::availableLetters(page), "BCDEFGHIJKLNOPQRSTUVWXY");
}

// Starts each test with a MAIN menu of three items and thirteen empty slots. The items differ on
// purpose: a program with a short operator list, a submenu call in lower case, and an item whose
// description and operator list are both too long for the list.
class ItemEditor : public AccessTest {
 public:
  // Lives as long as the fixture, so what one run copies to the clipboard is still there for a
  // second run in the same test.
  admin::MenuItemEditorState state;
  // The page as first written to disk; tests copy it and change the copy to build the page they
  // expect.
  shell::MenuPage original;

  ItemEditor() {
    std::string twenty(64, ' ');
    for (int k = 0; k < 20; ++k) twenty[k] = 'X';
    original = pageOf({{'A', "Accounts", "ACC"},
                       {'S', "Sales menu", "cm SALES"},
                       {'W', "Word Processor with a long name", "WP"}});
    original.heading = "Main Heading";
    original.items[0].allowedMask = maskWith({0, 3, 17});
    original.items[0].commands[1] = "CD \\ACC";
    original.items[2].allowedMask = twenty;
    writeMenu("MAIN", original);
    // Stands for a command builder that is left without a choice; the F1 test puts its own in
    // place.
    state.builder = [] { return std::optional<screen::DosCommandChoice>(); };
  }

  std::optional<HeadlessStop> runEditor() {
    return run([&] { admin::runMenuItemEditor(s, state); });
  }
  // A missing file reads as an empty string, so the comparison fails with a message instead of
  // reading an empty optional.
  std::string mainBytes() const { return readHost("MAIN.MNU").value_or(""); }
  // Through one item edit without changing a field: letter, description,
  // command lines and grid each left at once, then the answer.
  void passThroughItem(std::string_view answer) {
    hm.key(enterKey).key(enterKey).key(escKey).key(escKey).type(answer);
  }
};

TEST_F(ItemEditor, TheListShowsEachItemsLetterDescriptionAndOperators) {
  Snap list;
  // The snapshot has to come before Esc, while the list is still on the screen.
  hm.call(take(list)).key(escKey);
  auto stop = runEditor();
  EXPECT_FALSE(stop.has_value());
  ASSERT_TRUE(list.taken);
  // A title starts at column 40 less half its length, rounded down: these 20 characters start at
  // 30, and the 15 of " EDIT: Changed " start at 33.
  EXPECT_EQ(list.textAt(1, 30, 20), " EDIT: Main Heading ");
  EXPECT_EQ(list.attr(1, 30), attrOf(colours().screenTitle));
  EXPECT_EQ(list.ch(1, 1), 218);
  EXPECT_EQ(list.ch(24, 80), 217);
  EXPECT_EQ(list.textAt(2, 3, 25), "Current Menu: MAIN       ");
  EXPECT_EQ(list.attr(2, 3), attrOf(colours().plainText));
  EXPECT_EQ(list.textAt(4, 3, 1), "L");
  EXPECT_EQ(list.textAt(4, 7, 11), "DESCRIPTION");
  EXPECT_EQ(list.textAt(4, 32, 17), "OPERATORS ALLOWED");
  EXPECT_EQ(list.attr(4, 32), attrOf(colours().columnHeading));
  // Item n is in row 4 + n. The letter part takes columns 3 to 6, the description 25 columns from
  // 7, filled up with dots, and the operators start at 32.
  EXPECT_EQ(list.textAt(5, 3, 37), "A ) Accounts.................00,03,17");
  EXPECT_EQ(list.attr(5, 3), attrOf(colours().highlightBar));
  EXPECT_EQ(list.attr(5, 32), attrOf(colours().highlightBar));
  EXPECT_EQ(list.attr(5, 79), attrOf(colours().listRow));
  EXPECT_EQ(list.textAt(6, 3, 32), "S ) Sales menu...............ALL");
  EXPECT_EQ(list.attr(6, 3), attrOf(colours().listRow));
  // The description is cut to its 25 columns, so "long name" ends after "lon" and the operators
  // still start at column 32.
  EXPECT_EQ(list.textAt(7, 3, 29), "W ) Word Processor with a lon");
  EXPECT_EQ(list.textAt(7, 32, 48), "00,01,02,03,04,05,06,07,08,09,10,11,12,13,14,15>");
  EXPECT_EQ(list.textAt(8, 3, 29), "  ) .........................");
  EXPECT_EQ(list.textAt(20, 3, 29), "  ) .........................");
  EXPECT_EQ(list.textAt(22, 3, 58), "D-Delete   E-Edit/Add   H-Heading   O-Operator  [Esc]-Done");
  EXPECT_EQ(list.attr(22, 3), attrOf(colours().messageBox));
  EXPECT_EQ(list.textAt(25, 7, 66),
            "Use cursor keys to move bar over item and press (D/E/H/O or [Esc])");
  // Leaving writes the menu; unchanged, it is the same file byte for byte.
  EXPECT_EQ(mainBytes(), shell::encodeMenuPage(original));
}

TEST_F(ItemEditor, TheBarMovesOverTheSixteenItemsAndEndGoesToTheLast) {
  Snap atEnd, atHome, down;
  hm.key(endKey).call(take(atEnd)).key(homeKey).call(take(atHome));
  // Typed from item 1, the digit 2 puts the bar on item 2, in row 6.
  hm.key(KeyPress{3, '2'}).call(take(down)).key(escKey);
  runEditor();
  EXPECT_EQ(atEnd.attr(20, 3), attrOf(colours().highlightBar));
  EXPECT_EQ(atEnd.attr(5, 3), attrOf(colours().listRow));
  EXPECT_EQ(atHome.attr(5, 3), attrOf(colours().highlightBar));
  EXPECT_EQ(atHome.attr(20, 3), attrOf(colours().listRow));
  EXPECT_EQ(down.attr(6, 3), attrOf(colours().highlightBar));
}

TEST_F(ItemEditor, ANewItemIsWrittenWithItsLetterDescriptionCommandsAndOperators) {
  Snap letters, commands, grid;
  // Three steps down from item 1 reach item 4, the first empty slot.
  hm.key(downKey).key(downKey).key(downKey).type("e").call(take(letters));
  hm.type("b\r").type("Word\r").call(take(commands)).type("WP\rDOC").key(escKey);
  // The grid starts on operator 0 with nothing marked. Space marks 0, three steps down lead to 3,
  // and the second space marks that, which gives the mask {0, 3}.
  hm.call(take(grid))
      .key(spaceKey)
      .key(downKey)
      .key(downKey)
      .key(downKey)
      .key(spaceKey)
      .key(escKey);
  hm.type("s");
  std::string bytesAfterSave;
  // Leaving the list writes the menu too, so the file is read before Esc to show that the "s"
  // answer wrote it.
  hm.call([&](HeadlessMachine&) { bytesAfterSave = mainBytes(); }).key(escKey);
  runEditor();

  // The letter step: the item edit screen with the letters no item has.
  EXPECT_EQ(letters.ch(25, 80), 217);  // the frame reaches row 25
  EXPECT_EQ(letters.textAt(1, 36, 8), " EDIT:  ");
  EXPECT_EQ(letters.textAt(2, 3, 18), "Current Menu: MAIN");
  EXPECT_EQ(letters.textAt(11, 31, 19), " AVAILABLE LETTERS ");
  // A, S and W are missing because the three existing items hold them.
  EXPECT_EQ(letters.textAt(12, 29, 23), "BCDEFGHIJKLMNOPQRTUVXYZ");
  EXPECT_EQ(letters.attr(12, 29), attrOf(colours().messageBox));
  EXPECT_EQ(letters.textAt(4, 6, 12), " MENU LETTER");
  EXPECT_EQ(letters.attr(4, 6), attrOf(colours().editText));
  EXPECT_EQ(letters.ch(3, 18), 218);
  // The command lines: the new description in the title, the examples below.
  EXPECT_EQ(commands.textAt(1, 34, 12), " EDIT: Word ");
  EXPECT_EQ(commands.textAt(8, 33, 14), " DOS COMMANDS ");
  EXPECT_EQ(commands.textAt(21, 14, 52), "EXAMPLE :    CM FILENAME  =  Change Menu to FILENAME");
  EXPECT_EQ(commands.textAt(24, 14, 52), "        :    []           =  Input Parameters       ");
  EXPECT_EQ(commands.textAt(12, 25, 50), std::string(50, ' '));  // the letters box is gone
  // The grid below, the examples blanked.
  EXPECT_EQ(grid.textAt(7, 35, 11), " OPERATORS ");
  EXPECT_EQ(grid.textAt(22, 4, 70), std::string(70, ' '));

  shell::MenuPage want = original;
  auto& item = want.items[3];
  item.letter = 'B';
  item.description = "Word";
  item.allowedMask = maskWith({0, 3});
  item.commands[0] = "WP";
  item.commands[1] = "DOC";
  EXPECT_EQ(bytesAfterSave, shell::encodeMenuPage(want));  // written by "S" at once
  EXPECT_EQ(mainBytes(), shell::encodeMenuPage(want));
}

TEST_F(ItemEditor, AQuestionMarkAsLetterBeepsAndAnotherItemsLetterIsAccepted) {
  // After the beep the letter is asked for again. The S of item 2 is then accepted for item 1, so
  // letters need not be unique. The last Enter answers the closing question and keeps the edit.
  hm.type("e").type("?\r").type("s\r").key(enterKey).key(escKey).key(escKey).key(enterKey);
  hm.key(escKey);
  runEditor();
  EXPECT_EQ(hm.bells(), 1);
  auto page = readMenu("MAIN");
  EXPECT_EQ(page.items[0].letter, 'S');
  EXPECT_EQ(page.items[1].letter, 'S');
  EXPECT_EQ(page.items[0].description, "Accounts");
}

TEST_F(ItemEditor, ReEditKeepsTheEditsSoFarAndStartsOverOnTheStoredLetter) {
  Snap second;
  // The "r" answer goes back to the letter step with the page as edited so far, so Q is already
  // the item's letter and no longer counts as available.
  hm.type("e").type("q\r").key(enterKey).key(escKey).key(escKey).type("r");
  hm.call(take(second));
  passThroughItem("s");
  hm.key(escKey);
  runEditor();
  EXPECT_EQ(second.textAt(4, 19, 1), "Q");
  EXPECT_EQ(second.textAt(12, 29, 23).find('Q'), std::string::npos);
  EXPECT_EQ(readMenu("MAIN").items[0].letter, 'Q');
}

TEST_F(ItemEditor, EmptyingTheDescriptionEndsTheEditAndTheLetterWaitsForTheNextWrite) {
  Snap back;
  std::string bytesBeforeEsc;
  // Ctrl-D empties the field, and Enter on an empty description returns straight to the list, with
  // no command lines, grid or closing question.
  hm.type("e").type("z\r").key(ctrlD).key(enterKey).call(take(back));
  hm.call([&](HeadlessMachine&) { bytesBeforeEsc = mainBytes(); }).key(escKey);
  runEditor();
  EXPECT_EQ(back.textAt(5, 3, 4), "Z ) ");  // back on the list without the command lines
  EXPECT_EQ(bytesBeforeEsc, shell::encodeMenuPage(original));
  shell::MenuPage want = original;
  // The cut-short edit is not undone: the new letter and the empty description stay in the page,
  // and Esc on the list writes them.
  want.items[0].letter = 'Z';
  want.items[0].description = "";
  EXPECT_EQ(mainBytes(), shell::encodeMenuPage(want));
}

TEST_F(ItemEditor, NoSaveReloadsTheMenuAndUndoesAnEarlierHeadingChange) {
  Snap changed, reloaded;
  hm.type("h").key(ctrlD).type("Changed   \r").call(take(changed));
  // The heading change is still only in memory here. Answering "n" to the item edit reads the
  // whole menu from disk again, so the heading is lost along with the letter X.
  hm.type("e").type("x\r");
  hm.key(enterKey).key(escKey).key(escKey).type("n").call(take(reloaded)).key(escKey);
  runEditor();
  EXPECT_EQ(changed.textAt(1, 33, 15), " EDIT: Changed ");
  EXPECT_EQ(changed.textAt(25, 7, 10), "Use cursor");
  EXPECT_EQ(reloaded.textAt(1, 30, 20), " EDIT: Main Heading ");
  EXPECT_EQ(reloaded.textAt(5, 3, 4), "A ) ");
  EXPECT_EQ(s.page.heading, "Main Heading");
  EXPECT_EQ(mainBytes(), shell::encodeMenuPage(original));
}

TEST_F(ItemEditor, TheHeadingIsWrittenWithTheMenuAndALongHeadingSurvivesAnUnchangedEdit) {
  // The blanks typed after the heading are not stored.
  hm.type("h").key(ctrlD).type("Changed   \r").key(escKey);
  runEditor();
  EXPECT_EQ(readMenu("MAIN").heading, "Changed");

  original.heading = std::string(45, 'L');
  writeMenu("MAIN", original);
  // Opening the heading and leaving it with Esc must not shorten a stored heading, here one of 45
  // characters.
  hm.type("h").key(escKey).key(escKey);
  runEditor();
  EXPECT_EQ(readMenu("MAIN").heading, std::string(45, 'L'));
}

TEST_F(ItemEditor, CtrlRCopiesAndCtrlWPastesTheWholeItemInALaterRun) {
  Snap reading, copied;
  // The first wait lets the snapshot catch the message while it is up; the second gives it time to
  // end before Esc.
  hm.key(ctrlR).after(100).call(take(reading)).after(1000).key(escKey);
  runEditor();
  EXPECT_EQ(reading.textAt(12, 24, 30), "Reading..Press Ctrl-W to Write");
  EXPECT_EQ(reading.ch(11, 22), 218);
  EXPECT_EQ(reading.ch(13, 56), 217);
  EXPECT_EQ(reading.attr(12, 24), attrOf(colours().messageBox));

  // Ctrl-W on an item that has a description does nothing.
  hm.key(downKey).key(ctrlW).key(downKey).key(downKey).key(ctrlW).after(100).call(take(copied));
  hm.after(1000).key(escKey);
  runEditor();
  EXPECT_EQ(copied.textAt(12, 30, 19), "Information Copied.");
  shell::MenuPage want = original;
  // The copy takes everything, the letter included, so items 1 and 4 both have the letter A
  // afterwards.
  want.items[3] = original.items[0];
  EXPECT_EQ(mainBytes(), shell::encodeMenuPage(want));
  EXPECT_EQ(want.items[3].letter, 'A');
}

TEST_F(ItemEditor, CtrlWWithAnEmptyClipboardDoesNothing) {
  Snap snap;
  // The last slot is empty and would accept a paste, so only the empty clipboard can be what stops
  // it.
  hm.key(endKey).key(ctrlW).after(100).call(take(snap)).key(escKey);
  runEditor();
  EXPECT_EQ(snap.textAt(12, 1, 80).find("Information"), std::string::npos);
  EXPECT_EQ(mainBytes(), shell::encodeMenuPage(original));
}

TEST_F(ItemEditor, DeletingASubmenuItemAsksAboutItsFileAndWritesOnlyAtTheNextWrite) {
  struct {
    const char* name;
    const char* answers;
    bool fileKept;
  } cases[] = {
      {"N keeps the sub-menu's file", "yn", true},
      {"Y deletes it", "yy", false},
  };
  for (const auto& c : cases) {
    // Both menus are written anew for each case, since the case before removed the item and may
    // have removed SALES.MNU.
    writeMenu("MAIN", original);
    writeMenu("SALES", pageOf({{'O', "Orders", "ORD"}}));
    Snap deleted;
    std::string bytesBeforeEsc;
    // The bell count runs on through the whole test, so each case compares it with its own
    // starting value.
    int bells = hm.bells();
    // The first answer confirms the deletion of the item, the second decides about the submenu's
    // file.
    hm.key(downKey).type("d").type(c.answers).call(take(deleted));
    hm.call([&](HeadlessMachine&) { bytesBeforeEsc = mainBytes(); }).key(escKey);
    runEditor();
    EXPECT_EQ(hm.bells() - bells, 1) << c.name;
    EXPECT_EQ(deleted.textAt(6, 3, 29), "  ) .........................") << c.name;
    EXPECT_EQ(deleted.attr(6, 3), attrOf(colours().highlightBar)) << c.name;
    EXPECT_EQ(deleted.textAt(25, 7, 10), "Use cursor") << c.name;
    EXPECT_EQ(bytesBeforeEsc, shell::encodeMenuPage(original)) << c.name;
    shell::MenuPage want = original;
    // The slot is emptied in place; the items after it do not move up.
    want.items[1] = shell::MenuItem{};
    EXPECT_EQ(mainBytes(), shell::encodeMenuPage(want)) << c.name;
    EXPECT_EQ(hostExists("SALES.MNU"), c.fileKept) << c.name;
  }
}

TEST_F(ItemEditor, AnythingButYToTheDeleteQuestionKeepsTheItemAndLeavesThePromptLineBlank) {
  Snap kept;
  hm.type("d").type("n").call(take(kept)).key(escKey);
  runEditor();
  EXPECT_EQ(kept.textAt(5, 3, 12), "A ) Accounts");
  EXPECT_EQ(kept.textAt(25, 1, 80), std::string(80, ' '));
  EXPECT_EQ(mainBytes(), shell::encodeMenuPage(original));
}

TEST_F(ItemEditor, EnterOnALowerCaseCmItemWritesTheMenuAndOpensTheSubmenu) {
  Snap inSales;
  std::string mainWhenEntered;
  // The heading is changed first so that MAIN has something unsaved when Enter opens the submenu.
  hm.type("h").key(ctrlD).type("Changed\r").key(downKey).key(enterKey);
  hm.call([&](HeadlessMachine&) { mainWhenEntered = mainBytes(); }).call(take(inSales));
  hm.key(escKey);
  runEditor();
  EXPECT_EQ(shell::parseMenuPage(mainWhenEntered).heading, "Changed");
  EXPECT_EQ(inSales.textAt(2, 3, 25), "Current Menu: SALES      ");
  EXPECT_EQ(inSales.textAt(5, 3, 32), "A ) Previous Menu............ALL");
  EXPECT_EQ(inSales.attr(5, 3), attrOf(colours().highlightBar));
  EXPECT_EQ(s.session.currentMenu, "SALES");
  EXPECT_EQ(s.session.previousMenu, "MAIN");
  // The test never writes SALES.MNU. The editor starts it as a page with one item leading back to
  // MAIN, and Esc writes that page. The same Esc ends the run without a return to MAIN, so the
  // session still names SALES as the current menu.
  EXPECT_EQ(readHost("SALES.MNU"), shell::encodeMenuPage(shell::previousMenuPage("MAIN")));
}

TEST_F(ItemEditor, EnterOnAProgramItemOpensTheItemEdit) {
  Snap edit;
  hm.key(enterKey).call(take(edit)).key(escKey).key(escKey).key(escKey).key(escKey).type("s");
  hm.key(escKey);
  runEditor();
  EXPECT_EQ(edit.textAt(1, 32, 16), " EDIT: Accounts ");
  EXPECT_EQ(s.session.currentMenu, "MAIN");
  EXPECT_EQ(mainBytes(), shell::encodeMenuPage(original));
}

TEST_F(ItemEditor, OChangesTheOperatorsOnTheGridAtRowThree) {
  Snap grid, list;
  hm.type("o").call(take(grid)).key(spaceKey).key(escKey).call(take(list));
  hm.key(endKey).type("o").key(escKey);  // an empty slot has no operators to change
  runEditor();
  EXPECT_EQ(grid.textAt(3, 35, 11), " OPERATORS ");
  // In this grid operator 0 is in row 4, directly below the title row, so operator 3 is in row 7.
  EXPECT_EQ(grid.textAt(7, 4, 6), "03)Eve");
  EXPECT_EQ(grid.attr(7, 4), screen::attributeOf(0, 7));
  EXPECT_EQ(grid.ch(4, 3), 26);
  // The trailing blank shows that the longer old text "00,03,17" was painted over.
  EXPECT_EQ(list.textAt(5, 32, 6), "03,17 ");
  shell::MenuPage want = original;
  want.items[0].allowedMask = maskWith({3, 17});
  EXPECT_EQ(mainBytes(), shell::encodeMenuPage(want));
}

TEST_F(ItemEditor, OOnAnItemWithoutAMaskStartsFromSixtyFourBlanks) {
  original.items[0].allowedMask = "";
  writeMenu("MAIN", original);
  // Right moves from operator 0 to 13, as a grid column holds 13 operators. Only 13 is marked in
  // the result, so an empty mask is opened as nobody, not as everybody.
  hm.type("o").key(rightKey).key(spaceKey).key(escKey).key(escKey);
  runEditor();
  EXPECT_EQ(readMenu("MAIN").items[0].allowedMask, maskWith({13}));
}

TEST_F(ItemEditor, F1InTheCommandLinesWritesTheChosenProgramsCommands) {
  int builderRuns = 0;
  state.builder = [&] {
    ++builderRuns;
    return std::optional<screen::DosCommandChoice>({"A:", "\\UTIL\\", "EDIT.EXE"});
  };
  hm.key(endKey).type("e").type("e\r").type("Editor\r").key(f1Key).key(escKey).key(escKey);
  hm.type("s").key(escKey);
  runEditor();
  EXPECT_EQ(builderRuns, 1);
  auto item = readMenu("MAIN").items[15];
  EXPECT_EQ(item.letter, 'E');
  EXPECT_EQ(item.description, "Editor");
  EXPECT_EQ(item.allowedMask, std::string(64, ' '));
  // The choice becomes five lines: the drive, the directory without its closing backslash, the
  // program without its extension, and two lines that go back to the root and to drive C. The
  // other five lines stay empty.
  const std::array<std::string, 10> want{"A:", "CD \\UTIL", "EDIT", "CD \\", "C:"};
  EXPECT_EQ(item.commands, want);
}

}  // namespace
}  // namespace accesstest

// The
// menu's own "!" key as an item letter, and item numbers outside 1..16.

namespace accesstest {
namespace {

// Calls editMenuItem directly, without the list around it, so what reaches the file was written by
// the item edit itself.
class ItemEditorLimits : public AccessTest {
 public:
  admin::MenuItemEditorState state;
  ItemEditorLimits() {
    writeMenu("MAIN", pageOf({{'A', "Accounts", "ACC"}}));
    // The list is not there to load the menu, so the page must be in the session before an item is
    // edited.
    s.page = shell::loadMenuPage(s, s.session.currentMenu, s.session.previousMenu);
    state.builder = [] { return std::optional<screen::DosCommandChoice>(); };
  }
};

// "!" (like "?") is a key of the menu itself and is refused as a letter.
TEST_F(ItemEditorLimits, AnExclamationMarkAsLetterBeepsAndIsNotStored) {
  // The refused "!" beeps and the letter is asked for again, which is why "b" follows at once. "Y"
  // at the end saves, as "s" does in the other tests.
  hm.type("!\r").type("b\r").key(enterKey).key(escKey).key(escKey).type("Y");
  EXPECT_FALSE(run([&] { admin::editMenuItem(s, state, 1); }).has_value());
  EXPECT_EQ(hm.bells(), 1);
  EXPECT_EQ(readMenu("MAIN").items[0].letter, 'B');
}

// Only items 1 to 16 exist: any other number edits nothing and reads no key.
TEST_F(ItemEditorLimits, ANumberOutsideTheSixteenItemsDoesNothing) {
  const std::string before = hm.dump();
  for (int n : {0, 17, -1, 100}) {
    // A waiting key that is still unread afterwards proves that the call returned without asking
    // for input.
    hm.type("x");
    EXPECT_FALSE(run([&] { admin::editMenuItem(s, state, n); }).has_value()) << n;
    EXPECT_FALSE(hm.scriptDone()) << n;
    EXPECT_EQ(hm.dump(), before) << n;
    // Takes the unread "x" away so that the next number starts with no key left over.
    hm.machine().console.readKey();
  }
}

}  // namespace
}  // namespace accesstest
