// One data directory used directly and through a local sshfs mount (a
// stand-in for a network share; a real sshd on a local port, a throwaway
// account, as root): messages sent from both sides at once are all kept
// whole, each side counts what the other sent, files rewritten on one side
// are read on the other, and a number the other side holds is passed over
// through the mount without a disk error, whatever the mount answers the link
// with (EEXIST from a server with hard links, EPERM from others).
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>

#include "messages/MessageFile.h"
#include "platform/Dos.h"
#include "platform/Headless.h"
#include "screen/Toolkit.h"
#include "shell/OperatorFile.h"
#include "shell/Shell.h"
#include "tests/support/LocalSshfs.h"

namespace messages {
namespace {

namespace fs = std::filesystem;

// A shell on a machine whose root is `root`: the folder itself or the mount.
struct Side {
  platform::HeadlessMachine hm;
  screen::Toolkit ui{hm.machine()};
  shell::Shell s{ui};
  Side(const std::string& root, const std::string& session) : hm(root, session) {
    for (int k : {3, 4, 7}) {
      s.operators.records[k].name = "OP" + std::to_string(k);
      s.operators.records[k].password = "PW" + std::to_string(k);
    }
    shell::rebuildOperatorList(s);
    s.machine().criticalErrors.install([this](const platform::CriticalError&) { ++errors; });
  }
  int errors = 0;
};

MessageText textOf(const std::string& line) {
  MessageText t;
  t.setLine(0, line);
  return t;
}

const std::string nobody(64, ' ');

class MessagesOverSshfs : public ::testing::Test {
 protected:
  harness::LocalSshfs mount_;
  std::string share, mnt;

  void SetUp() override {
    if (std::string why = mount_.start(); !why.empty()) GTEST_SKIP() << why;
    share = mount_.share;
    mnt = mount_.mnt;
    ASSERT_TRUE(mount_.asTheAccount([&] {
      fs::create_directories(share + "/C/MENUDIR");
      fs::create_directories(share + "/A");
      return true;
    }));
    ASSERT_TRUE(fs::is_directory(mnt + "/C/MENUDIR"));
  }
  void becomeTheAccount() const { mount_.becomeTheAccount(); }
  bool directly(const std::function<bool()>& work) const { return mount_.asTheAccount(work); }
  static std::string slurp(const std::string& path) { return harness::LocalSshfs::slurp(path); }

  std::vector<std::string> messageNames() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(share + "/C/MENUDIR"))
      if (e.path().filename().string().rfind("MESS", 0) == 0) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST_F(MessagesOverSshfs, SendsFromBothSidesAtOnceAreAllKeptAndCountedOnBoth) {
  constexpr int perSide = 60;
  int go[2];
  ASSERT_EQ(pipe(go), 0);
  std::vector<pid_t> writers;
  for (int side = 0; side < 2; ++side) {
    pid_t pid = fork();
    if (pid == 0) {
      close(go[1]);
      if (side == 0) becomeTheAccount();
      Side here(side == 0 ? share : mnt, side == 0 ? "direct" : "mount");
      char c;
      while (read(go[0], &c, 1) < 0) {
      }
      for (int i = 0; i < perSide; ++i) {
        const std::string line = std::string(side == 0 ? "direct" : "mount") + " copy " + std::to_string(i);
        if (!writeMessageCopy(here.s, textOf(line), nobody, 7, side == 0 ? 3 : 4).sent()) _exit(1);
      }
      _exit(here.errors == 0 ? 0 : 2);
    }
    writers.push_back(pid);
  }
  close(go[0]);
  close(go[1]);
  for (pid_t p : writers) {
    int status = 0;
    ASSERT_EQ(waitpid(p, &status, 0), p);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
  ASSERT_EQ(messageNames().size(), 2u * perSide);
  Side direct(share, "direct"), over(mnt, "mount");
  std::set<std::string> lines;
  for (int n = 0; n < 2 * perSide; ++n) {
    const StoredMessage m = readMessageCopy(over.s, 7, n);
    ASSERT_EQ(m.lineCount, 1) << n;
    EXPECT_EQ(m.text.line(0).rfind(m.sender == 3 ? "direct copy " : "mount copy ", 0), 0u) << m.text.line(0);
    lines.insert(m.text.line(0));
  }
  EXPECT_EQ(lines.size(), 2u * perSide);  // none lost, none mixed, none twice
  EXPECT_EQ(countWaitingMessages(direct.s, 7), 2 * perSide);
  EXPECT_EQ(countWaitingMessages(over.s, 7), 2 * perSide);
  EXPECT_EQ(direct.errors + over.errors, 0);
}

TEST_F(MessagesOverSshfs, FilesRewrittenOnOneSideAreReadOnTheOther) {
  Side over(mnt, "mount");
  std::string table(shell::operatorFileSize, '\0');
  for (char version : {'1', '2', '3', '4'}) {
    SCOPED_TRACE(version);
    table[0] = version;
    if (version % 2) {
      ASSERT_TRUE(directly([&] {
        Side direct(share, "direct");
        return direct.hm.dos().replaceFile("C:\\MENUDIR\\MENU.DAT", table) && direct.errors == 0;
      }));
      EXPECT_TRUE(over.hm.dos().readFile("C:\\MENUDIR\\MENU.DAT") == table);
    } else {
      ASSERT_TRUE(over.hm.dos().replaceFile("C:\\MENUDIR\\MENU.DAT", table));
      EXPECT_TRUE(directly([&] {
        Side direct(share, "direct");
        return direct.hm.dos().readFile("C:\\MENUDIR\\MENU.DAT") == table;
      }));
    }
  }
  EXPECT_EQ(over.errors, 0);
}

TEST_F(MessagesOverSshfs, ANumberTakenOnTheOtherSideIsPassedOverThroughTheMount) {
  Side direct(share, "direct"), over(mnt, "mount");
  ASSERT_TRUE(writeMessageCopy(direct.s, textOf("Sent here first"), nobody, 7, 3).sent());
  // What the mount says to a link onto a name that is there.
  std::ofstream(mnt + "/C/MENUDIR/probe") << "x";
  const int linked = link((mnt + "/C/MENUDIR/probe").c_str(), (mnt + "/C/MENUDIR/MESS07.000").c_str());
  const int error = errno;
  fs::remove(mnt + "/C/MENUDIR/probe");
  ASSERT_NE(linked, 0);
  RecordProperty("link_onto_a_taken_name", strerror(error));
  std::printf("a link onto a taken name over the mount: %s\n", strerror(error));
  // The number the other side holds is passed over without a disk error.
  const platform::Dos::Published p =
      over.hm.dos().publishNew("C:\\MENUDIR\\", {"MESS07.000", "MESS07.001"}, "mine");
  ASSERT_EQ(p.outcome, platform::Dos::Published::Outcome::published) << strerror(error);
  EXPECT_EQ(p.index, 1u);
  EXPECT_EQ(readMessageCopy(direct.s, 7, 0).text.line(0), "Sent here first");
  EXPECT_EQ(slurp(share + "/C/MENUDIR/MESS07.001"), "mine");
  EXPECT_EQ(over.errors, 0);
  EXPECT_EQ(messageNames(), (std::vector<std::string>{"MESS07.000", "MESS07.001"}));
}

}  // namespace
}  // namespace messages
