// What COMMAND.COM says when the host refuses the account a file for lack of
// rights: "Access denied", for every internal command that touches a file
// (TYPE, COPY, DEL, REN, MD, RD, "<", ">", ">>") and for a program or batch
// file it may not run or read; "File not found" (and the other lines) stay
// for what is not there. Run as a throwaway account against another's files.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "ProcessorFixture.h"
#include "platform/tests/HostAccounts.h"

namespace {

namespace fs = std::filesystem;

constexpr uid_t kAlice = 61601, kBob = 61602;

class AccessDenied : public platformtest::ProcessorTest {
 public:
  AccessDenied() {
    startProcessor({"PATH=/usr/bin:/bin"});
    chmod(hm.root().c_str(), 0755);
    // Bob's folder, which Alice may look into but not change, with a file
    // only Bob may read, one everybody may, and a folder; Bob's closed one;
    // a folder everybody may write; programs of Alice's own that she may
    // not run or read, in a folder nobody else may change.
    mine("THEIRS", kBob, 0755, true);
    mine("THEIRS/SECRET.TXT", kBob, 0600);
    mine("THEIRS/OPEN.TXT", kBob, 0644);
    mine("THEIRS/SUB", kBob, 0755, true);
    mine("LOCKED", kBob, 0700, true);
    mine("LOCKED/X.TXT", kBob, 0600);
    mine("WORK", 0, 0777, true);
    mine("WORK/OWN.TXT", kAlice, 0644);
    mine("BIN", 0, 0755, true);
    mine("BIN/NOEXEC.COM", kAlice, 0644);  // no execute permission
    mine("BIN/UNREAD.BAT", kAlice, 0200);  // may not be read
  }
  void mine(const std::string& rel, uid_t owner, mode_t mode, bool folder = false) {
    if (folder)
      fs::create_directories(host('C', rel));
    else
      file('C', rel, "ECHO " + rel + "\r\n");
    EXPECT_EQ(chown(host('C', rel).c_str(), owner, owner), 0);
    EXPECT_EQ(chmod(host('C', rel).c_str(), mode), 0);
  }
  // What the line said, run as Alice. (Under AddressSanitizer a program
  // that cannot start leaves the sanitizer's note on the shared error output
  // too; it is no line of the processor's.)
  std::string asAlice(const std::string& line) {
    EXPECT_TRUE(platformtest::asAccount(kAlice, kAlice, [&] {
      cp->runLine(line);
      return true;
    }));
    std::string said;
    std::istringstream lines(output());
    for (std::string l; std::getline(lines, l);)
      if (l.rfind("==", 0) != 0 && l != "False positive error reports may follow" &&
          l.rfind("For details see ", 0) != 0)
        said += l + "\n";
    return said;
  }
};

TEST_F(AccessDenied, WhatTheHostRefusesIsDeniedAndNothingChanges) {
  REQUIRE_ROOT_FOR_ACCOUNTS();
  const std::string none = "        0 file(s) copied\n";
  const struct {
    const char* line;
    std::string said;
  } cases[] = {
      {"TYPE C:\\THEIRS\\SECRET.TXT", "Access denied\n"},
      {"COPY C:\\THEIRS\\SECRET.TXT C:\\WORK\\STOLEN.TXT", "Access denied\n" + none},
      {"COPY C:\\THEIRS\\SECRET.TXT CON", "Access denied\n" + none},
      {"COPY C:\\WORK\\OWN.TXT C:\\THEIRS\\NEW.TXT", "Access denied\n" + none},
      {"COPY C:\\LOCKED\\*.* C:\\WORK", "Access denied\n" + none},
      {"DEL C:\\THEIRS\\OPEN.TXT", "Access denied\n"},
      {"DEL C:\\LOCKED\\X.TXT", "Access denied\n"},
      {"REN C:\\THEIRS\\OPEN.TXT MINE.TXT", "Access denied\n"},
      {"MD C:\\THEIRS\\NEWDIR", "Access denied\n"},
      {"RD C:\\THEIRS\\SUB", "Access denied\n"},
      {"ECHO x > C:\\THEIRS\\NEW.TXT", "Access denied\n"},
      {"ECHO x > C:\\THEIRS\\OPEN.TXT", "Access denied\n"},
      {"ECHO x >> C:\\THEIRS\\NEW.TXT", "Access denied\n"},
      {"ECHO x >> C:\\THEIRS\\OPEN.TXT", "Access denied\n"},
      {"sort < C:\\THEIRS\\SECRET.TXT", "Access denied\n"},
      {"C:\\BIN\\NOEXEC", "Access denied\n"},
      {"C:\\BIN\\UNREAD", "Access denied\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(asAlice(c.line), c.said) << c.line;
  EXPECT_EQ(bytes('C', "THEIRS/OPEN.TXT"), "ECHO THEIRS/OPEN.TXT\r\n");
  EXPECT_EQ(bytes('C', "THEIRS/SECRET.TXT"), "ECHO THEIRS/SECRET.TXT\r\n");
  EXPECT_TRUE(fs::is_directory(host('C', "THEIRS/SUB")));
  for (const char* made : {"THEIRS/NEW.TXT", "THEIRS/NEWDIR", "THEIRS/MINE.TXT", "WORK/STOLEN.TXT", "WORK/X.TXT"})
    EXPECT_FALSE(fs::exists(host('C', made))) << made;
}

TEST_F(AccessDenied, WhatIsNotThereIsStillNotFound) {
  REQUIRE_ROOT_FOR_ACCOUNTS();
  const struct {
    const char* line;
    const char* said;
  } cases[] = {
      {"TYPE C:\\THEIRS\\NONE.TXT", "File not found\n"},
      {"COPY C:\\THEIRS\\NONE.TXT C:\\WORK\\X.TXT", "File not found\n        0 file(s) copied\n"},
      {"DEL C:\\THEIRS\\NONE.TXT", "File not found\n"},
      {"REN C:\\WORK\\NONE.TXT Y.TXT", "Duplicate file name or File not found\n"},
      {"RD C:\\WORK\\NONE", "Invalid path, not directory,\nor directory not empty\n"},
      {"MD C:\\WORK\\OWN.TXT", "Unable to create directory\n"},
      {"sort < C:\\WORK\\NONE.TXT", "File not found\n"},
      {"ECHO x > C:\\NODIR\\X.TXT", "File creation error\n"},
      {"C:\\BIN\\NONE", "Bad command or file name\n"},
      {"ECHO x > C:\\WORK\\MADE.TXT", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(asAlice(c.line), c.said) << c.line;
  EXPECT_EQ(bytes('C', "WORK/MADE.TXT"), "x \r\n");
}

}  // namespace
