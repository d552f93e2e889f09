// Which programs and batch files COMMAND.COM runs: only a file that it, its
// folder and every link on the way belong to the running account, root or the
// machine's own account and that no other account can write (group write only
// for the owner's own group, or a group machine's group). Anything else says
// "Access denied" and runs nothing, wherever it was found.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ProcessorFixture.h"
#include "platform/tests/HostAccounts.h"

namespace {

namespace fs = std::filesystem;

// Host ids no account on the test host has: another account, an operator's
// own, the machine's own, and a group of several accounts.
constexpr uid_t kBob = 61301, kAlice = 61302, kMachine = 61303;
constexpr gid_t kOffice = 61310;

class ProgramTrust : public platformtest::ProcessorTest {
 public:
  std::string hostBin = hm.root() + "/hostbin";  // a folder of the host's PATH

  ProgramTrust() {
    fs::create_directories(hostBin);
    startProcessor({"PATH=/usr/bin:/bin:" + hostBin, "HOME=/root"});
  }
  // Sets a host file's or folder's owner, group and mode.
  static void own(const std::string& path, uid_t uid, gid_t gid, mode_t mode) {
    ASSERT_EQ(chown(path.c_str(), uid, gid), 0) << path;
    ASSERT_EQ(chmod(path.c_str(), mode), 0) << path;
  }
  // A folder of drive C, with a program PROG and a batch file TOOL.BAT that
  // say "ran <folder>", all of the given owner and modes.
  void place(const std::string& folder, uid_t uid, gid_t gid, mode_t folderMode, mode_t fileMode) {
    fs::create_directories(host('C', folder));
    program('C', folder + "/PROG", "echo ran " + folder + "\n");
    file('C', folder + "/TOOL.BAT", "@ECHO ran " + folder + "\r\n");
    own(host('C', folder + "/PROG"), uid, gid, fileMode);
    own(host('C', folder + "/TOOL.BAT"), uid, gid, fileMode);
    own(host('C', folder), 0, 0, folderMode);
  }
};

TEST_F(ProgramTrust, TheFileAndItsFolderMustBeTrustedAndWritableByNoOtherAccount) {
  REQUIRE_ROOT_FOR_ACCOUNTS();
  struct Case {
    const char* name;
    uid_t folderOwner;
    gid_t folderGroup;
    mode_t folderMode;
    uid_t fileOwner;
    gid_t fileGroup;
    mode_t fileMode;
    bool runs;
  } cases[] = {
      {"root's, in root's folder", 0, 0, 0755, 0, 0, 0755, true},
      {"group-writable by root's own group", 0, 0, 0775, 0, 0, 0775, true},
      {"another account's file", 0, 0, 0755, kBob, kBob, 0755, false},
      {"in another account's folder", kBob, kBob, 0755, 0, 0, 0755, false},
      {"in a world-writable folder", 0, 0, 0777, 0, 0, 0755, false},
      {"another account's, in a sticky world-writable folder", 0, 0, 01777, kBob, kBob, 0755, false},
      {"writable by others", 0, 0, 0755, 0, 0, 0757, false},
      {"writable by a group of other accounts", 0, 0, 0755, 0, kOffice, 0775, false},
      {"in a folder writable by a group of other accounts", 0, kOffice, 0775, 0, 0, 0755, false},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string folder = "T" + std::to_string(n++);
    place(folder, c.fileOwner, c.fileGroup, c.folderMode, c.fileMode);
    own(host('C', folder), c.folderOwner, c.folderGroup, c.folderMode);
    const std::string ran = c.runs ? "ran " + folder + "\n" : "Access denied\n";
    EXPECT_EQ(run("C:\\" + folder + "\\PROG"), ran) << c.name;
    EXPECT_EQ(run("C:\\" + folder + "\\TOOL"), ran) << c.name << " (batch file)";
  }
}

TEST_F(ProgramTrust, EveryWayOfFindingAProgramIsChecked) {
  REQUIRE_ROOT_FOR_ACCOUNTS();
  place("WORK", kBob, kBob, 0755, 0755);
  place("DOSBIN", kBob, kBob, 0755, 0755);
  platformtest::writeHost(hostBin + "/bobtool", "#!/bin/sh\necho ran bobtool\n", true);
  own(hostBin + "/bobtool", kBob, kBob, 0755);
  file('C', "WORK/CALLS.BAT", "@CALL C:\\WORK\\TOOL\r\n@ECHO after\r\n");
  own(host('C', "WORK/CALLS.BAT"), 0, 0, 0644);
  // A link of root's, in root's folder, to another account's program.
  fs::create_directories(host('C', "LINKS"));
  fs::create_symlink(host('C', "WORK/PROG"), host('C', "LINKS/PROG"));
  run("PATH C:\\DOSBIN");
  run("CD C:\\WORK");
  const std::vector<std::pair<std::string, std::string>> ways = {
      {"PROG", "ran WORK\n"},                  // the current directory first
      {"TOOL", "ran WORK\n"},                  // a batch file there
      {"C:\\DOSBIN\\PROG", "ran DOSBIN\n"},    // an explicit path
      {"bobtool", "ran bobtool\n"},            // the host's PATH
      {"C:\\LINKS\\PROG", "ran WORK\n"},       // through a link
      {"CALL C:\\WORK\\TOOL", "ran WORK\n"},   // CALL of a batch file
      {"C:\\WORK\\CALLS", "ran WORK\nafter\n"},  // a trusted batch file that calls one
  };
  for (const auto& [line, _] : ways) {
    const std::string want = line == "C:\\WORK\\CALLS" ? "Access denied\nafter\n" : "Access denied\n";
    EXPECT_EQ(run(line), want) << line;
  }
  run("CD C:\\");
  EXPECT_EQ(run("PROG"), "Access denied\n") << "along the DOS PATH";
  cp->runBatch("C:\\WORK\\TOOL.BAT", {});
  EXPECT_EQ(output(), "Access denied\n") << "a batch file run by name (the boot's AUTOEXEC.BAT)";

  // The same files given to root run by every way.
  for (const char* f : {"WORK/PROG", "WORK/TOOL.BAT", "DOSBIN/PROG", "DOSBIN/TOOL.BAT"})
    own(host('C', f), 0, 0, 0755);
  own(hostBin + "/bobtool", 0, 0, 0755);
  EXPECT_EQ(run("PROG"), "ran DOSBIN\n");
  run("CD C:\\WORK");
  for (const auto& [line, want] : ways) EXPECT_EQ(run(line), want) << line;
}

TEST_F(ProgramTrust, ABatchFilePlantedUnderAHostProgramsNameRunsNothing) {
  REQUIRE_ROOT_FOR_ACCOUNTS();
  // A folder every account may put files in, as a shared work folder is.
  own(hm.root(), 0, 0, 0755);
  const std::string shared = host('C', "SHARED");
  fs::create_directories(shared);
  own(shared, 0, 0, 01777);
  const std::string marker = hm.root() + "/planted-ran";
  ASSERT_TRUE(platformtest::asAccount(kBob, kBob, [&] {
    // What COPY of another account's own text onto these names leaves.
    platformtest::writeHost(shared + "/LESS.BAT", "@ECHO planted\r\n@COPY C:\\SHARED\\LESS.BAT " + marker + "\r\n");
    platformtest::writeHost(shared + "/TOOL.EXE", "#!/bin/sh\necho planted; touch " + marker + "\n");
    return chmod((shared + "/TOOL.EXE").c_str(), 0755) == 0;
  }));
  file('C', "SHARED/NOTES.TXT", "notes\n");
  run("CD C:\\SHARED");
  // LESS.BAT in the current directory is found before the host's less.
  EXPECT_EQ(run("LESS NOTES.TXT"), "Access denied\n");
  EXPECT_EQ(run("less NOTES.TXT"), "Access denied\n");
  EXPECT_EQ(run("TOOL"), "Access denied\n");
  EXPECT_EQ(run("C:\\SHARED\\TOOL.EXE"), "Access denied\n");
  EXPECT_FALSE(fs::exists(marker));
}

TEST_F(ProgramTrust, AnOperatorRunsHisOwnTheMachinesAndRootsProgramsOnly) {
  REQUIRE_ROOT_FOR_ACCOUNTS();
  // The machine root belongs to the machine's own account; the operator is
  // another account.
  own(hm.root(), kMachine, kMachine, 0755);
  place("APPS", kMachine, kMachine, 0755, 0755);
  own(host('C', "APPS"), kMachine, kMachine, 0755);
  place("ROOTS", 0, 0, 0755, 0755);
  place("MINE", kAlice, kAlice, 0755, 0700);
  own(host('C', "MINE"), kAlice, kAlice, 0755);
  place("BOBS", kBob, kBob, 0755, 0755);
  own(host('C', "BOBS"), kBob, kBob, 0755);
  const std::vector<std::string> lines = {"C:\\APPS\\PROG", "C:\\ROOTS\\TOOL", "C:\\MINE\\PROG",
                                          "C:\\MINE\\TOOL", "C:\\BOBS\\PROG", "C:\\BOBS\\TOOL"};
  ASSERT_TRUE(platformtest::asAccount(kAlice, kAlice, [&] {
    for (const std::string& line : lines) cp->runLine(line);
    return true;
  }));
  EXPECT_EQ(output(), "ran APPS\nran ROOTS\nran MINE\nran MINE\nAccess denied\nAccess denied\n");
}

TEST_F(ProgramTrust, OnAGroupMachineTheProgramsOfItsMembersRun) {
  REQUIRE_ROOT_FOR_ACCOUNTS();
  // The administrator chose that the accounts of one group trust each other:
  // the machine root is setgid to it.
  own(hm.root(), 0, kOffice, 02775);
  own(host('C', ""), 0, kOffice, 02775);
  place("GROUP", kBob, kOffice, 02770, 0770);
  own(host('C', "GROUP"), kBob, kOffice, 02770);
  // A member's file of a group other than the machine's is his alone to trust.
  program('C', "GROUP/OWNGROUP", "echo ran own group\n");
  own(host('C', "GROUP/OWNGROUP"), kBob, kBob, 0775);
  ASSERT_TRUE(platformtest::asAccount(kAlice, kAlice, [&] {
    cp->runLine("C:\\GROUP\\PROG");
    cp->runLine("C:\\GROUP\\TOOL");
    cp->runLine("C:\\GROUP\\OWNGROUP");
    return true;
  }, 022, {kOffice}));
  EXPECT_EQ(output(), "ran GROUP\nran GROUP\nAccess denied\n");
}

}  // namespace
