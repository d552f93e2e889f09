// The files COMMAND.COM writes are whole or as they were: the target of ">"
// is written under a hidden name and put in its place when the command ends,
// so a kill or a full disk leaves the old file; and the temporary of a COPY
// that was killed goes with the next COPY into that folder.
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "ProcessorFixture.h"
#include "platform/tests/HostAccounts.h"
#include "platform/FileSystem.h"
#include "platform/HostIo.h"
#include "tests/support/FaultyFileSystem.h"

namespace {

namespace fs = std::filesystem;
using platformtest::Call;
using platformtest::CallInfo;
using platformtest::Verdict;

class WholeTargets : public platformtest::ProcessorTest {
 public:
  platformtest::FaultyFileSystem files;

  WholeTargets() {
    hm.setFileSystem(files);
    startProcessor({"PATH=/usr/bin:/bin"});
    file('C', "OLD.TXT", "the old text\r\n");
    file('C', "NEW.TXT", std::string(70000, 'n'));
  }
  ~WholeTargets() override { hm.setFileSystem(platform::host::kernel()); }
  std::vector<std::string> temporaries() {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(hm.hostPathOfDrive('C')))
      if (platform::host::isTemporaryName(e.path().filename().string())) out.push_back(e.path().string());
    return out;
  }
  // Runs the line in a child killed at the call after the one `at` names.
  int killedAfter(const std::string& line, const std::function<bool(const CallInfo&)>& at) {
    const pid_t child = fork();
    if (child == 0) {
      bool next = false;
      files.hook = [&](const CallInfo& c) {
        if (next) _exit(9);
        next = at(c);
        return Verdict::proceed();
      };
      cp->runLine(line);
      _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
};

TEST_F(WholeTargets, ACommandKilledWhileItWritesARedirectionLeavesTheOldFile) {
  // Killed just after the file the output goes to is opened: the old file
  // stays whole under its name, never emptied.
  ASSERT_EQ(killedAfter("ECHO the new text > C:\\OLD.TXT",
                        [](const CallInfo& c) { return c.call == Call::open && (c.flags & (O_WRONLY | O_RDWR)); }),
            9);
  EXPECT_EQ(bytes('C', "OLD.TXT"), "the old text\r\n");
  files.hook = nullptr;
  EXPECT_EQ(run("ECHO the new text > C:\\OLD.TXT"), "");
  EXPECT_EQ(bytes('C', "OLD.TXT"), "the new text \r\n");
  EXPECT_TRUE(temporaries().empty()) << "the killed one's temporary goes with the next";
}

TEST_F(WholeTargets, ARedirectionTheDiskCannotHoldLeavesTheOldFileAndSaysSo) {
  files.hook = platformtest::failing({Call::fsync}, ENOSPC);
  EXPECT_EQ(run("ECHO the new text > C:\\OLD.TXT"), "Insufficient disk space\n");
  files.hook = nullptr;
  EXPECT_EQ(bytes('C', "OLD.TXT"), "the old text\r\n");
  EXPECT_TRUE(temporaries().empty());
}

// A folder that takes no new name for this account, holding a file it may
// write: ">" writes that file in place, as it always could.
TEST_F(WholeTargets, AFileTheAccountMayWriteInAFolderItMayNotStillTakesARedirection) {
  REQUIRE_ROOT_FOR_ACCOUNTS();
  constexpr uid_t kOther = 61521;
  files.hook = nullptr;
  fs::create_directories(host('C', "SHUT"));
  file('C', "SHUT/LOG.TXT", "old\r\n");
  ASSERT_EQ(chmod(hm.root().c_str(), 0755), 0);
  ASSERT_EQ(chmod(hm.hostPathOfDrive('C').c_str(), 0755), 0);
  ASSERT_EQ(chmod(host('C', "SHUT").c_str(), 0755), 0);
  ASSERT_EQ(chown(host('C', "SHUT/LOG.TXT").c_str(), kOther, kOther), 0);
  ASSERT_EQ(chmod(host('C', "SHUT/LOG.TXT").c_str(), 0644), 0);
  EXPECT_TRUE(platformtest::asAccount(kOther, kOther, [&] {
    cp->runLine("ECHO written > C:\\SHUT\\LOG.TXT");
    return true;
  }));
  EXPECT_EQ(output(), "");
  EXPECT_EQ(bytes('C', "SHUT/LOG.TXT"), "written \r\n");
}

TEST_F(WholeTargets, TheTemporaryOfAKilledCopyGoesWithTheNextCopyIntoTheFolder) {
  ASSERT_EQ(killedAfter("COPY C:\\NEW.TXT C:\\OLD.TXT", [](const CallInfo& c) { return c.call == Call::write; }), 9);
  EXPECT_EQ(bytes('C', "OLD.TXT"), "the old text\r\n");
  ASSERT_EQ(temporaries().size(), 1u);
  files.hook = nullptr;
  file('C', "OTHER.TXT", "other");
  EXPECT_EQ(run("COPY C:\\OTHER.TXT C:\\COPY.TXT"), "        1 file(s) copied\n");
  EXPECT_TRUE(temporaries().empty());
}

}  // namespace
