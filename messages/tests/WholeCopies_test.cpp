// Message copies appear under their MESSnn.nnn names only whole: writers
// racing for numbers keep every copy unmixed, a writer killed before its copy
// got its name leaves nothing that counts or lists, and a name another host
// took (reported as EPERM by a network mount) is passed over without a word.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <set>

#include "messages/MessageFile.h"
#include "messages/MessageStatus.h"
#include "messages/tests/MessagingFixture.h"
#include "platform/Dos.h"
#include "platform/tests/FaultyFileSystem.h"

namespace messages {
namespace {

class WholeCopies : public msgtest::MessagingTest {
 public:
  RecipientGroups groups;

  WholeCopies() {
    setOperators({{0, "BOSS"}, {3, "ANN"}, {7, "DORA"}});
    logIn(3);
  }
  ~WholeCopies() override { hm.setFileSystem(platform::host::kernel()); }

  platformtest::FaultyFileSystem files;

  static MessageText textOf(const std::string& line) {
    MessageText t;
    t.setLine(0, line);
    return t;
  }
  // Runs `work` in a forked child that ends without running destructors
  // (which would remove the machine's folder); returns its wait status.
  static pid_t spawn(const std::function<void()>& work) {
    pid_t pid = fork();
    if (pid == 0) {
      work();
      _exit(0);
    }
    return pid;
  }
  static int reap(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
  }
};

TEST_F(WholeCopies, TwoWritersForOneRecipientKeepEveryCopyUnderANumberOfItsOwn) {
  constexpr int perWriter = 200;
  std::vector<pid_t> writers;
  for (int w = 0; w < 2; ++w)
    writers.push_back(spawn([&, w] {
      for (int i = 0; i < perWriter; ++i)
        if (!writeMessageCopy(s, textOf("writer " + std::to_string(w) + " copy " + std::to_string(i)),
                              nobody, 7, 3)
                 .sent())
          _exit(1);
    }));
  for (pid_t p : writers) {
    const int status = reap(p);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
  const std::vector<std::string> files = messageFiles();
  ASSERT_EQ(files.size(), 2u * perWriter);
  std::set<std::string> seen;
  for (int n = 0; n < 2 * perWriter; ++n) {
    char name[16];
    std::snprintf(name, sizeof name, "MESS07.%03d", n);
    const StoredMessage m = readMessageCopy(s, 7, n);
    ASSERT_EQ(m.lineCount, 1) << name;
    ASSERT_EQ(m.sender, 3) << name;
    seen.insert(m.text.line(0));
  }
  EXPECT_EQ(seen.size(), 2u * perWriter);  // none lost, none written twice, none mixed
  EXPECT_EQ(countWaitingMessages(s, 7), 2 * perWriter);
}

TEST_F(WholeCopies, AWriterKilledBeforeItsCopyIsNamedLeavesNoMessage) {
  putMessage("MESS07.000", 0, {"An earlier one"});
  const pid_t killed = spawn([&] {
    files.hook = platformtest::beforeEachLink([](const std::string&) {
      kill(getpid(), SIGKILL);  // the copy is written, its name not yet given
      return 0;
    });
    hm.setFileSystem(files);
    writeMessageCopy(s, textOf("Never shown"), nobody, 7, 3);
  });
  ASSERT_TRUE(WIFSIGNALED(reap(killed)));
  ASSERT_EQ(dataFiles(".zvtmp-").size(), 1u);
  EXPECT_EQ(messageFiles(), (std::vector<std::string>{"MESS07.000"}));
  EXPECT_EQ(countWaitingMessages(s, 7), 1);
  for (const std::string& name : listMessageFiles(s)) EXPECT_EQ(name, "MESS07.000");

  // The sender's status lists nothing of it.
  msgtest::Snap page;
  hm.call(msgtest::take(page));
  enter();
  ASSERT_TRUE(run([&] { messageStatus(s, groups); }));
  EXPECT_FALSE(page.pageHas("Never shown"));
  EXPECT_EQ(page.textAt(4, 2, 78), std::string(78, ' '));

  // The next copy written to the folder removes what the killed writer left.
  WriteResult r = writeMessageCopy(s, textOf("Sent whole"), nobody, 7, 3);
  ASSERT_TRUE(r.sent());
  EXPECT_EQ(r.sequence, 1);
  EXPECT_TRUE(dataFiles(".zvtmp-").empty());
  EXPECT_EQ(messageFiles(), (std::vector<std::string>{"MESS07.000", "MESS07.001"}));
}

TEST_F(WholeCopies, ANumberAnotherHostTookWithAnEpermIsPassedOverWithoutADiskError) {
  int calls = 0;
  const std::string theirs = messageBytes(0, nobody, {"From the other host"});
  hm.setFileSystem(files);
  files.hook = platformtest::beforeEachLink([&](const std::string& target) {
    if (calls++ > 0) return 0;
    std::FILE* f = std::fopen(target.c_str(), "wb");  // the other host's copy lands first
    std::fwrite(theirs.data(), 1, theirs.size(), f);
    std::fclose(f);
    return EPERM;
  });
  WriteResult r;
  ASSERT_TRUE(run([&] { r = writeMessageCopyOrTell(s, textOf("Mine"), nobody, 7, 3); }));
  EXPECT_TRUE(hm.scriptDone());  // no box and no critical error waited for a key
  ASSERT_TRUE(r.sent());
  EXPECT_EQ(r.sequence, 1);
  EXPECT_EQ(readHost("MESS07.000"), theirs);
  EXPECT_EQ(readMessageCopy(s, 7, 1).text.line(0), "Mine");
  EXPECT_EQ(messageFiles(), (std::vector<std::string>{"MESS07.000", "MESS07.001"}));
}

}  // namespace
}  // namespace messages
