// Where ">", ">>", "<" and COPY write and read: never through a symbolic link,
// only regular files (a FIFO neither blocks nor is written), new files by the
// data directory's rules whatever the umask, and the DOS device names as
// devices in any folder, never as files.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "ProcessorFixture.h"

namespace {

namespace fs = std::filesystem;

class RedirectionTargets : public platformtest::ProcessorTest {
 public:
  std::string printerFile = hm.root() + "/printed.txt";
  std::string outside = hm.root() + "/outside.txt";  // another account's file, say

  RedirectionTargets() {
    startProcessor({"PATH=/usr/bin:/bin", "ZARVEK_PRN=" + printerFile});
    fs::create_directories(host('C', "SUB"));
    platformtest::writeHost(outside, "kept\n");
  }
  mode_t mode(const std::string& rel) {
    struct stat st {};
    EXPECT_EQ(lstat(host('C', rel).c_str(), &st), 0) << rel;
    return st.st_mode & 07777;
  }
  std::vector<std::string> namesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST_F(RedirectionTargets, ALinkIsNeverWrittenThrough) {
  fs::create_symlink(outside, host('C', "LINK.TXT"));
  fs::create_symlink(hm.root() + "/nowhere.txt", host('C', "DANGLING.TXT"));
  file('C', "A.TXT", "copied\n");
  for (const char* line : {"ECHO x > LINK.TXT", "ECHO x >> LINK.TXT", "ECHO x > DANGLING.TXT",
                           "ECHO x >> C:\\DANGLING.TXT", "COPY A.TXT LINK.TXT", "COPY A.TXT DANGLING.TXT"}) {
    const std::string out = run(line);
    EXPECT_NE(out.find("File creation error"), std::string::npos) << line << ": " << out;
  }
  EXPECT_EQ(platformtest::readHost(outside), "kept\n");
  EXPECT_FALSE(fs::exists(hm.root() + "/nowhere.txt"));
  EXPECT_TRUE(fs::is_symlink(host('C', "LINK.TXT")));
  EXPECT_TRUE(fs::is_symlink(host('C', "DANGLING.TXT")));
}

TEST_F(RedirectionTargets, AFifoIsNeitherWrittenNorReadNorWaitedFor) {
  ASSERT_EQ(mkfifo(host('C', "PIPE").c_str(), 0666), 0);
  // Both ends held open, as a planted reader and writer would: nothing goes in
  // and nothing planted comes out.
  const int both = ::open(host('C', "PIPE").c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(both, 0);
  ASSERT_EQ(::write(both, "planted\n", 8), 8);
  // (A processor that opened it here would hang on the reads below.)
  ASSERT_EQ(run("ECHO x > PIPE"), "File creation error\n");
  EXPECT_EQ(run("ECHO x >> PIPE"), "File creation error\n");
  EXPECT_EQ(run("sort < PIPE"), "File not found\n");
  file('C', "A.TXT", "copied\n");
  EXPECT_EQ(run("COPY A.TXT PIPE"), "File creation error\n        0 file(s) copied\n");
  char got[64];
  ASSERT_EQ(::read(both, got, sizeof got), 8);
  EXPECT_EQ(std::string(got, 8), "planted\n");
  EXPECT_LT(::read(both, got, sizeof got), 0);  // nothing was written in
  ::close(both);
  // With nobody at the other end an open would wait for ever: it does not.
  EXPECT_EQ(run("ECHO x > PIPE"), "File creation error\n");
  EXPECT_EQ(run("ECHO x >> PIPE"), "File creation error\n");
  EXPECT_EQ(run("sort < PIPE"), "File not found\n");
}

TEST_F(RedirectionTargets, NewFilesGetTheDataDirectorysModesWhateverTheUmask) {
  file('C', "SOURCE.TXT", "text\n");
  chmod(host('C', "SOURCE.TXT").c_str(), 0644);
  // A folder shared by a group (setgid) gives the group its files; any other
  // folder keeps them its owner's.
  fs::create_directories(host('C', "GROUP"));
  chmod(host('C', "GROUP").c_str(), 02770);
  struct Case {
    const char* folder;
    mode_t file, program;
  } folders[] = {{"SUB", 0600, 0700}, {"GROUP", 0660, 0770}};
  const mode_t old = umask(0);
  for (mode_t mask : {mode_t{0}, mode_t{022}}) {
    umask(mask);
    for (const Case& c : folders) {
      const std::string f = c.folder, d = "C:\\" + f + "\\", tag = " with umask " + std::to_string(mask);
      for (const char* name : {"OUT.TXT", "ADD.TXT", "COPY.TXT", "PROG.EXE"}) fs::remove(host('C', f + "/" + name));
      EXPECT_EQ(run("ECHO x > " + d + "OUT.TXT"), "");
      EXPECT_EQ(run("ECHO x >> " + d + "ADD.TXT"), "");
      EXPECT_EQ(run("COPY SOURCE.TXT " + d + "COPY.TXT"), "        1 file(s) copied\n");
      EXPECT_EQ(run("COPY SOURCE.TXT " + d + "PROG.EXE"), "        1 file(s) copied\n");
      EXPECT_EQ(mode(f + "/OUT.TXT"), c.file) << f << tag;
      EXPECT_EQ(mode(f + "/ADD.TXT"), c.file) << f << tag;
      EXPECT_EQ(mode(f + "/COPY.TXT"), c.file) << f << tag;
      EXPECT_EQ(mode(f + "/PROG.EXE"), c.program) << f << tag;
    }
  }
  umask(old);
  // A file that is there keeps its mode.
  file('C', "KEPT.TXT", "old\n");
  chmod(host('C', "KEPT.TXT").c_str(), 0640);
  EXPECT_EQ(run("ECHO new > KEPT.TXT"), "");
  EXPECT_EQ(run("ECHO more >> KEPT.TXT"), "");
  EXPECT_EQ(mode("KEPT.TXT"), 0640u);
  EXPECT_EQ(bytes('C', "KEPT.TXT"), "new \r\nmore \r\n");
}

TEST_F(RedirectionTargets, DeviceNamesAreDevicesInEveryFolderAndWithEveryExtension) {
  file('C', "A.TXT", "one\r\n");
  file('C', "EMPTY.TXT", "");
  // A host file under a device name stays as it was: the name is the device.
  file('C', "SUB/aux.txt", "host file\n");
  struct Case {
    const char* line;
    const char* out;
  } cases[] = {
      {"ECHO x > AUX", "Write fault error writing device AUX\n"},
      {"ECHO x > COM1", "Write fault error writing device COM1\n"},
      {"ECHO x >> com4:", "Write fault error writing device COM4\n"},
      {"ECHO x > LPT2.TXT", "Write fault error writing device LPT2\n"},
      {"ECHO x > C:\\SUB\\LPT3.LOG", "Write fault error writing device LPT3\n"},
      {"ECHO x > C:\\SUB\\AUX.TXT", "Write fault error writing device AUX\n"},
      {"TYPE EMPTY.TXT > COM2", ""},  // nothing written, no fault
      {"COPY A.TXT COM3", "Write fault error writing device COM3\n        0 file(s) copied\n"},
      {"COPY A.TXT C:\\SUB\\AUX.DAT", "Write fault error writing device AUX\n        0 file(s) copied\n"},
      {"COPY EMPTY.TXT COM1", "        1 file(s) copied\n"},
      {"ECHO x > NUL.TXT", ""},
      {"ECHO x > C:\\SUB\\NUL", ""},
      {"TYPE COM1", ""},  // reading a device that is not there reads nothing
      {"TYPE C:\\SUB\\AUX.TXT", ""},
      {"sort < LPT2", ""},
      {"COPY AUX C:\\SUB\\FROMAUX.TXT", "        1 file(s) copied\n"},
      {"MD COM1", "Unable to create directory\n"},
      {"REN A.TXT LPT3.TXT", "Duplicate file name or File not found\n"},
      {"ECHO printed > C:\\SUB\\PRN.TXT", ""},  // the printer, as PRN is
  };
  for (const Case& c : cases) EXPECT_EQ(run(c.line), c.out) << c.line;
  EXPECT_EQ(platformtest::readHost(printerFile), "printed \r\n");
  EXPECT_EQ(namesIn(hm.hostPathOfDrive('C')), (std::vector<std::string>{"A.TXT", "EMPTY.TXT", "SUB"}));
  EXPECT_EQ(namesIn(host('C', "SUB")), (std::vector<std::string>{"FROMAUX.TXT", "aux.txt"}));
  EXPECT_EQ(bytes('C', "SUB/aux.txt"), "host file\n");
  EXPECT_EQ(bytes('C', "SUB/FROMAUX.TXT"), "");
}

}  // namespace
