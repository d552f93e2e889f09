// Two hosts on one data directory at once: messages sent to one recipient
// from both are all kept, whole, under numbers of their own; usage records
// appended from both read back whole; a temporary file of the other host is
// never swept as dead; a number the other host takes while this one links
// (reported as EPERM, as a network mount does) is passed over.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <map>
#include <set>

#include "messages/MessageFile.h"
#include "messages/tests/MessagingFixture.h"
#include "platform/Dos.h"
#include "platform/tests/FaultyFileSystem.h"
#include "platform/tests/OtherHost.h"
#include "shell/UsageFile.h"

namespace messages {
namespace {

using platformtest::resultOf;
using platformtest::startOnHost;

class SeveralHostsMessages : public msgtest::MessagingTest {
 public:
  SeveralHostsMessages() {
    setOperators({{0, "BOSS"}, {3, "ANN"}, {4, "BEN"}, {7, "DORA"}});
    logIn(3);
  }
  ~SeveralHostsMessages() override { hm.setFileSystem(platform::host::kernel()); }

  platformtest::FaultyFileSystem files;

  static MessageText textOf(const std::string& line) {
    MessageText t;
    t.setLine(0, line);
    return t;
  }
  // The tag a host's temporary files carry (FNV-1a of its name, as the host layer makes it).
  static std::string tagOf(const std::string& host) {
    uint32_t h = 2166136261u;
    for (unsigned char c : host) h = (h ^ c) * 16777619u;
    char out[9];
    std::snprintf(out, sizeof out, "%08x", h);
    return out;
  }
};

constexpr const char* kUsage = "C:\\MENUDIR\\USEM06.Y93";

TEST_F(SeveralHostsMessages, SendsAndUsageRecordsFromBothAtOnceAreAllKeptWhole) {
  if (std::string why = platformtest::whyNoHostNames(); !why.empty()) GTEST_SKIP() << why;
  constexpr int perHost = 150;
  const std::vector<std::string> hosts{"office-a", "office-b"};
  platformtest::StartLine start;
  std::vector<pid_t> children;
  for (size_t h = 0; h < hosts.size(); ++h)
    children.push_back(startOnHost(hosts[h], [&, h] {
      start.go();
      const int sender = h == 0 ? 3 : 4;
      for (int i = 0; i < perHost; ++i) {
        // Lines of varying length, so that a mixed or torn copy would show.
        const std::string line = hosts[h] + " copy " + std::to_string(i) + " " + std::string(i % 50, 'a' + h);
        if (!writeMessageCopy(s, textOf(line), nobody, 7, sender).sent()) return 1;
        if (!s.dos().appendFile(kUsage, shell::encodeUsageRecord("0" + std::to_string(sender) + "-", line, 739000000 + i, i + 1)))
          return 2;
      }
      return 0;
    }));
  start.open();
  for (pid_t p : children) ASSERT_EQ(resultOf(p), 0);

  const std::vector<std::string> files = messageFiles();
  ASSERT_EQ(files.size(), 2u * perHost);
  std::map<int, std::set<std::string>> linesOf;  // by sender
  for (int n = 0; n < 2 * perHost; ++n) {
    const StoredMessage m = readMessageCopy(s, 7, n);
    ASSERT_EQ(m.lineCount, 1) << n;
    ASSERT_TRUE(m.sender == 3 || m.sender == 4) << n;
    const std::string& host = hosts[m.sender == 3 ? 0 : 1];
    EXPECT_EQ(m.text.line(0).rfind(host + " copy ", 0), 0u) << n << ": " << m.text.line(0);
    linesOf[m.sender].insert(m.text.line(0));
  }
  EXPECT_EQ(linesOf[3].size(), static_cast<size_t>(perHost));  // none lost, none twice
  EXPECT_EQ(linesOf[4].size(), static_cast<size_t>(perHost));
  EXPECT_EQ(countWaitingMessages(s, 7), 2 * perHost);
  EXPECT_TRUE(dataFiles(".zvtmp-").empty());

  shell::UsageFileContents usage = shell::decodeUsageFile(readHost("USEM06.Y93").value_or(""));
  EXPECT_EQ(usage.skippedLines, 0u);
  ASSERT_EQ(usage.records.size(), 2u * perHost);
  std::map<int, int> nextOf;  // each host's records in its own order
  for (const shell::UsageRecord& r : usage.records) {
    const int h = r.operatorNumber == 3 ? 0 : 1;
    ASSERT_TRUE(r.operatorNumber == 3 || r.operatorNumber == 4);
    const int i = nextOf[h]++;
    EXPECT_EQ(r.description, hosts[h] + " copy " + std::to_string(i) + " " + std::string(i % 50, 'a' + h));
    EXPECT_EQ(r.startTime, 739000000 + i);
    EXPECT_EQ(r.seconds, i + 1);
  }
}

TEST_F(SeveralHostsMessages, OnlyThisHostsDeadWritersTemporaryFilesAreSwept) {
  if (std::string why = platformtest::whyNoHostNames(); !why.empty()) GTEST_SKIP() << why;
  // A writer on each host killed once its copy is written but before it is named.
  for (const char* host : {"office-a", "office-b"}) {
    pid_t killed = startOnHost(host, [&] {
      files.hook = platformtest::beforeEachLink([](const std::string&) {
        kill(getpid(), SIGKILL);
        return 0;
      });
      hm.setFileSystem(files);
      writeMessageCopy(s, textOf("Never sent"), nobody, 7, 3);
      return 1;
    });
    ASSERT_EQ(resultOf(killed), 128 + SIGKILL) << host;
  }
  auto leftBy = [&](const std::string& host) {
    size_t n = 0;
    for (const std::string& name : dataFiles(".zvtmp-" + tagOf(host) + "-")) n += !name.empty();
    return n;
  };
  ASSERT_NE(tagOf("office-a"), tagOf("office-b"));
  ASSERT_EQ(leftBy("office-a"), 1u) << "each host's writer tags its file with its own host";
  ASSERT_EQ(leftBy("office-b"), 1u) << "each host's writer tags its file with its own host";

  // The next copy written on host A sweeps A's dead writer's file, not B's:
  // that one's process may be alive on a host A cannot see.
  ASSERT_EQ(resultOf(startOnHost("office-a", [&] { return writeMessageCopy(s, textOf("From A"), nobody, 7, 3).sent() ? 0 : 1; })), 0);
  EXPECT_EQ(leftBy("office-a"), 0u);
  EXPECT_EQ(leftBy("office-b"), 1u);
  EXPECT_EQ(messageFiles(), (std::vector<std::string>{"MESS07.000"}));

  // On host B the same write sweeps it.
  ASSERT_EQ(resultOf(startOnHost("office-b", [&] { return writeMessageCopy(s, textOf("From B"), nobody, 7, 4).sent() ? 0 : 1; })), 0);
  EXPECT_TRUE(dataFiles(".zvtmp-").empty());
  EXPECT_EQ(messageFiles(), (std::vector<std::string>{"MESS07.000", "MESS07.001"}));
}

// Host A's link of its copy fails with EPERM because host B took the number
// in between (its own copy, written for real): A takes the next number, says
// nothing, and both copies are kept.
TEST_F(SeveralHostsMessages, ANumberTheOtherHostTookWhileThisOneLinkedIsPassedOver) {
  if (std::string why = platformtest::whyNoHostNames(); !why.empty()) GTEST_SKIP() << why;
  int toB[2], toA[2];
  ASSERT_EQ(pipe(toB), 0);
  ASSERT_EQ(pipe(toA), 0);
  pid_t b = startOnHost("office-b", [&] {
    char c;
    if (read(toB[0], &c, 1) != 1) return 3;
    WriteResult r = writeMessageCopy(s, textOf("From B, first"), nobody, 7, 4);
    if (write(toA[1], "x", 1) != 1) return 4;
    return r.sent() && r.sequence == 0 ? 0 : 1;
  });
  pid_t a = startOnHost("office-a", [&] {
    int calls = 0;
    hm.setFileSystem(files);
    files.hook = platformtest::beforeEachLink([&](const std::string& target) {
      if (calls++ > 0) return 0;
      char c;
      if (write(toB[1], "x", 1) != 1 || read(toA[0], &c, 1) != 1) return EIO;
      return access(target.c_str(), F_OK) == 0 ? EPERM : EIO;  // the number is B's now
    });
    int errors = 0;
    s.machine().criticalErrors.install([&](const platform::CriticalError&) { ++errors; });
    WriteResult r;
    if (!run([&] { r = writeMessageCopyOrTell(s, textOf("From A"), nobody, 7, 3); })) return 5;
    if (!hm.scriptDone() || errors != 0) return 6;  // no box, no disk error
    return r.sent() && r.sequence == 1 ? 0 : 1;
  });
  EXPECT_EQ(resultOf(b), 0);
  EXPECT_EQ(resultOf(a), 0);
  EXPECT_EQ(messageFiles(), (std::vector<std::string>{"MESS07.000", "MESS07.001"}));
  EXPECT_EQ(readMessageCopy(s, 7, 0).text.line(0), "From B, first");
  EXPECT_EQ(readMessageCopy(s, 7, 1).text.line(0), "From A");
  EXPECT_EQ(readMessageCopy(s, 7, 0).sender, 4);
  EXPECT_EQ(readMessageCopy(s, 7, 1).sender, 3);
  EXPECT_TRUE(dataFiles(".zvtmp-").empty());
}

}  // namespace
}  // namespace messages
