// COPY, DEL, ">" and ">>" refuse a read-only file as DOS does ("Access denied"), and
// read-only is what the running account may not write: a file its group may
// write is not read-only for a member of that group by a supplementary group,
// and is for an account outside it, even where that account may remove it.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "ProcessorFixture.h"
#include "platform/tests/HostAccounts.h"

namespace {

constexpr uid_t kAlice = 61501, kBob = 61502, kCarol = 61503;
constexpr gid_t kOffice = 61510;

class ReadOnlyFiles : public platformtest::ProcessorTest {
 public:
  ReadOnlyFiles() {
    startProcessor({"PATH=/usr/bin:/bin"});
    chmod(hm.root().c_str(), 0755);
    // A folder every account may change, and in it a file of Bob's that the
    // office group may write.
    std::filesystem::create_directories(host('C', "WORK"));
    chmod(host('C', "WORK").c_str(), 0777);
    file('C', "WORK/NEW.TXT", "new\r\n");
    chmod(host('C', "WORK/NEW.TXT").c_str(), 0644);
    file('C', "WORK/SHARED.TXT", "shared\r\n");
    EXPECT_EQ(chown(host('C', "WORK/SHARED.TXT").c_str(), kBob, kOffice), 0);
    chmod(host('C', "WORK/SHARED.TXT").c_str(), 0664);
    run("CD C:\\WORK");
  }
  // The lines run as an account, and what they said.
  std::string runAs(uid_t uid, gid_t gid, const std::vector<gid_t>& groups, const std::vector<std::string>& lines) {
    EXPECT_TRUE(platformtest::asAccount(uid, gid, [&] {
      for (const std::string& line : lines) cp->runLine(line);
      return true;
    }, 022, groups));
    return output();
  }
};

TEST_F(ReadOnlyFiles, AnAccountOutsideTheGroupMayNeitherCopyOverNorDelete) {
  REQUIRE_ROOT_FOR_ACCOUNTS();
  EXPECT_EQ(runAs(kCarol, kCarol, {}, {"COPY NEW.TXT SHARED.TXT", "DEL SHARED.TXT"}),
            "Access denied\n        0 file(s) copied\nAccess denied\n");
  EXPECT_EQ(bytes('C', "WORK/SHARED.TXT"), "shared\r\n");
}

TEST_F(ReadOnlyFiles, AMemberByASupplementaryGroupMayCopyOverAndDelete) {
  REQUIRE_ROOT_FOR_ACCOUNTS();
  EXPECT_EQ(runAs(kAlice, kAlice, {kOffice}, {"COPY NEW.TXT SHARED.TXT"}), "        1 file(s) copied\n");
  EXPECT_EQ(bytes('C', "WORK/SHARED.TXT"), "new\r\n");
  EXPECT_EQ(chown(host('C', "WORK/SHARED.TXT").c_str(), kBob, kOffice), 0);
  chmod(host('C', "WORK/SHARED.TXT").c_str(), 0664);
  EXPECT_EQ(runAs(kAlice, kAlice, {kOffice}, {"DEL SHARED.TXT"}), "");
  EXPECT_FALSE(std::filesystem::exists(host('C', "WORK/SHARED.TXT")));
}

TEST_F(ReadOnlyFiles, AFileWithoutWritePermissionStaysForItsOwnerToo) {
  // Its owner here is root, whom the host would let write it: the mark holds all the same.
  chmod(host('C', "WORK/NEW.TXT").c_str(), 0444);
  EXPECT_EQ(run("DEL NEW.TXT"), "Access denied\n");
  EXPECT_EQ(run("COPY SHARED.TXT NEW.TXT"), "Access denied\n        0 file(s) copied\n");
  EXPECT_EQ(run("ECHO x > NEW.TXT"), "Access denied\n");
  EXPECT_EQ(run("ECHO x >> NEW.TXT"), "Access denied\n");
  EXPECT_EQ(bytes('C', "WORK/NEW.TXT"), "new\r\n");
}

TEST_F(ReadOnlyFiles, ARedirectionLeavesAFileItsAccountMayNotWrite) {
  REQUIRE_ROOT_FOR_ACCOUNTS();
  EXPECT_EQ(runAs(kCarol, kCarol, {}, {"ECHO x > SHARED.TXT", "ECHO x >> SHARED.TXT"}),
            "Access denied\nAccess denied\n");
  EXPECT_EQ(bytes('C', "WORK/SHARED.TXT"), "shared\r\n");
  EXPECT_EQ(runAs(kAlice, kAlice, {kOffice}, {"ECHO x >> SHARED.TXT"}), "") << "a member of its group may";
  EXPECT_EQ(bytes('C', "WORK/SHARED.TXT"), "shared\r\nx \r\n");
}

}  // namespace
