// Usage records appended by several processes at once, and after a crash cut
// the file: every record reads back whole, none lost, none torn.
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/Dos.h"
#include "platform/tests/TempRoot.h"
#include "shell/UsageFile.h"

namespace fs = std::filesystem;
using platform::CriticalError;
using platform::CriticalErrorHook;
using platform::Dos;

namespace {

class UsageAppend : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(root_ / "C" / "MENUDIR");
    hook_.install([](const CriticalError&) {});
  }
  // Each call makes a new Dos over the same root_ under the given session name, so two of them
  // stand for two sessions sharing one drive C.
  Dos dos(const std::string& session) { return Dos(Dos::Options{root_.string(), {}, session}, hook_); }
  // Reads the host file directly rather than through Dos, so the checks see the bytes that reached
  // the disk.
  std::string usage() {
    return platformtest::readHost(root_ / "C" / "MENUDIR" / "USEM03.Y89");
  }
  platformtest::TempRoot root_{"zarvek-usage-append"};
  CriticalErrorHook hook_;
};

TEST_F(UsageAppend, WritersAtOnceLoseAndTearNothing) {
  constexpr int kWriters = 4, kRecords = 300;
  std::vector<pid_t> pids;
  for (int w = 0; w < kWriters; ++w) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // The Dos is built after the fork, so no writer shares one with another process.
      Dos d = dos("vm-w" + std::to_string(w) + "-pts-" + std::to_string(w));
      bool ok = true;
      for (int i = 0; i < kRecords; ++i) {
        // Long descriptions of varying length, so that torn writes would show.
        std::string description = "Writer " + std::to_string(w) + " " + std::string(20 + (i * 7) % 60, 'a' + w);
        // The append stands left of "&& ok", so it still runs after an earlier failure, and one
        // failure keeps ok false to the end.
        ok = d.appendFile("C:\\MENUDIR\\USEM03.Y89",
                          shell::encodeUsageRecord(std::to_string(10 + w) + "-", description, 605890800 + i, i + 1)) &&
             ok;
      }
      // _exit keeps the child from returning into the test runner and from running destructors of
      // objects copied from the parent, root_ among them.
      _exit(ok ? 0 : 1);
    }
    pids.push_back(pid);
  }
  // The file is read once all the writers have ended, so the count below is final.
  for (pid_t pid : pids) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  shell::UsageFileContents c = shell::decodeUsageFile(usage());
  EXPECT_EQ(c.skippedLines, 0u);
  ASSERT_EQ(c.records.size(), static_cast<size_t>(kWriters * kRecords));
  std::map<int, int> nextOf;  // each writer's records in its own order
  for (const shell::UsageRecord& r : c.records) {
    // Records of different writers may interleave, so operator number 10 + w tells whose record
    // this is, and nextOf counts up from 0 for each writer.
    int w = r.operatorNumber - 10;
    ASSERT_GE(w, 0);
    ASSERT_LT(w, kWriters);
    int i = nextOf[w]++;
    EXPECT_EQ(r.startTime, 605890800 + i);
    EXPECT_EQ(r.seconds, i + 1);
    EXPECT_EQ(r.description, "Writer " + std::to_string(w) + " " + std::string(20 + (i * 7) % 60, 'a' + w));
  }
}

TEST_F(UsageAppend, ARecordAfterACutTailReadsBackWhole) {
  // The record is 5 + 16 + 12 + 5 = 38 bytes long, so the cuts run from 1 to 37 bytes.
  const std::string whole = shell::encodeUsageRecord("00-", "Word Processor", 605890800, 60);
  // Every cut a crash could leave inside a record.
  for (size_t cut = 1; cut < whole.size(); ++cut) {
    platformtest::writeHost(root_ / "C" / "MENUDIR" / "USEM03.Y89", whole + whole.substr(0, cut));
    Dos d = dos("vm-alice-pts-3");
    ASSERT_TRUE(d.appendFile("C:\\MENUDIR\\USEM03.Y89", shell::encodeUsageRecord("07-", "Spreadsheet", 605890900, 45)));
    shell::UsageFileContents c = shell::decodeUsageFile(usage());
    // At least two, not exactly two: a tail that lost just its last few bytes may still read as a
    // record of its own.
    ASSERT_GE(c.records.size(), 2u) << "cut at " << cut;
    EXPECT_EQ(c.records.front().description, "Word Processor");
    const shell::UsageRecord& last = c.records.back();
    EXPECT_EQ(last.operatorNumber, 7) << "cut at " << cut;
    EXPECT_EQ(last.description, "Spreadsheet") << "cut at " << cut;
    EXPECT_EQ(last.startTime, 605890900) << "cut at " << cut;
    EXPECT_EQ(last.seconds, 45) << "cut at " << cut;
  }
}

}  // namespace
