// The processor's children report their drive and directory through two
// files taken in turn: each report comes back once, and a child that says
// nothing never brings back what an earlier child said.
#include <filesystem>
#include <string>
#include <vector>

#include "ProcessorFixture.h"
#include "platform/HostProcesses.h"

namespace {

class ChildStateFiles : public platformtest::ProcessorTest {
 public:
  ChildStateFiles() {
    startProcessor({"PATH=/usr/bin:/bin", "HOME=/root"});
    std::filesystem::create_directories(host('C', "BIN"));
    std::filesystem::create_directories(host('D', "WORK"));
    program('C', "BIN/TOD.COM",
            "printf 'ZARVEK_CUR_DRIVE=D\\nZARVEK_CWD_D=\\\\WORK\\n' > \"$ZARVEK_STATE_RETURN\"\n");
    program('C', "BIN/QUIET.COM", "echo \"$ZARVEK_STATE_RETURN\"\n");
    run("PATH C:\\BIN");
  }
  // The state files in the session's own folder, with their sizes.
  std::vector<std::uintmax_t> stateFileSizes() {
    std::vector<std::uintmax_t> sizes;
    std::optional<std::string> folder = dos.privateFolder();
    if (!folder) return sizes;
    for (const auto& e : std::filesystem::directory_iterator(*folder))
      if (platform::host::ChildStateFile::isStateFileName(e.path().filename().string()))
        sizes.push_back(std::filesystem::file_size(e.path()));
    return sizes;
  }
};

TEST_F(ChildStateFiles, EachReportComesBackOnceWhicheverFileItWentThrough) {
  // Four rounds, so that the report goes through both files, each time
  // followed by children that say nothing.
  std::vector<std::string> told;
  for (int round = 0; round < 4; ++round) {
    run("TOD");
    EXPECT_EQ(dos.currentDrive(), 'D') << round;
    EXPECT_EQ(dos.currentDirectory('D'), "\\WORK") << round;
    run("C:");
    for (int quiet = 0; quiet <= round % 2; ++quiet) {
      std::string out = run("QUIET");
      told.push_back(out.substr(0, out.find('\n')));
      EXPECT_EQ(dos.currentDrive(), 'C') << round << " " << quiet;
    }
  }
  // Two files in turn, never more, and nothing of a report left once the
  // next child has run.
  std::sort(told.begin(), told.end());
  told.erase(std::unique(told.begin(), told.end()), told.end());
  EXPECT_EQ(told.size(), 2u);
  EXPECT_EQ(stateFileSizes(), (std::vector<std::uintmax_t>{0, 0}));
  cp.reset();
  EXPECT_TRUE(stateFileSizes().empty());
}

}  // namespace
