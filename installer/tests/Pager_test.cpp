/*
 * Follows a document through the pager: bytes to lines (documentLines, DocumentReader), lines to
 * printer text (printedDocument), then the viewer and the whole pager on a headless machine. Keys
 * and calls are queued before the program starts, and a call() between two keys sees the screen as
 * the keys before it left it. viewDocument returns 0 for Esc and 'P' for print; runPager loads the
 * file from drive A, views it and does the printing, asking again while the printer is not ready.
 */
#include "installer/Pager.h"

#include <random>

#include "installer/Document.h"
#include "installer/tests/InstallerFixture.h"

namespace installer {
namespace {

using namespace platform::scan;

std::string numberedLines(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) text += "Line " + std::to_string(i) + "\r\n";
  return text;
}

std::vector<std::string> lines(int count) { return documentLines(numberedLines(count)); }

TEST(DocumentReader, LinesAsTheTableHoldsThem) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> expected;
  };
  // The reader cuts at 79 characters, so 120 become 79 and 41, while exactly 79 or 158 leave no
  // empty line behind. What stands before Ctrl-Z still counts as a line. The literal after \x1a is
  // split because the c would be read as part of the hex escape, and the one with a zero byte
  // gives its length of 10 so that it is not cut there.
  const Case cases[] = {
      {"CR LF and LF end lines", "one\r\ntwo\nthree", {"one", "two", "three"}},
      {"empty lines count", "\r\n\r\nx\r\n", {"", "", "x"}},
      {"no read after the end adds a line", "a\r\n", {"a"}},
      {"Ctrl-Z ends the file", "a\r\nb\x1a" "c\r\nd\r\n", {"a", "b"}},
      {"a lone CR is a character", "a\rb\r\n", {"a\rb"}},
      {"a zero byte ends what the line shows", std::string("ab\0cd\r\nx\r\n", 10), {"ab", "x"}},
      {"a line of 120 characters is two lines", std::string(79, 'a') + std::string(41, 'b') + "\r\n",
       {std::string(79, 'a'), std::string(41, 'b')}},
      {"a line of exactly 79 is one line", std::string(79, 'c') + "\r\nnext\r\n",
       {std::string(79, 'c'), "next"}},
      {"158 characters are two full lines", std::string(158, 'd') + "\r\n",
       {std::string(79, 'd'), std::string(79, 'd')}},
      {"the empty file", "", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(documentLines(c.bytes), c.expected) << c.name;
    // Fed a byte at a time, the reader gives the same lines.
    DocumentReader r;
    // Single bytes put CR and LF into different feeds, so the reader has to carry its state from
    // one call to the next.
    for (char b : c.bytes) r.feed(std::string_view(&b, 1));
    // Tells the reader that no more bytes come, so a last line without a line end, such as
    // "three", is counted too.
    r.finish();
    EXPECT_EQ(r.lines(), c.expected) << c.name << " (byte by byte)";
  }
}

// 600 lines go in and the table keeps the first 491; the rest are dropped without an error.
TEST(DocumentReader, KeepsTheFirstLinesTheTableHolds) {
  const auto doc = lines(600);
  ASSERT_EQ(doc.size(), documentCapacity);
  EXPECT_EQ(doc.front(), "Line 1");
  EXPECT_EQ(doc.back(), "Line 491");
}

TEST(DocumentReader, AnyBytesStayWithinTheTable) {
  // A fixed seed gives the same bytes on each run, so a failure can be repeated.
  std::mt19937 random(7);
  std::string bytes(200000, '\0');
  for (char& b : bytes) b = static_cast<char>(random());
  const auto doc = documentLines(bytes);
  EXPECT_LE(doc.size(), documentCapacity);
  for (const std::string& l : doc) EXPECT_LE(l.size(), documentLineLength);
}

TEST(PrintedDocument, FootersNumberThePagesThatEndAtTheSecondAndLaterFormFeeds) {
  // A first line with a form feed and three more form feeds.
  const std::vector<std::string> doc = {"\fTitle", "a", "\fChapter 1", "b", "c", "\fChapter 2", "\fEnd", "z"};
  std::string printed;
  // The pieces are joined first, so the test does not depend on where printedDocument divides the
  // text.
  for (const std::string& piece : printedDocument(doc)) printed += piece;
  auto footer = [](int page) { return std::string(35, ' ') + "PAGE " + std::to_string(page) + "\n"; };
  // Each page is filled with line ends up to 58 lines before its footer: 2 lines and 56, 3 and 55,
  // 1 and 57. The page begun by the first form feed is numbered 2. The last page gets neither
  // filling nor footer, just a closing form feed.
  const std::string expected = "\fTitle\na\n" + std::string(56, '\n') + footer(2) +
                               "\fChapter 1\nb\nc\n" + std::string(55, '\n') + footer(3) +
                               "\fChapter 2\n" + std::string(57, '\n') + footer(4) + "\fEnd\nz\n\f";
  EXPECT_EQ(printed, expected);
}

// The first form feed ends no numbered page, so the intro is followed by it directly, with no
// filling.
TEST(PrintedDocument, TextBeforeTheFirstFormFeedHasNoFooter) {
  std::string printed;
  for (const std::string& piece : printedDocument({"intro", "\fone", "x"})) printed += piece;
  EXPECT_EQ(printed, "intro\n\fone\nx\n\f");
}

class Pager : public InstallerTest {
 protected:
  // Runs the viewer; the page is snapshotted into `snap` by the scripted calls.
  int view(const std::vector<std::string>& doc) {
    // Neither 0 nor 'P', so a viewer that never returned cannot pass for one that did.
    int result = -1;
    auto stop = run([&] { result = viewDocument(in, doc); });
    EXPECT_FALSE(stop);
    return result;
  }
  // The text window is columns 2 to 79, between the sides of the frame.
  std::string windowRow(int row) { return m.textAt(row, 2, 78); }
  // Takes at most 78 characters: with more, the unsigned subtraction would wrap round to a huge
  // length.
  static std::string padded(const std::string& s) { return s + std::string(78 - s.size(), ' '); }
  // The screen counts the cursor from 0, while textAt and row count from 1.
  int cursorRow() { return m.screen().cursorRow() + 1; }
};

// A document shorter than the window never scrolls. End moves only the cursor, to row 11 where the
// tenth line stands (the first is on row 2), and Down goes no further.
TEST_F(Pager, TenLines) {
  const auto doc = lines(10);
  int rowAfterEnd = 0, rowAfterDown = 0;
  std::string pageBefore, pageAfterEnd;
  m.call([&](platform::HeadlessMachine& h) { pageBefore = h.dump(); });
  m.key(end, 0).call([&](platform::HeadlessMachine& h) {
    pageAfterEnd = h.dump();
    rowAfterEnd = h.screen().cursorRow() + 1;
  });
  m.key(down, 0).call([&](platform::HeadlessMachine& h) { rowAfterDown = h.screen().cursorRow() + 1; });
  m.type("\x1b");
  EXPECT_EQ(view(doc), 0);
  EXPECT_EQ(windowRow(2), padded("Line 1"));
  EXPECT_EQ(windowRow(11), padded("Line 10"));
  EXPECT_EQ(windowRow(12), std::string(78, ' '));
  EXPECT_EQ(windowRow(23), std::string(78, ' '));
  EXPECT_EQ(m.attrAt(2, 2), 0x0F);
  EXPECT_EQ(pageAfterEnd, pageBefore);
  EXPECT_EQ(rowAfterEnd, 11);
  EXPECT_EQ(rowAfterDown, 11);
  // Counted from 0, so this is column 2, the first of the window.
  EXPECT_EQ(m.screen().cursorColumn(), 1);
  EXPECT_TRUE(m.screen().cursorVisible());
}

TEST_F(Pager, HundredLinesEndAndPageUp) {
  const auto doc = lines(100);
  std::string top1, bottom1, top2, top3, bottom3;
  int cursor1 = 0, cursor2 = 0, cursor3 = 0;
  m.key(end, 0).call([&](platform::HeadlessMachine& h) {
    top1 = h.textAt(2, 2, 8);
    bottom1 = h.textAt(23, 2, 8);
    cursor1 = h.screen().cursorRow() + 1;
  });
  m.key(pgUp, 0).call([&](platform::HeadlessMachine& h) {
    top2 = h.textAt(2, 2, 8);
    cursor2 = h.screen().cursorRow() + 1;
  });
  m.key(pgUp, 0).call([&](platform::HeadlessMachine& h) {
    top3 = h.textAt(2, 2, 8);
    bottom3 = h.textAt(23, 2, 8);
    cursor3 = h.screen().cursorRow() + 1;
  });
  // A lower case p is returned as 'P'.
  m.type("p");
  EXPECT_EQ(view(doc), 'P');
  EXPECT_EQ(top1, "Line 79 ");
  EXPECT_EQ(bottom1, "Line 100");
  EXPECT_EQ(cursor1, 23);
  EXPECT_EQ(top2, "Line 79 ");  // the cursor went up, the text stayed
  EXPECT_EQ(cursor2, 2);
  EXPECT_EQ(top3, "Line 58 ");
  EXPECT_EQ(bottom3, "Line 79 ");
  EXPECT_EQ(cursor3, 2);
}

TEST_F(Pager, ScrollingOneLineAtTheEdgesAndHome) {
  const auto doc = lines(30);
  std::string afterDown, afterUp;
  for (int i = 0; i < 22; ++i) m.key(down, 0);
  m.call([&](platform::HeadlessMachine& h) { afterDown = h.textAt(2, 2, 7) + "|" + h.textAt(23, 2, 7); });
  for (int i = 0; i < 22; ++i) m.key(up, 0);
  m.call([&](platform::HeadlessMachine& h) { afterUp = h.textAt(2, 2, 7) + "|" + h.textAt(23, 2, 7); });
  // Up on the first line does nothing after Home, and x is passed over, so only Esc ends the
  // viewer.
  m.key(end, 0).key(home, 0).key(up, 0).type("x\x1b");
  EXPECT_EQ(view(doc), 0);
  EXPECT_EQ(afterDown, "Line 2 |Line 23");
  EXPECT_EQ(afterUp, "Line 1 |Line 22");
  EXPECT_EQ(windowRow(2), padded("Line 1"));
  EXPECT_EQ(cursorRow(), 2);
}

TEST_F(Pager, LongLineShowsAsTwoCutToTheWindow) {
  // The reader keeps 79 characters in a line but the window has room for 78, so Z is in the
  // document without being on the screen, and the b's start the next row.
  const auto doc = documentLines(std::string(78, 'a') + "Z" + std::string(41, 'b') + "\r\n");
  m.type("\x1b");
  EXPECT_EQ(view(doc), 0);
  EXPECT_EQ(windowRow(2), std::string(78, 'a'));  // the 79th character is not shown
  EXPECT_NE(m.charAt(2, 80), 'Z');                // the 79th character is not shown
  EXPECT_EQ(windowRow(3), padded(std::string(41, 'b')));
}

TEST_F(Pager, PrintsTheDocumentWithFootersInTextMode) {
  put('A', "ZARVEK.DOC", "\fOne\r\nx\r\n\fTwo\r\n");
  m.type("P");
  ASSERT_FALSE(run([&] { runPager(in, "ZARVEK.DOC"); }));
  std::string expected = "\fOne\r\nx\r\n";
  // Two lines and 56 empty ones bring the page to 58 before the footer. Line ends that
  // printedDocument gives as LF reach the printer as CR LF.
  for (int i = 0; i < 56; ++i) expected += "\r\n";
  expected += std::string(35, ' ') + "PAGE 2\r\n\fTwo\r\n\f";
  EXPECT_EQ(m.printed(), expected);
}

TEST_F(Pager, PrinterNotReadyAsksUntilItIsOrTheUserGivesUp) {
  put('A', "ZARVEK.DOC", "text\r\n");
  m.setPrinterReady(false);
  int bellsAtQuestion = -1;
  std::string row20, row22;
  // The wait on the machine's clock lets the three tones sound before the bells are counted.
  m.type("P").after(500).call([&](platform::HeadlessMachine& h) {
    bellsAtQuestion = h.bells();
    row20 = h.row(20);
    row22 = h.row(22);
  });
  // Retry while it is still off: three more tones. Then it is switched on.
  m.type("R").call([&](platform::HeadlessMachine& h) { h.setPrinterReady(true); });
  m.type("R");
  ASSERT_FALSE(run([&] { runPager(in, "ZARVEK.DOC"); }));
  EXPECT_EQ(bellsAtQuestion, 3);
  EXPECT_NE(row20.find("PRINTER NOT READY"), std::string::npos);
  EXPECT_NE(row22.find("Press <R> Retry, <ESC> Abort Printing"), std::string::npos);
  // Three tones for the first question and three for the retry that failed; the retry that
  // succeeds adds none.
  EXPECT_EQ(m.bells(), 6);
  EXPECT_EQ(m.printed(), "text\r\n\f");
  // The question's rows are blanked before printing.
  EXPECT_EQ(m.row(20).find("NOT READY"), std::string::npos);
}

TEST_F(Pager, EscAtNotReadyReturnsWithoutPrinting) {
  put('A', "ZARVEK.DOC", "text\r\n");
  m.setPrinterReady(false);
  // One Esc is enough: it leaves the pager altogether and does not go back to viewing the
  // document.
  m.type("P\x1b");
  ASSERT_FALSE(run([&] { runPager(in, "ZARVEK.DOC"); }));
  EXPECT_EQ(m.printed(), "");
  EXPECT_EQ(m.bells(), 3);
  EXPECT_TRUE(m.scriptDone());
}

TEST_F(Pager, LoadingScreenAndKeyLine) {
  put('A', "ZARVEK.DOC", numberedLines(3));
  std::string row25;
  uint8_t frameCorner = 0;
  // Taken before the first key, while the document is up, because runPager clears the screen
  // before it returns.
  m.call([&](platform::HeadlessMachine& h) {
    row25 = h.row(25);
    frameCorner = h.charAt(1, 1);
  });
  m.type("\x1b");
  ASSERT_FALSE(run([&] { runPager(in, "ZARVEK.DOC"); }));
  EXPECT_NE(row25.find(pagerKeyLine), std::string::npos);
  EXPECT_EQ(frameCorner, 201);  // the installer's double-line frame
  EXPECT_EQ(m.row(1), std::string(80, ' '));  // left cleared for the menu
}

// No document is put on drive A here. The message names Enter, but the x ends it too, as the
// finished script shows.
TEST_F(Pager, MissingDocumentIsReportedAndThePagerReturns) {
  std::string row12;
  m.call([&](platform::HeadlessMachine& h) { row12 = h.row(12); });
  m.type("x");
  ASSERT_FALSE(run([&] { runPager(in, "ZARVEK.DOC"); }));
  EXPECT_NE(row12.find("ZARVEK.DOC Cannot Be Opened...Press [Enter] for menu"), std::string::npos);
  EXPECT_EQ(m.bells(), 1);
  EXPECT_TRUE(m.scriptDone());
}

TEST_F(Pager, BinaryDocumentOfAnySize) {
  std::mt19937 random(11);
  std::string bytes(3 << 20, '\0');
  for (char& b : bytes) b = static_cast<char>(random() % 40);  // many control codes and line ends
  put('A', "ZARVEK.DOC", bytes);
  // Goes through the moves to both ends and by page and line, then prints. No exact text is
  // expected from random bytes, only that each key was taken and that something was printed.
  m.key(end, 0).key(pgUp, 0).key(pgDn, 0).key(down, 0).key(home, 0).type("P");
  ASSERT_FALSE(run([&] { runPager(in, "ZARVEK.DOC"); }));
  EXPECT_TRUE(m.scriptDone());
  EXPECT_FALSE(m.printed().empty());
}

}  // namespace
}  // namespace installer
