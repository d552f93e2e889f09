// An MTMP.BAT that has run is gone as a name at once, so that it never runs
// again, and its file is freed while the next program runs.
#include <filesystem>
#include <string>
#include <vector>

#include "ProcessorFixture.h"
#include "platform/HostIo.h"

namespace {

class MtmpRemoval : public platformtest::ProcessorTest {
 public:
  MtmpRemoval() {
    startProcessor({"PATH=/usr/bin:/bin", "HOME=/root"});
    std::filesystem::create_directories(host('C', "MENUDIR"));
    program('C', "MENUDIR/QUIET.COM", "echo quiet\n");
    mtmpHost = *dos.hostPath("C:\\MENUDIR\\MTMP.BAT");
    folder = std::filesystem::path(mtmpHost).parent_path();
    std::filesystem::create_directories(folder);
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
  }
  size_t hiddenCopies() const {
    size_t n = 0;
    for (const auto& e : std::filesystem::directory_iterator(folder))
      if (platform::host::isTemporaryName(e.path().filename().string())) ++n;
    return n;
  }
  std::string mtmpHost;
  std::filesystem::path folder;
};

TEST_F(MtmpRemoval, TheFileThatRanGoesAsANameAtOnceAndIsFreedWhileTheNextProgramRuns) {
  platformtest::writeHost(mtmpHost, "@ECHO OFF\r\nECHO from the batch file\r\n");
  EXPECT_EQ(run("C:\\MENUDIR\\MTMP"), "from the batch file\n");
  EXPECT_FALSE(std::filesystem::exists(mtmpHost));
  EXPECT_FALSE(dos.exists("C:\\MENUDIR\\MTMP.BAT"));
  EXPECT_EQ(run("C:\\MENUDIR\\MTMP"), "Bad command or file name\n");
  EXPECT_EQ(hiddenCopies(), 1u);
  EXPECT_EQ(run("C:\\MENUDIR\\QUIET"), "quiet\n");
  EXPECT_EQ(hiddenCopies(), 0u);

  // One that the processor ends with (no program after it) goes with the processor.
  platformtest::writeHost(mtmpHost, "@ECHO OFF\r\n");
  run("C:\\MENUDIR\\MTMP");
  EXPECT_FALSE(std::filesystem::exists(mtmpHost));
  cp.reset();
  EXPECT_EQ(hiddenCopies(), 0u);
}

}  // namespace
