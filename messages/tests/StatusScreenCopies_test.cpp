// The status screen and the count on a data directory of awkward names: the
// screen, which reads each copy by the host file its search found, shows what
// reading every listed name as a DOS path shows, and the count is the number
// of names its search finds.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "messages/LeaveMessage.h"
#include "messages/MessageStatus.h"
#include "messages/tests/StatusFixture.h"

namespace messages {
namespace {

using msgtest::Snap;
namespace fs = std::filesystem;

class StatusScreenCopies : public msgtest::StatusScreenTest {
 public:
  // ANN (03) sent most of these; names of foreign case and form, twins that
  // differ only in case, damaged copies, a folder, a link and a temporary.
  void putAwkwardCopies() {
    putMessage("MESS05.000", 3, {"plain"});
    putMessage("mess05.001", 3, {"small letters"});
    putMessage("Mess07.Abc", 3, {"mixed case, no number"});
    putMessage("MESS05.002", 3, {"the twin in capitals"});
    putMessage("mess05.002", 3, {"the twin in small letters"});  // shows under an alias
    putMessage("MESS05.0001", 3, {"no 8.3 name"});               // the same
    putMessage("MESS00.003", 0, {"from BOSS"});
    writeHost("MESS07.004", messageBytes(3, nobody, {}));  // no text line
    writeHost("MESS07.005", "");
    fs::create_directory(hostFile("MESS07.DIR"));
    writeHost(".zvtmp-0badf00d-1-0123456789abcdef", messageBytes(3, nobody, {"half written"}));
    putMessage("MESS65.000", 3, {"no operator 65"});
    putMessage("MESS07.006", 3, {std::string(5000, 'L'), "second"});
    std::vector<std::string> many(10, std::string(70, 'M'));
    writeHost("MESS07.007", messageBytes(3, nobody, many) + std::string(100000, 'Z'));  // bigger than a read
    fs::create_symlink("MESS05.000", hostFile("MESS07.SYM"));
    writeHost("MESS07.008", " 3 6-15-1993  9:30:00 am\r\n" + nobody + "\r\nblank before the number\r\n");
    writeHost("MESS07.009", "+3 6-15-1993  9:30:00 am\r\n" + nobody + "\r\nsign before the number\r\n");
    writeHost("MESS07.010", "03 6-15-1993  9:30:00 am\r\n" + nobody + "\r\n\x1a" + "after the end\r\n");
    writeHost("MESS07.011", "3");  // a header of one character, and nothing else
  }

  // The rows the status screen must show: every listed name read by its DOS
  // path, as the store's reader reads one copy.
  std::vector<std::string> rowsReadByName() {
    std::vector<std::string> rows;
    for (const std::string& name : listMessageFiles(s)) {
      const std::optional<int> recipient = recipientOfFileName(name);
      if (!recipient) continue;
      const StoredMessage m = readMessageFile(s, name);
      if (m.sender != 3 || m.lineCount == 0) continue;
      rows.push_back(statusLine(static_cast<int>(rows.size()) + 1, shownOperatorName(s, *recipient), m.dateTime,
                                m.text.line(0).substr(0, 39)));
    }
    return rows;
  }
};

TEST_F(StatusScreenCopies, ShowsWhatReadingEachListedNameShows) {
  putAwkwardCopies();
  const std::vector<std::string> expected = rowsReadByName();
  // MESS05.000, .001, .002, MESS07.ABC, .006, .007, .008, .009 and the link.
  ASSERT_EQ(expected.size(), 9u);
  const std::vector<std::string> before = messageFiles();

  Snap page;
  hm.call(take(page));
  enter();
  ASSERT_TRUE(status());
  ASSERT_TRUE(page.taken);
  for (size_t k = 0; k < expected.size(); ++k) EXPECT_EQ(page.textAt(4 + static_cast<int>(k), 3, 76), expected[k]) << k;
  EXPECT_EQ(page.textAt(4 + static_cast<int>(expected.size()), 3, 4), "    ");  // nothing more
  EXPECT_TRUE(page.pageHas("the twin in capitals"));
  EXPECT_FALSE(page.pageHas("the twin in small"));
  EXPECT_FALSE(page.pageHas("half written"));
  EXPECT_EQ(messageFiles(), before);  // nothing removed by looking
}

TEST_F(StatusScreenCopies, DeletesTheCopyItShowedUnderAForeignName) {
  putAwkwardCopies();
  const std::vector<std::string> expected = rowsReadByName();
  size_t entry = 0;
  while (entry < expected.size() && expected[entry].find("small letters") == std::string::npos) ++entry;
  ASSERT_LT(entry, expected.size());  // mess05.001, shown as MESS05.001
  hm.type("D").type(std::to_string(entry + 1) + "\r");
  enter();
  ASSERT_TRUE(status());
  EXPECT_TRUE(hm.scriptDone());
  EXPECT_FALSE(hostExists("mess05.001"));
  EXPECT_TRUE(hostExists("MESS05.000"));
  EXPECT_TRUE(hostExists("mess05.002"));
}

// The copies are read ahead, side by side: what the operator's recipients
// did while he dealt with a page still shows on the next one.
TEST_F(StatusScreenCopies, APageShowsTheCopiesAsTheyAreWhenItsTurnComes) {
  for (int k = 0; k < 40; ++k) {
    putMessage(name(5, k), 3, {"copy " + std::to_string(k)});
    putMessage(name(7, k), 0, {"from BOSS"});  // read ahead too, never shown
  }
  Snap first, second;
  hm.call(take(first));
  hm.call([&](platform::HeadlessMachine&) {
    // At another terminal, while the first page waits: CARL deletes one copy
    // and its number takes a new message from ANN.
    fs::remove(hostFile(name(5, 20)));
    fs::remove(hostFile(name(5, 25)));
    putMessage(name(5, 25), 3, {"sent again meanwhile"});
  });
  enter();
  hm.call(take(second));
  enter();
  enter();
  ASSERT_TRUE(status());
  ASSERT_TRUE(first.taken && second.taken);
  EXPECT_EQ(first.textAt(4, 3, 76), entryRow(1, "CARL", "copy 0"));
  EXPECT_EQ(first.textAt(20, 3, 76), entryRow(17, "CARL", "copy 16"));
  // 17 to 19, 21 to 24, the new 25, then 26 on.
  std::vector<std::string> shown;
  for (int k = 17; k < 40; ++k)
    if (k != 20) shown.push_back(k == 25 ? "sent again meanwhile" : "copy " + std::to_string(k));
  for (size_t r = 0; r < 17; ++r)
    EXPECT_EQ(second.textAt(4 + static_cast<int>(r), 3, 76), entryRow(static_cast<int>(r) + 1, "CARL", shown[r])) << r;
}

TEST_F(StatusScreenCopies, TheLastCopiesOfABigStoreAreShown) {
  for (int k = 0; k < 1500; ++k) putMessage(name(k % 60, k / 60), 0, {"from BOSS"});
  for (int k = 0; k < 3; ++k) putMessage(name(63, k), 3, {"last " + std::to_string(k)});
  Snap page;
  hm.call(take(page));
  enter();
  ASSERT_TRUE(status());
  ASSERT_TRUE(page.taken);
  for (int k = 0; k < 3; ++k) EXPECT_TRUE(page.rowHas(4 + k, "last " + std::to_string(k))) << k;
  EXPECT_EQ(page.textAt(7, 3, 4), "    ");
}

TEST_F(StatusScreenCopies, TheCountIsTheNumberOfNamesItsSearchFinds) {
  putAwkwardCopies();
  struct Case {
    int op;
    int count;
  };
  // 05: MESS05.000, MESS05.001 and the twins once; the aliases do not match.
  // 07: every MESS07 name but the alias, the folder and the link included.
  const Case cases[] = {{5, 3}, {7, 11}, {0, 1}, {3, 0}, {63, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.op);
    char pattern[16];
    std::snprintf(pattern, sizeof pattern, "MESS%02d.*", c.op);
    EXPECT_EQ(countWaitingMessages(s, c.op), c.count);
    EXPECT_EQ(countWaitingMessages(s, c.op), static_cast<int>(s.dos().findNames(s.settings.dataPath(pattern)).size()));
  }
}

}  // namespace
}  // namespace messages
