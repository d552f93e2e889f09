// Limits of the message screens: the highest
// operator number a header may name, the two lines a reply needs, the width of
// a group name, and the status screen's line numbers, blanked rows and files
// that name no sender.
#include <gtest/gtest.h>

#include <cstdio>

#include "messages/LeaveMessage.h"
#include "messages/MessageReader.h"
#include "messages/MessageStatus.h"
#include "messages/tests/MessagingFixture.h"
#include "messages/tests/StatusFixture.h"

namespace messages {
namespace {

using msgtest::Snap;

TEST(MessageHeaderLimits, TheSenderIsAnOperatorNumberFrom00To63) {
  const std::string rest = " 1-01-1990  9:05:07 am\r\n" + std::string(64, ' ') + "\r\ntext\r\n";
  struct Case {
    const char* digits;
    int sender;
  } cases[] = {{"00", 0}, {"09", 9}, {"63", 63}, {"64", -1}, {"99", -1}};
  for (const Case& c : cases) EXPECT_EQ(parseMessageFile(c.digits + rest).sender, c.sender) << c.digits;
}

class ReaderLimits : public msgtest::MessagingTest {
 public:
  RecipientGroups groups;
  ReaderLimits() {
    setOperators({{0, "BOSS"}, {3, "ANN"}, {5, "CARL"}});
    logIn(3);
  }
};

TEST_F(ReaderLimits, AReplyWithTextOnlyOnItsSecondLineIsSent) {
  putMessage("MESS03.000", 5, {"Question"});
  hm.type("R");
  down().type("Answer below");
  esc();
  hm.type("S");
  ASSERT_TRUE(run([&] { readMessages(s, false, groups); }));
  EXPECT_TRUE(hm.scriptDone());
  EXPECT_EQ(readHost("MESS05.000"), messageBytes(3, nobody, {"", "Answer below"}));
}

TEST_F(ReaderLimits, AGroupNameIsCutToEightCharacters) {
  std::vector<std::string> asked;
  groups.load = [&](shell::Shell&, std::string_view name) -> std::optional<std::string> {
    asked.emplace_back(name);
    return std::nullopt;
  };
  hm.type("Note");
  esc();
  hm.type("L").type("abcdefghij\r");
  esc();
  ASSERT_TRUE(run([&] { leaveMessage(s, groups); }));
  EXPECT_EQ(asked, (std::vector<std::string>{"ABCDEFGH"}));
}

using StatusLimits = msgtest::StatusScreenTest;

TEST_F(StatusLimits, ALineNumberHasTwoDigitsAtMost) {
  putMessage("MESS00.000", 3, {"one"});
  putMessage("MESS05.000", 3, {"two"});
  putMessage("MESS07.000", 3, {"three"});
  // The third digit does not fit the field: "013" is entry 01.
  hm.type("D").type("013\r");
  hm.type("\r");
  ASSERT_TRUE(status());
  EXPECT_TRUE(hm.scriptDone());
  // Whichever came first in the listing is gone; the other two stay.
  int left = 0;
  for (const char* name : {"MESS00.000", "MESS05.000", "MESS07.000"}) left += hostExists(name);
  EXPECT_EQ(left, 2);
}

TEST_F(StatusLimits, ADeletedEntryBlanksItsWholeRow) {
  putMessage("MESS05.000", 3, {std::string(50, 'w')});
  Snap listed, deleted;
  hm.call(take(listed));
  hm.type("D").type("1\r").call(take(deleted));
  hm.type("\r");
  ASSERT_TRUE(status());
  EXPECT_EQ(listed.textAt(4, 47, 32), std::string(32, 'w'));  // the text reaches column 78
  EXPECT_EQ(deleted.textAt(4, 2, 77), std::string(77, ' '));
  EXPECT_FALSE(hostExists("MESS05.000"));
}

TEST_F(StatusLimits, AFileThatNamesNoSenderIsNotListed) {
  writeHost("MESS05.000", "??garbage\r\n" + nobody + "\r\nNot from anyone\r\n");
  writeHost("MESS05.001", "");
  putMessage("MESS07.000", 3, {"Mine"});
  Snap page;
  hm.call(take(page));
  hm.type("\r");
  ASSERT_TRUE(status());
  EXPECT_TRUE(page.rowHas(4, "Mine"));
  EXPECT_EQ(page.textAt(5, 2, 77), std::string(77, ' '));
  EXPECT_FALSE(page.pageHas("Not from anyone"));
}

}  // namespace
}  // namespace messages
