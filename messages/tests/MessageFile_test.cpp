/*
 * Checks the message store from both ends: messages written through it are compared byte for byte
 * with the host file, and files placed on the host by hand are read back through it. A copy is one
 * file per recipient, named by recipient and sequence number, holding a header line, a line of 64
 * recipient marks and up to ten text lines. The fixture's tests share a shell on a headless
 * machine, whose settings choose the data directory and whose clock supplies the header. The last
 * two tests call the name and file parsers directly on strings, without a machine.
 */
#include "messages/MessageFile.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>

#include "platform/Headless.h"
#include "shell/tests/ShellFixture.h"

namespace messages {
namespace {

namespace fs = std::filesystem;

class MessageStore : public shelltest::MenuDirTest {
 public:
  // The clock is set to a known time so that the header can be compared as literal text, here "
  // 1-01-1990  9:05:07 am" after the sender.
  MessageStore() { hm.setTime({1990, 1, 1, 9, 5, 7}); }
  // Takes pairs of line index and text; an index left out stays an empty line, so {0, 2} gives
  // three lines with a blank one between.
  static MessageText text(std::initializer_list<std::pair<int, std::string>> lines) {
    MessageText t;
    for (const auto& [k, line] : lines) t.setLine(k, line);
    return t;
  }

  const std::string everyone = std::string(64, 'X');
};

// The name is drive, directory and MESSrr.sss, with the recipient padded to two digits and the
// sequence to three. The directory setting carries its own closing backslash.
TEST_F(MessageStore, FileNamesFollowTheDataDirectory) {
  EXPECT_EQ(messageFileName(s.settings, 5, 2), "C:\\MENUDIR\\MESS05.002");
  s.settings.dataDrive = 'D';
  s.settings.dataDirectory = "\\OFFICE\\";
  EXPECT_EQ(messageFileName(s.settings, 63, 100), "D:\\OFFICE\\MESS63.100");
}

TEST_F(MessageStore, WritesTheHeaderRecipientLineAndTextExactly) {
  // The last two arguments are recipient, then sender: 3 goes into the file name and 5 into the
  // header.
  WriteResult r = writeMessageCopy(s, text({{0, "Hello"}, {2, "Third line"}}), everyone, 3, 5);
  ASSERT_TRUE(r.sent());
  EXPECT_EQ(r.sequence, 0);
  EXPECT_EQ(readHost("MESS03.000"),
            "05 1-01-1990  9:05:07 am\r\n" + everyone + "\r\nHello\r\n\r\nThird line\r\n");
  StoredMessage m = readMessageCopy(s, 3, 0);
  EXPECT_EQ(m.lineCount, 3);
  EXPECT_EQ(m.sender, 5);
  EXPECT_EQ(m.dateTime, " 1-01-1990  9:05:07 am");
  EXPECT_EQ(m.recipients, everyone);
  EXPECT_EQ(m.text.line(0), "Hello");
  EXPECT_EQ(m.text.line(1), "");
  EXPECT_EQ(m.text.line(2), "Third line");
}

// Four marks get 60 blanks and 70 marks lose six, so the text always starts after a recipient line
// of the same width.
TEST_F(MessageStore, RecipientLineIsPaddedOrCutTo64) {
  writeMessageCopy(s, text({{0, "x"}}), "X  X", 1, 0);
  writeMessageCopy(s, text({{0, "x"}}), std::string(70, 'X'), 1, 0);
  EXPECT_EQ(readMessageCopy(s, 1, 0).recipients, "X  X" + std::string(60, ' '));
  EXPECT_EQ(readMessageCopy(s, 1, 1).recipients, everyone);
}

// With 000, 001 and 003 taken, the first write fills the gap at 002 and the next one goes on to
// 004.
TEST_F(MessageStore, SequenceNumbersFillGapsFirst) {
  for (const char* n : {"MESS03.000", "MESS03.001", "MESS03.003", "MESS04.000"}) writeHost(n, "x");
  MessageText t = text({{0, "hi"}});
  EXPECT_EQ(writeMessageCopy(s, t, everyone, 3, 0).sequence, 2);
  EXPECT_EQ(writeMessageCopy(s, t, everyone, 3, 0).sequence, 4);
  EXPECT_EQ(writeMessageCopy(s, t, everyone, 5, 0).sequence, 0);  // numbered per recipient
  EXPECT_TRUE(fs::exists(hostFile("MESS03.002")));
  EXPECT_TRUE(fs::exists(hostFile("MESS03.004")));
}

struct ClockCase {
  platform::DateTime when;
  int order;
  const char* header;
};

// The header is 24 characters at any hour and in any date order: two for the sender, ten for the
// date, a blank and eleven for the time. Hour 0 is shown as 12 am and hour 12 as 12 pm. Orders 0,
// 1 and 2 put month, day or year first.
TEST_F(MessageStore, HeaderTextsAtTheTurnsOfTheDayAndInEveryDateOrder) {
  const ClockCase cases[] = {
      {{1990, 3, 9, 0, 30, 15}, 0, "07 3-09-1990 12:30:15 am"},
      {{1990, 3, 9, 12, 5, 0}, 0, "07 3-09-1990 12:05:00 pm"},
      {{1990, 3, 9, 13, 7, 9}, 0, "07 3-09-1990  1:07:09 pm"},
      {{1990, 3, 9, 23, 59, 59}, 0, "07 3-09-1990 11:59:59 pm"},
      {{1990, 3, 9, 13, 7, 9}, 1, "07 9-03-1990  1:07:09 pm"},
      {{1990, 3, 9, 13, 7, 9}, 2, "071990-03-09  1:07:09 pm"},
      {{2026, 12, 22, 9, 0, 0}, 1, "0722-12-2026  9:00:00 am"},
  };
  // Follows the writer's numbering: recipient 2 starts without messages and gains one per case, so
  // the case index is also the sequence number.
  int seq = 0;
  for (const ClockCase& c : cases) {
    hm.setTime(c.when);
    hm.setDateOrder(c.order);
    ASSERT_TRUE(writeMessageCopy(s, text({{0, "t"}}), everyone, 2, 7).sent());
    // Dropping 11 characters removes "C:\MENUDIR\" and leaves the bare name that readHost takes.
    std::string bytes = readHost(messageFileName(s.settings, 2, seq).substr(11)).value_or("");
    std::string header = bytes.substr(0, bytes.find('\r'));
    EXPECT_EQ(header, c.header);
    EXPECT_EQ(header.size(), 24u);
    EXPECT_EQ(readMessageCopy(s, 2, seq).dateTime, std::string(c.header).substr(2));
    ++seq;
  }
}

TEST_F(MessageStore, A72CharacterLineIsKeptAndALongerOneCut) {
  std::string line72(72, 'k');
  writeMessageCopy(s, text({{0, line72}}), everyone, 8, 1);
  EXPECT_EQ(readMessageCopy(s, 8, 0).text.line(0), line72);
  // Placed on the host directly, so that all 200 characters reach the reader; it keeps the first
  // 72 and drops the rest up to the line end.
  writeHost("MESS08.001", "01 1-01-1990  9:05:07 am\r\n" + everyone + "\r\n" +
                              std::string(200, 'L') + "\r\nsecond\r\n");
  StoredMessage m = readMessageCopy(s, 8, 1);
  EXPECT_EQ(m.lineCount, 2);  // the over-long line stays one line
  EXPECT_EQ(m.text.line(0), std::string(72, 'L'));
  EXPECT_EQ(m.text.line(1), "second");
}

// Fourteen lines are stored; the reader stops after index 9 and reports ten, not the number in the
// file.
TEST_F(MessageStore, ReadsAtMostTenTextLines) {
  std::string bytes = "02 1-01-1990  9:05:07 am\r\n" + everyone + "\r\n";
  for (int i = 0; i < 14; ++i) bytes += "line " + std::to_string(i) + "\r\n";
  writeHost("MESS09.000", bytes);
  StoredMessage m = readMessageCopy(s, 9, 0);
  EXPECT_EQ(m.lineCount, 10);
  EXPECT_EQ(m.text.line(9), "line 9");
}

TEST_F(MessageStore, CountIncludesEveryExtensionAndOnlyThatOperator) {
  for (const char* n : {"MESS03.000", "MESS03.ABC", "MESS03.101", "MESS03.999", "MESS30.000",
                        "MESS3.000", "MESS033.000", "MESS03"})
    writeHost(n, "x");
  fs::create_directory(hostFile("MESS03.DIR"));
  writeHost(".MESS03.HID", "x");  // a hidden host file is no DOS name of this pattern
  // .000 .ABC .101 .999, the directory, and MESS03 (".*" matches no extension, as in DOS).
  EXPECT_EQ(countWaitingMessages(s, 3), 6);
  // Without an operator argument the count is for the operator of the session, here 30, who has
  // one file.
  s.session.operatorNumber = 30;
  EXPECT_EQ(countWaitingMessages(s), 1);
  EXPECT_EQ(countWaitingMessages(s, 12), 0);
}

TEST_F(MessageStore, CountAndListOnAMissingDataDirectoryAreEmpty) {
  s.settings.dataDirectory = "\\NOWHERE\\";
  EXPECT_EQ(countWaitingMessages(s, 0), 0);
  EXPECT_TRUE(listMessageFiles(s).empty());
  s.settings.dataDrive = 'Q';  // no such drive
  EXPECT_EQ(countWaitingMessages(s, 0), 0);
}

TEST_F(MessageStore, ListAndDelete) {
  for (const char* n : {"MESS01.000", "MESS02.005", "MENU.DAT"}) writeHost(n, "x");
  // Collected in a set, because the order of a directory listing is not fixed.
  std::set<std::string> names;
  for (const std::string& n : listMessageFiles(s)) names.insert(n);
  EXPECT_EQ(names, (std::set<std::string>{"MESS01.000", "MESS02.005"}));
  deleteMessageCopy(s, 1, 0);
  deleteMessageFile(s, "MESS02.005");
  deleteMessageCopy(s, 1, 0);  // already gone: nothing happens
  EXPECT_TRUE(listMessageFiles(s).empty());
  EXPECT_TRUE(fs::exists(hostFile("MENU.DAT")));
}

// A message without text is refused with an outcome of its own, and no file is left for the
// recipient to count.
TEST_F(MessageStore, TenEmptyLinesAreNotWritten) {
  WriteResult r = writeMessageCopy(s, MessageText{}, everyone, 4, 0);
  EXPECT_EQ(r.outcome, WriteOutcome::emptyText);
  EXPECT_FALSE(r.sent());
  EXPECT_EQ(countWaitingMessages(s, 4), 0);
}

TEST_F(MessageStore, AMissingDataDirectoryIsNotReportedAsSent) {
  s.settings.dataDirectory = "\\GONE\\";
  WriteResult r = writeMessageCopy(s, text({{0, "x"}}), everyone, 4, 0);
  EXPECT_EQ(r.outcome, WriteOutcome::notCreated);
  EXPECT_FALSE(notSentText(r, 4).empty());
}

TEST_F(MessageStore, AFullMailboxIsNotReportedAsSentAndTheOperatorIsTold) {
  // Takes all the numbers a three-digit extension can hold, 000 to 999, so the writer finds none
  // free.
  for (int i = 0; i <= 999; ++i) {
    char n[16];
    std::snprintf(n, sizeof n, "MESS06.%03d", i);
    writeHost(n, "x");
  }
  std::string shown;
  // Queued before the write, because that call waits at its message box: the script reads row 12
  // while the box is up, then presses Enter to let the call return.
  hm.after(100).call([&](platform::HeadlessMachine& m) { shown = m.row(12); }).key(28, 13);
  WriteResult r = writeMessageCopyOrTell(s, text({{0, "x"}}), everyone, 6, 0);
  EXPECT_EQ(r.outcome, WriteOutcome::noFreeNumber);
  EXPECT_NE(shown.find("MESSAGE NOT SENT TO 06"), std::string::npos) << shown;
  EXPECT_EQ(hm.bells(), 1);
  // Still 1000: the refused message neither added a file nor removed one.
  EXPECT_EQ(countWaitingMessages(s, 6), 1000);
}

// The directory occupies number 000, so the writer moves on to 001 as it would past an existing
// copy.
TEST_F(MessageStore, AHostDirectoryNamedLikeACopyIsSkippedByTheWriter) {
  fs::create_directory(hostFile("MESS07.000"));
  WriteResult r = writeMessageCopy(s, text({{0, "x"}}), everyone, 7, 0);
  EXPECT_EQ(r.sequence, 1);
  EXPECT_EQ(readMessageCopy(s, 7, 0).lineCount, 0);  // a directory reads as no message
}

// Two writers for one recipient at once, each a process with its own Dos:
// exclusive creation gives every copy its own number.
TEST_F(MessageStore, TwoProcessesWritingToOneRecipientBothKeepTheirMessages) {
  constexpr int perWriter = 150;
  std::string root = hm.root();
  // The pipe is the starting signal: each child blocks in read until the last write end is closed.
  int start[2];
  ASSERT_EQ(pipe(start), 0);
  pid_t children[2];
  for (int w = 0; w < 2; ++w) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // A child must close its own write end, or its read would never see the end of the pipe.
      close(start[1]);
      char go;
      if (read(start[0], &go, 1) < 0) _exit(100);  // both start when the pipe closes
      platform::HeadlessMachine own;  // only for its toolkit and clock
      platform::CriticalErrorHook hook;
      platform::Dos dos(platform::Dos::Options{root, {}, "writer"}, hook);
      // The child works on the parent's root through its own Dos and error hook, and borrows the
      // console, clock and other devices from its private headless machine.
      platform::Machine m{hook, dos, own.machine().console, own.machine().clock,
                          own.machine().printer, own.machine().processes, own.machine().audit};
      screen::Toolkit t{m};
      shell::Shell sh{t};
      int failures = 0;
      for (int i = 0; i < perWriter; ++i) {
        MessageText mt;
        mt.setLine(0, "writer " + std::to_string(w) + " copy " + std::to_string(i));
        failures += !writeMessageCopy(sh, mt, std::string(64, ' '), 11, w).sent();
      }
      // The exit status carries the number of failed writes; at most 150, it fits the eight bits
      // that waitpid reports. Using _exit keeps the child from going on into the rest of the test
      // program.
      _exit(failures);
    }
    children[w] = pid;
  }
  close(start[0]);
  // Closing the parent's write end, the last one open, releases both children together.
  close(start[1]);
  for (pid_t pid : children) {
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }
  EXPECT_EQ(countWaitingMessages(s, 11), 2 * perWriter);
  std::set<std::string> seen;
  // The 300 copies must fill numbers 0 to 299 without a gap, each with one whole line; 300
  // different texts then show that no copy overwrote another.
  for (int seq = 0; seq < 2 * perWriter; ++seq) {
    StoredMessage m = readMessageCopy(s, 11, seq);
    ASSERT_EQ(m.lineCount, 1) << seq;
    seen.insert(m.text.line(0));
  }
  EXPECT_EQ(seen.size(), static_cast<size_t>(2 * perWriter));
}

// Exactly two digits, a point and three digits are accepted. MESS05.ABC is refused here, though
// the waiting count includes files with such an extension.
TEST(MessageFileNames, ParsesRecipientAndSequence) {
  auto n = parseMessageFileName("MESS05.002");
  ASSERT_TRUE(n);
  EXPECT_EQ(n->recipient, 5);
  EXPECT_EQ(n->sequence, 2);
  for (const char* bad : {"MESS05.ABC", "MESS5.002", "MESS05.02", "MENU.DAT", "", "MESS05X002"})
    EXPECT_FALSE(parseMessageFileName(bad)) << bad;
}

// What parsing should yield for the bytes: the number of text lines, and the sender or -1 if the
// header names none.
struct BadFile {
  const char* name;
  std::string bytes;
  int lines;
  int sender;
};

// Damaged and foreign files never crash the reader and never give a sender
// outside the operator numbers.
TEST(MessageFileParse, DamagedFilesAreReadSafely) {
  std::string header = "12 1-01-1990  9:05:07 am\r\n";
  std::string recipients = std::string(64, 'X') + "\r\n";
  // The sender comes from the first two characters alone, so 5000 fours still give 44, while "-5"
  // and "99" give -1. The binary case passes its length of 14, since its zero bytes would
  // otherwise end the string; its third line counts as text.
  const BadFile cases[] = {
      {"empty", "", 0, -1},
      {"header only", header, 0, 12},
      {"header and recipients", header + recipients, 0, 12},
      {"no line end at all", "05", 0, 5},
      {"header without digits", "AB" + header.substr(2) + recipients + "text\r\n", 1, -1},
      {"negative sender", "-5" + header.substr(2) + recipients + "t\r\n", 1, -1},
      {"sender above 63", "99" + header.substr(2) + recipients + "t\r\n", 1, -1},
      {"blank and digit", " 7" + header.substr(2) + recipients + "t\r\n", 1, 7},
      {"binary bytes", std::string("\x00\xff\x01\r\n\x00\x00\x00\r\n\x80\x81\x82\n", 14), 1, -1},
      {"Ctrl-Z ends the file", header + recipients + "one\r\n\x1A" + "two\r\n", 1, 12},
      {"bare line feeds", "03x\n" + std::string(64, ' ') + "\nA\nB\n", 2, 3},
      {"over-long header", std::string(5000, '4') + "\r\n" + recipients + "t\r\n", 1, 44},
      {"over-long recipient line", header + std::string(9000, 'X') + "\r\nt\r\n", 1, 12},
      {"last line without line end", header + recipients + "tail", 1, 12},
  };
  for (const BadFile& c : cases) {
    StoredMessage m = parseMessageFile(c.bytes);
    EXPECT_EQ(m.lineCount, c.lines) << c.name;
    EXPECT_EQ(m.sender, c.sender) << c.name;
    // The widths hold even for over-long input: 22 for date and time, which is the 24-character
    // header less the sender, 64 for the marks and 72 for a text line, including lines that were
    // not filled.
    EXPECT_LE(m.dateTime.size(), 22u) << c.name;
    EXPECT_LE(m.recipients.size(), 64u) << c.name;
    for (int k = 0; k < messageLines; ++k) EXPECT_LE(m.text.length(k), 72) << c.name;
  }
}

}  // namespace
}  // namespace messages
