// The reader, the status screen and the counter on a data directory full of
// damaged and foreign message files: each one is read or passed over, the
// screens keep their frames, and every file is still there afterwards.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "messages/MessageReader.h"
#include "messages/MessageStatus.h"
#include "messages/tests/StatusFixture.h"

namespace messages {
namespace {

using msgtest::Snap;
namespace fs = std::filesystem;

class DamagedMessages : public msgtest::StatusScreenTest {
 public:
  const std::string head = " 1-01-1990  9:05:07 am\r\n";
  std::string from(const char* sender) const { return sender + head; }
  // The frame's sides are whole on rows 2 to 24.
  static void expectFrameWhole(const Snap& page) {
    for (int r = 3; r <= 23; ++r) {
      EXPECT_EQ(page.ch(r, 1), page.ch(2, 1)) << "row " << r;
      EXPECT_EQ(page.ch(r, 80), page.ch(2, 80)) << "row " << r;
    }
  }
};

TEST_F(DamagedMessages, TheReaderShowsWhatHasTextAndPassesOverTheRest) {
  struct Case {
    const char* name;
    std::string bytes;
    bool shown;
  };
  const Case cases[] = {
      {"MESS03.000", "", false},
      {"MESS03.001", from("05"), false},
      {"MESS03.002", from("05") + everyone + "\r\n", false},
      {"MESS03.003", from("05") + everyone + "\r\n" + std::string(5000, 'L') + "\r\nsecond\r\n", true},
      {"MESS03.004", std::string("\x00\xff\x01\r\n\x00\x00\x00\r\n\x80\x81\x82\n", 14), true},
      {"MESS03.005", from("AB") + everyone + "\r\nno digits before me\r\n", true},
      {"MESS03.006", std::string(5000, '5') + "\r\n" + std::string(9000, 'X') + "\r\ntext\r\n", true},
      {"MESS03.007", from("00") + nobody + "\r\n" + std::string(20 * 4, '\0'), true},
      {"MESS03.008", "05\x1a" + head, false},
      {"MESS03.ABC", from("05") + everyone + "\r\nnever read by number\r\n", false},
  };
  std::string lines;
  for (int k = 0; k < 20; ++k) lines += "line " + std::to_string(k) + "\r\n";
  for (const Case& c : cases) writeHost(c.name, c.bytes);
  writeHost("MESS03.009", from("05") + everyone + "\r\n" + lines);  // ten of twenty are read
  fs::create_directory(hostFile("MESS03.010"));
  const std::vector<std::string> before = messageFiles();

  EXPECT_EQ(countWaitingMessages(s, 3), 12);

  std::vector<Snap> pages;
  int expected = 1;  // MESS03.009
  for (const Case& c : cases) expected += c.shown;
  pages.resize(static_cast<size_t>(expected));
  for (Snap& p : pages) hm.call(take(p)).type("x");  // any other key: the next message
  ASSERT_TRUE(run([&] { readMessages(s, false, groups); }));
  EXPECT_TRUE(hm.scriptDone());
  for (const Snap& p : pages) {
    ASSERT_TRUE(p.taken);
    EXPECT_TRUE(p.rowHas(2, "FROM:"));
    // The text stays inside its window: column 77 is the window's right frame.
    for (int r = 4; r <= 13; ++r) EXPECT_EQ(p.ch(r, 77), p.ch(8, 77)) << "row " << r;
  }
  EXPECT_TRUE(pages.back().rowHas(13, "line 9"));  // MESS03.009 shows its first ten lines
  EXPECT_EQ(messageFiles(), before);            // nothing deleted by looking
}

TEST_F(DamagedMessages, PrintAllPassesOverWhatCannotBeRead) {
  writeHost("MESS03.000", "");
  writeHost("MESS03.001", std::string("\x00\xff\x01\r\n\x00\r\n\x80\x81\x82 text\n", 17));
  writeHost("MESS03.002", from("05") + everyone + "\r\n" + std::string(3000, 'P') + "\r\n");
  hm.type("N");  // keep them
  ASSERT_TRUE(run([&] { readMessages(s, true, groups); }));
  EXPECT_TRUE(hm.scriptDone());
  EXPECT_NE(hm.printed().find(std::string(72, 'P') + "\r\n"), std::string::npos);
  EXPECT_EQ(hm.printed().find(std::string(73, 'P')), std::string::npos);
  EXPECT_EQ(messageFiles().size(), 3u);
}

// Hundreds of files of random bytes, some behind a header that names the
// operator as sender: the count sees every file, the status screen pages
// through whatever it lists and returns, and no file is lost.
TEST_F(DamagedMessages, RandomFilesNeitherStopTheCountNorTheStatusScreen) {
  std::mt19937 random(23);
  int files = 0;
  int perOperator[64] = {};
  for (int i = 0; i < 300; ++i) {
    const int recipient = static_cast<int>(random() % 64);
    char name[16];
    std::snprintf(name, sizeof name, "MESS%02d.%03d", recipient, 200 + i);
    std::string bytes(random() % 400, '\0');
    for (char& b : bytes) b = static_cast<char>(random());
    if (i % 3 == 0) bytes = from("03") + bytes;  // listed, if it yields a text line
    writeHost(name, bytes);
    ++files;
    ++perOperator[recipient];
  }
  int counted = 0;
  for (int k = 0; k < 64; ++k) {
    EXPECT_EQ(countWaitingMessages(s, k), perOperator[k]) << k;
    counted += countWaitingMessages(s, k);
  }
  EXPECT_EQ(counted, files);
  EXPECT_EQ(listMessageFiles(s).size(), static_cast<size_t>(files));

  Snap first;
  hm.call(take(first));
  for (int i = 0; i < 40; ++i) enter();  // more pages than there can be
  ASSERT_TRUE(run([&] { messageStatus(s, groups); }));
  ASSERT_TRUE(first.taken);
  EXPECT_TRUE(first.rowHas(1, "MESSAGE STATUS"));
  EXPECT_TRUE(first.rowHas(4, "01) "));  // some of the operator's copies were listed
  expectFrameWhole(first);
  EXPECT_EQ(messageFiles().size(), static_cast<size_t>(files));
}

TEST_F(DamagedMessages, StatusRowsOfOverLongAndBinaryCopiesStayInTheirColumns) {
  writeHost("MESS05.000", from("03") + everyone + "\r\n" + std::string(5000, 'W') + "\r\n");
  writeHost("MESS00.000", from("03") + std::string(9000, 'X') + "\r\n\x01\x02\xff\xfe\r\n");
  writeHost("MESS05.001", std::string(3000, '3') + "\r\n" + everyone + "\r\nmine?\r\n");
  Snap page;
  hm.call(take(page));
  enter();
  ASSERT_TRUE(run([&] { messageStatus(s, groups); }));
  ASSERT_TRUE(page.taken);
  expectFrameWhole(page);
  EXPECT_TRUE(page.rowHas(4, "01) BOSS"));
  EXPECT_TRUE(page.rowHas(5, "02) CARL"));
  EXPECT_EQ(page.textAt(5, 47, 32), std::string(32, 'W'));
  EXPECT_FALSE(page.pageHas("mine?"));  // "33" names another sender
}

}  // namespace
}  // namespace messages
