/*
 * Checks the menu file format and the functions that load and save it, along with the one-line
 * global message. The format tests work on byte strings alone, passing them between
 * `encodeMenuPage`, `parseMenuPage` and `menuFileDamage`. The `MenuFiles` tests go through real
 * files in the fixture's data directory and look at the bytes left there. Two rules run through
 * both: a page that was read can be written and read again without change, and reading leaves the
 * file as it was.
 */
#include "shell/MenuFile.h"

#include <random>

#include "ShellFixture.h"
#include "platform/TextFile.h"

namespace shelltest {
namespace {

// A line end closes a line and does not open another, so "a\r\n" gives one line and "a\r\nb" gives
// two. The line count of a complete file is therefore the number of its line ends.
std::vector<std::string> linesOf(const std::string& bytes) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = bytes.find("\r\n", start);
    if (end == std::string::npos) {
      lines.push_back(bytes.substr(start));
      break;
    }
    lines.push_back(bytes.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

TEST(MenuFileFormat, AFreshOneItemMenuHasAHundredNinetyThreeLines) {
  shell::MenuPage page;
  page.heading = "Office";
  page.items[0] = {'W', "Word Processor", std::string(64, 'X'), {"CD \\WP", "WP"}};
  std::string bytes = shell::encodeMenuPage(page);
  auto lines = linesOf(bytes);
  // One heading line and 16 slots of 12 lines each: letter with description, allowed mask, then
  // ten commands. 1 + 16 * 12 = 193.
  ASSERT_EQ(lines.size(), 193u);
  EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n");
  EXPECT_EQ(lines[0], "Office");
  EXPECT_EQ(lines[1], "WWord Processor");
  EXPECT_EQ(lines[2], std::string(64, 'X'));
  EXPECT_EQ(lines[3], "CD \\WP");
  EXPECT_EQ(lines[4], "WP");
  for (int slot = 2; slot <= 16; ++slot) {
    int first = 1 + 12 * (slot - 1);
    EXPECT_EQ(lines[first], " ") << slot;
    EXPECT_EQ(lines[first + 1], "") << slot;
    for (int c = 0; c < 10; ++c) EXPECT_EQ(lines[first + 2 + c], "") << slot;
  }
}

TEST(MenuFileFormat, ParsingAndWritingAgainGivesTheSameBytes) {
  shell::MenuPage page;
  page.heading = std::string(50, 'H');
  for (int i = 0; i < 16; ++i) {
    auto& item = page.items[i];
    item.letter = static_cast<char>('A' + i);
    item.description = std::string(i == 3 ? 31 : 5 + i, static_cast<char>('a' + i));
    item.allowedMask = i % 2 ? std::string(64, 'X') : "X X  X";
    // One full-width command per item, in a place that shifts with the item: item 3 has it in
    // command 3, item 10 in command 0. A command read into the wrong place would change the bytes
    // written back.
    for (int c = 0; c < 10; ++c) item.commands[c] = c == i % 10 ? std::string(127, 'c') : "";
  }
  std::string bytes = shell::encodeMenuPage(page);
  shell::MenuPage back = shell::parseMenuPage(bytes);
  EXPECT_EQ(shell::encodeMenuPage(back), bytes);
  // Equal bytes alone would not show a field cut short by the first write, so the widest
  // description, command and heading are measured as well.
  EXPECT_EQ(back.items[3].description.size(), 31u);
  EXPECT_EQ(back.items[3].commands[3].size(), 127u);
  EXPECT_EQ(back.heading.size(), 50u);
}

TEST(MenuFileFormat, OverLongLinesAreReadInPiecesAsTheFormatsReaderDoes) {
  platform::TextWriter w;
  w.putLine(std::string(60, 'h'));  // 51 read, 50 kept; 9 left for the next line
  std::string bytes = w.bytes();
  shell::MenuPage page = shell::parseMenuPage(bytes);
  EXPECT_EQ(page.heading, std::string(50, 'h'));
  // The nine characters left from the heading are read as the next line: the first becomes the
  // letter and the other eight the description.
  EXPECT_EQ(page.items[0].letter, 'h');
  EXPECT_EQ(page.items[0].description, std::string(8, 'h'));

  platform::TextWriter d;
  d.putLine("Heading");
  d.putLine("A" + std::string(40, 'd'));  // 32 characters read, 31 kept
  shell::MenuPage second = shell::parseMenuPage(d.bytes());
  EXPECT_EQ(second.items[0].description, std::string(31, 'd'));
  EXPECT_EQ(second.items[0].allowedMask, std::string(8, 'd'));  // 32 were read: the rest is the next line
}

TEST(MenuFileFormat, ControlCharactersBinaryBytesAndShortFiles) {
  platform::TextWriter w;
  w.putLine("Head");
  w.putLine("\x01Item");  // a control letter becomes a blank
  w.putLine("XXXX");
  // The length of 10 is needed to carry the zero byte and what follows it; built from the bare
  // literal, the string would end at "RUN".
  for (int i = 0; i < 10; ++i) w.putLine(i == 0 ? std::string("RUN\0HIDDEN", 10) : "");
  w.putLine("");  // slot 2 with nothing after its letter position
  w.putLine("X");
  shell::MenuPage page = shell::parseMenuPage(w.bytes());
  EXPECT_EQ(page.items[0].letter, ' ');
  EXPECT_EQ(page.items[0].description, "Item");
  EXPECT_EQ(page.items[0].commands[0], "RUN");  // a text ends at its zero byte
  EXPECT_EQ(page.items[1].description, "");
  // The empty letter line used up exactly one line, so the "X" after it lands in the mask and not
  // in the description.
  EXPECT_EQ(page.items[1].allowedMask, "X");
  for (int slot = 3; slot <= 16; ++slot) EXPECT_TRUE(page.items[slot - 1].description.empty());

  // A file that ends after slot 5.
  shell::MenuPage full = ShellTest::pageOf({{'A', "a"}, {'B', "b"}, {'C', "c"}, {'D', "d"},
                                            {'E', "e"}, {'F', "f"}, {'G', "g"}});
  std::string bytes = shell::encodeMenuPage(full);
  size_t cut = 0;
  // Steps over the heading and five slots, 61 line ends in all. The + 2 passes each CR LF, so
  // `cut` ends at the first byte of slot 6.
  for (int line = 0; line < 1 + 12 * 5; ++line) cut = bytes.find("\r\n", cut) + 2;
  shell::MenuPage five = shell::parseMenuPage(bytes.substr(0, cut));
  EXPECT_EQ(five.items[4].description, "e");
  EXPECT_EQ(five.items[4].commands[0], "PROG5");
  for (int slot = 6; slot <= 16; ++slot) {
    EXPECT_TRUE(five.items[slot - 1].description.empty());
    EXPECT_EQ(five.items[slot - 1].letter, ' ');
  }
}

TEST(MenuFileFormat, AnyBytesStayWithinTheFields) {
  // A fixed seed gives the same bytes in every run, so a failing round can be repeated.
  std::mt19937 rng(7);
  for (int round = 0; round < 300; ++round) {
    std::string bytes(rng() % 30000, '\0');
    // Flavour 0 is any byte at all. Flavour 1 is small letters with a line feed about every 40
    // characters, near the width of a description. Flavour 2 is printable text with one about
    // every 300, longer than the widest field of 127, so that lines are read in pieces.
    int flavour = round % 3;
    for (char& c : bytes) {
      unsigned v = rng();
      c = flavour == 0 ? static_cast<char>(v) : flavour == 1 ? (v % 40 == 0 ? '\n' : 'a' + v % 26)
                                                             : (v % 300 == 0 ? '\n' : ' ' + v % 90);
    }
    shell::MenuPage page = shell::parseMenuPage(bytes);
    EXPECT_LE(page.heading.size(), 50u);
    for (const auto& item : page.items) {
      // Compared as unsigned, since a letter above 127 is allowed but would be negative in a
      // signed char.
      EXPECT_GE(static_cast<unsigned char>(item.letter), 32);
      EXPECT_LE(item.description.size(), 31u);
      EXPECT_LE(item.allowedMask.size(), 64u);
      for (const auto& c : item.commands) EXPECT_LE(c.size(), 127u);
    }
    // Whatever was read, writing it gives a file that reads back the same.
    std::string again = shell::encodeMenuPage(page);
    EXPECT_EQ(shell::encodeMenuPage(shell::parseMenuPage(again)), again);
  }
}

// The damage check passes only files that read back as they were written, so
// a save of what was loaded never changes a field behind the key operator.
TEST(MenuFileFormat, TheDamageCheckPassesOnlyFilesThatReadBackAsWritten) {
  shell::MenuPage page;
  page.heading = "Front desk";
  page.items[0] = {'E', "Editor", std::string(64, 'X'), {"CD \\WORK", "nano [File:]"}};
  page.items.back() = {'Q', "Quit", std::string(64, 'X'), {}};
  // Text in the very last command makes the file end in a line that is not empty, so the cases
  // below cut or extend a line with content.
  page.items.back().commands.back() = "EXIT";
  const std::string good = shell::encodeMenuPage(page);
  const std::string tail = good.substr(0, good.size() - 2);  // the last line without its CR LF
  // The heading "Front desk" has 10 characters, so `good.substr(10)` is the file from the
  // heading's line end on, and a case can put another heading before it. For "a line short", the
  // search starts at size - 3 to miss the final CR LF and finds the one before the last line;
  // keeping that one leaves 192 lines.
  struct Case {
    const char* what;
    std::string bytes;
    bool damaged;
  } cases[] = {
      {"as written", good, false},
      {"the last line without its line end", tail, false},
      {"a DOS end-of-file mark after the last line", good + "\x1a", false},
      {"blank lines after the last", good + "  \r\n\r\n", false},
      {"a lone CR at the very end", tail + "\r", true},
      {"a CR within a field", "Front\rdesk" + good.substr(10), true},
      {"a zero byte", std::string("Front\0desk", 10) + good.substr(10), true},
      {"a heading longer than its field", std::string(51, 'h') + good.substr(10), true},
      {"text after the last line", good + "more\r\n", true},
      {"a line short", good.substr(0, good.rfind("\r\n", good.size() - 3) + 2), true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(shell::menuFileDamage(c.bytes).has_value(), c.damaged) << c.what;
    // A file reported as damaged has no promise to keep about reading back, so only the others are
    // compared field by field.
    if (!shell::menuFileDamage(c.bytes)) {
      const shell::MenuPage read = shell::parseMenuPage(c.bytes);
      EXPECT_TRUE(shell::parseMenuPage(shell::encodeMenuPage(read)).sameContent(read)) << c.what;
    }
  }
}

using MenuFiles = ShellTest;

TEST_F(MenuFiles, ASavedMenuLoadsAndSavesIdenticallyByteForByte) {
  s.settings.startMenu = "MAIN";
  s.session.currentMenu = "OFFICE";
  s.page = pageOf({{'A', "Accounts"}, {'2', "Second"}, {' ', "Blank letter"}});
  s.page.heading = "The Office";
  s.page.items[1].commands[9] = "WP [File to edit:] /X";
  ASSERT_EQ(shell::saveMenuPage(s, s.session.currentMenu, s.page), shell::SaveOutcome::written);
  auto first = readHost("OFFICE.MNU");
  ASSERT_TRUE(first);
  // Emptied so that what is checked next can only have come from the file.
  s.page = {};
  s.page = shell::loadMenuPage(s, s.session.currentMenu, s.session.previousMenu);
  EXPECT_EQ(s.page.items[1].commands[9], "WP [File to edit:] /X");
  ASSERT_EQ(shell::saveMenuPage(s, s.session.currentMenu, s.page), shell::SaveOutcome::written);
  EXPECT_EQ(*readHost("OFFICE.MNU"), *first);
}

TEST_F(MenuFiles, AMissingSubMenuIsThePreviousMenuPageAndTheStartMenuIsEmpty) {
  s.settings.startMenu = "MAIN";
  s.session.currentMenu = "SALES";
  s.session.previousMenu = "MAIN";
  // With no SALES.MNU to read, the page is made up in memory: one item, open to all 64 mask
  // positions, whose command leads back to the previous menu.
  s.page = shell::loadMenuPage(s, s.session.currentMenu, s.session.previousMenu);
  EXPECT_EQ(s.page.items[0].letter, 'A');
  EXPECT_EQ(s.page.items[0].description, "Previous Menu");
  EXPECT_EQ(s.page.items[0].allowedMask, std::string(64, 'X'));
  EXPECT_EQ(s.page.items[0].commands[0], "CM MAIN");
  for (int i = 1; i < 16; ++i) EXPECT_TRUE(s.page.items[i].description.empty());
  EXPECT_FALSE(hostExists("SALES.MNU"));  // nothing is written

  s.session.currentMenu = "MAIN";
  s.page = shell::loadMenuPage(s, s.session.currentMenu, s.session.previousMenu);
  for (const auto& item : s.page.items) EXPECT_TRUE(item.description.empty());

  // The previous menu is still MAIN and the start menu is "MAIN", so only the difference in case
  // makes this page a sub-menu with a way back.
  s.session.currentMenu = "main";  // another menu, by exact comparison
  s.page = shell::loadMenuPage(s, s.session.currentMenu, s.session.previousMenu);
  EXPECT_EQ(s.page.items[0].description, "Previous Menu");
}

TEST_F(MenuFiles, GlobalMessageIsTheFirstLineOfAtMostSixtyNineCharacters) {
  EXPECT_EQ(shell::readGlobalMessage(s), "");
  writeHost("MENU.GLO", std::string(80, 'g') + "\r\nsecond line\r\n");
  EXPECT_EQ(shell::readGlobalMessage(s), std::string(69, 'g'));
  writeHost("MENU.GLO", "Meeting at ten\r\n");
  EXPECT_EQ(shell::readGlobalMessage(s), "Meeting at ten");
  writeHost("MENU.GLO", "");
  EXPECT_EQ(shell::readGlobalMessage(s), "");
  // The text stops at the zero byte, as in a menu field. The explicit length carries the bytes
  // behind it into the file.
  writeHost("MENU.GLO", std::string("Bin\0ary\x1a more", 14));
  EXPECT_EQ(shell::readGlobalMessage(s), "Bin");
  std::mt19937 rng(3);
  for (int round = 0; round < 100; ++round) {
    std::string bytes(rng() % 500, '\0');
    for (char& c : bytes) c = static_cast<char>(rng());
    writeHost("MENU.GLO", bytes);
    EXPECT_LE(shell::readGlobalMessage(s).size(), 69u);
    EXPECT_EQ(*readHost("MENU.GLO"), bytes);
  }
}

TEST_F(MenuFiles, EditingTheGlobalMessageEscKeepsAndEmptyEnterClears) {
  writeHost("MENU.GLO", "Old message");
  // The three edits build on each other's file: Esc leaves the old text although a new one was
  // typed, Enter replaces it, and Enter on an empty entry empties it.
  hm.type("New one\x1b");
  hm.run([&] { shell::editGlobalMessage(s); });
  EXPECT_EQ(*readHost("MENU.GLO"), "Old message");

  hm.type("Lunch at noon\r");
  hm.run([&] { shell::editGlobalMessage(s); });
  EXPECT_EQ(*readHost("MENU.GLO"), "Lunch at noon");  // no line end

  hm.type("\r");
  hm.run([&] { shell::editGlobalMessage(s); });
  // The file is still there with no bytes in it; it is cleared, not removed.
  EXPECT_EQ(*readHost("MENU.GLO"), "");
  EXPECT_EQ(shell::readGlobalMessage(s), "");
}

TEST_F(MenuFiles, LoadingLeavesADamagedFileAsItWas) {
  // An over-long heading, control characters, a high byte, stray CRs and bare line feeds: loading
  // must cope with them and must not tidy the file.
  std::string bytes = std::string(300, 'x') + "\n\x01\x02\x1a\xff\r\r\n" + std::string(5000, '\n');
  writeHost("MAIN.MNU", bytes);
  s.session.currentMenu = "MAIN";
  s.page = shell::loadMenuPage(s, s.session.currentMenu, s.session.previousMenu);
  EXPECT_EQ(*readHost("MAIN.MNU"), bytes);
  EXPECT_EQ(s.page.heading, std::string(50, 'x'));
}

}  // namespace
}  // namespace shelltest
