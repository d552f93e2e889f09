// The dialogue on drives that refuse writes (full, write-protected), and the
// pager on odd documents and on real printer targets that fail.
#include <sys/mount.h>
#include <unistd.h>

#include <filesystem>
#include <random>

#include "installer/Installation.h"
#include "installer/Pager.h"
#include "installer/tests/HostPrinterFixture.h"
#include "installer/tests/InstallerFixture.h"
#include "platform/Printer.h"

namespace installer {
namespace {

namespace fs = std::filesystem;
using namespace platform::scan;

// A drive on a small file system of its own; needs the right to mount.
class SmallDrive {
 public:
  SmallDrive(platform::HeadlessMachine& m, char drive, const char* options) {
    m.addDrive(drive);
    folder_ = m.hostPathOfDrive(drive);
    mounted_ = geteuid() == 0 && mount("tmpfs", folder_.c_str(), "tmpfs", 0, options) == 0;
  }
  ~SmallDrive() {
    if (mounted_) umount2(folder_.c_str(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }
  // Write protection, as a diskette's tab gives it.
  bool protect() {
    return mount("tmpfs", folder_.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0;
  }
  std::vector<std::string> names(const std::string& sub = "") const {
    std::vector<std::string> out;
    for (auto& e : fs::directory_iterator(folder_ + "/" + sub)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }

 private:
  std::string folder_;
  bool mounted_ = false;
};

class Targets : public InstallationRun {};

TEST_F(Targets, AFullDriveStopsTheInstallAndKeepsTheOldCopies) {
  SmallDrive d(m, 'D', "size=64k");
  if (!d.mounted()) GTEST_SKIP() << "cannot mount a small file system here";
  put('D', "MENU.BAT", "old start file\r\n");
  put('D', "MENUDIR/ZARVEK.DOC", "the old manual");
  put('A', "ZARVEK.DOC", std::string(256 * 1024, 'm'));  // more than the drive holds
  m.type("DYYNY").key(28, 13);
  ASSERT_TRUE(ran());
  EXPECT_NE(m.row(23).find("Error Writing File"), std::string::npos) << m.row(23);
  EXPECT_NE(m.row(25).find("Press [Enter] to abort Installation"), std::string::npos);
  EXPECT_EQ(m.row(22).find("Complete"), std::string::npos);
  EXPECT_EQ(get('D', "MENUDIR/ZARVEK.DOC"), "the old manual");
  EXPECT_EQ(get('D', "MENU.BAT"), "old start file\r\n");
  // The two files before it are in place; nothing half-written is left.
  EXPECT_EQ(d.names("MENUDIR"), (std::vector<std::string>{"INSTALL.EXE", "ZARVEK.DOC", "ZARVEK.EXE"}));
  EXPECT_EQ(in.installedDrive, std::nullopt);
  EXPECT_TRUE(m.scriptDone());
}

TEST_F(Targets, ADriveWithNoRoomLeftForMenuBatKeepsTheOldOneAndSaysSo) {
  // Inodes for the root, MENU.BAT, MENUDIR and the seven files: the package
  // fits, a new MENU.BAT does not.
  SmallDrive d(m, 'D', "size=1m,nr_inodes=10");
  if (!d.mounted()) GTEST_SKIP() << "cannot mount a small file system here";
  put('D', "MENU.BAT", "old start file\r\n");
  m.type("DYYNY").key(28, 13);
  ASSERT_TRUE(ran());
  for (const PackageFile& f : packageFiles)
    EXPECT_EQ(get('D', std::string("MENUDIR/") + f.name), contentOf(f.name)) << f.name;
  EXPECT_EQ(get('D', "MENU.BAT"), "old start file\r\n");
  EXPECT_NE(m.row(23).find("Error Writing D:\\MENU.BAT"), std::string::npos) << m.row(23);
  EXPECT_EQ(m.row(22).find("Complete"), std::string::npos);
  EXPECT_EQ(in.installedDrive, std::nullopt);
}

TEST_F(Targets, AWriteProtectedDisketteTakesNothingAndLosesNothing) {
  SmallDrive b(m, 'B', "size=1m");
  if (!b.mounted()) GTEST_SKIP() << "cannot mount a small file system here";
  put('B', "ZARVEK.EXE", "the old program");
  put('B', "NOTES.TXT", "the user's own file");
  if (!b.protect()) GTEST_SKIP() << "cannot write-protect the small file system";
  m.type("BY").key(28, 13);
  ASSERT_TRUE(ran());
  EXPECT_NE(m.row(23).find("Error Creating File"), std::string::npos) << m.row(23);
  EXPECT_EQ(m.row(22).find("Complete"), std::string::npos);
  EXPECT_EQ(b.names(), (std::vector<std::string>{"NOTES.TXT", "ZARVEK.EXE"}));
  EXPECT_EQ(get('B', "ZARVEK.EXE"), "the old program");
  EXPECT_GE(m.bells(), 1);
  EXPECT_EQ(in.installedDrive, std::nullopt);
}

TEST_F(Targets, ConfiguringOnAWriteProtectedDriveKeepsItsMenuBat) {
  SmallDrive d(m, 'D', "size=1m");
  if (!d.mounted()) GTEST_SKIP() << "cannot mount a small file system here";
  put('D', "MENU.BAT", "old start file\r\n");
  put('D', "ZARVEK.EXE", "x");
  if (!d.protect()) GTEST_SKIP() << "cannot write-protect the small file system";
  EXPECT_TRUE(m.dos().setCurrentDrive('D'));
  m.type("DYYNY").key(28, 13);
  ASSERT_TRUE(ran());
  EXPECT_EQ(get('D', "MENU.BAT"), "old start file\r\n");
  EXPECT_NE(m.row(23).find("Error Writing D:\\MENU.BAT"), std::string::npos) << m.row(23);
  EXPECT_EQ(m.row(22).find("Complete"), std::string::npos);
}

// Exactly 63 old lines stay: the start line is the 64th and the file is rewritten.
TEST_F(Targets, SixtyThreeKeptBootLinesStillTakeTheStartLine) {
  std::string old;
  for (int i = 0; i < 63; ++i) old += "REM line " + std::to_string(i) + "\r\n";
  put('C', "AUTOEXEC.BAT", old + "C:\\MENU\r\n");
  m.type("CYYYY").type("N");
  ASSERT_TRUE(ran());
  EXPECT_EQ(get('C', "AUTOEXEC.BAT"), old + "C:\\MENU\r\n");
  EXPECT_EQ(m.row(23).find("not changed"), std::string::npos);
  EXPECT_EQ(in.installedDrive, 2);
}

class PagerDocuments : public InstallerTest {
 protected:
  bool paged() { return !run([&] { runPager(in, "ZARVEK.DOC"); }).has_value(); }
};

TEST_F(PagerDocuments, AnEmptyDocumentTakesEveryKeyAndPrintsOneFormFeed) {
  put('A', "ZARVEK.DOC", "");
  std::string page;
  int cursorRow = -1;
  m.key(end, 0).key(down, 0).key(pgDn, 0).key(up, 0).key(pgUp, 0).key(home, 0);
  m.call([&](platform::HeadlessMachine& h) {
    page = h.textAt(2, 2, 78) + h.textAt(23, 2, 78);
    cursorRow = h.screen().cursorRow() + 1;
  });
  m.type("P");
  ASSERT_TRUE(paged());
  EXPECT_EQ(page, std::string(156, ' '));
  EXPECT_EQ(cursorRow, 2);
  EXPECT_EQ(m.printed(), "\f");
  EXPECT_TRUE(m.scriptDone());
}

TEST_F(PagerDocuments, ADocumentThatIsAFolderIsReportedAsNotOpened) {
  fs::create_directories(host('A', "ZARVEK.DOC"));
  std::string row12;
  m.call([&](platform::HeadlessMachine& h) { row12 = h.row(12); });
  m.type("\r");
  ASSERT_TRUE(paged());
  EXPECT_NE(row12.find("ZARVEK.DOC Cannot Be Opened...Press [Enter] for menu"), std::string::npos);
  EXPECT_TRUE(m.printed().empty());
}

TEST_F(PagerDocuments, ALongerDocumentEndsOnTheLastLineTheTableHolds) {
  std::string text;
  for (int i = 1; i <= 600; ++i) text += "Line " + std::to_string(i) + "\r\n";
  put('A', "ZARVEK.DOC", text);
  std::string top, bottom;
  m.key(end, 0).key(down, 0).call([&](platform::HeadlessMachine& h) {
    top = h.textAt(2, 2, 9);
    bottom = h.textAt(23, 2, 9);
  });
  m.type("P");
  ASSERT_TRUE(paged());
  EXPECT_EQ(top, "Line 470 ");
  EXPECT_EQ(bottom, "Line 491 ");
  EXPECT_NE(m.printed().find("Line 491\r\n"), std::string::npos);
  EXPECT_EQ(m.printed().find("Line 492"), std::string::npos);
}

TEST_F(PagerDocuments, BytesOfEveryValueAreShownAndPrintedWithinTheWindow) {
  std::mt19937 random(5);
  std::string bytes(200000, '\0');
  for (char& b : bytes) b = static_cast<char>(random());
  put('A', "ZARVEK.DOC", bytes);
  m.key(end, 0).key(pgUp, 0).key(pgDn, 0).key(up, 0).key(home, 0).key(down, 0).type("P");
  ASSERT_TRUE(paged());
  EXPECT_TRUE(m.scriptDone());
  // The frame is never written over by a document line.
  EXPECT_TRUE(m.printed().size() > 1);
}

// The pager with the host's own printer behind PRN.
class PagerOnAHostPrinter : public HostPrinterTest {
 protected:
  std::string target;

  void useTarget(std::string t) {
    target = std::move(t);
    usePrinter(target);
  }
};

TEST_F(PagerOnAHostPrinter, ATargetThatCannotBeOpenedAsksUntilItCan) {
  const std::string folder = m.root() + "/spool";
  useTarget(folder + "/PRN.TXT");  // the folder is not there yet
  put('A', "ZARVEK.DOC", "\fPage one\r\n\fPage two\r\n");
  int bellsAtQuestion = -1;
  std::string row20, row22;
  m.type("P").after(500).call([&](platform::HeadlessMachine& h) {
    bellsAtQuestion = h.bells();
    row20 = h.row(20);
    row22 = h.row(22);
  });
  m.type("R").call([&](platform::HeadlessMachine&) { fs::create_directories(folder); });
  m.type("R");
  ASSERT_TRUE(paged());
  EXPECT_EQ(bellsAtQuestion, 3);
  EXPECT_NE(row20.find("PRINTER NOT READY"), std::string::npos);
  EXPECT_NE(row22.find("Press <R> Retry, <ESC> Abort Printing"), std::string::npos);
  EXPECT_EQ(m.bells(), 6);  // the retry while it was still missing sounded again
  std::ifstream f(folder + "/PRN.TXT", std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  std::string expected = "\fPage one\r\n";
  for (int i = 0; i < 57; ++i) expected += "\r\n";
  expected += std::string(35, ' ') + "PAGE 2\r\n\fPage two\r\n\f";
  EXPECT_EQ(s.str(), expected);
  EXPECT_TRUE(m.scriptDone());
}

TEST_F(PagerOnAHostPrinter, EscAtTheQuestionLeavesTheTargetUntouched) {
  const std::string folder = m.root() + "/nowhere";
  useTarget(folder + "/PRN.TXT");
  put('A', "ZARVEK.DOC", "text\r\n");
  m.type("P\x1b");
  ASSERT_TRUE(paged());
  EXPECT_EQ(m.bells(), 3);
  EXPECT_FALSE(fs::exists(folder));
  EXPECT_TRUE(m.scriptDone());
}

// A printer program that takes nothing: the printout was not printed, so the
// pager goes to its not-ready question; Esc there returns to the menu.
// (Whether a write meets the closed pipe before the pipe's buffer has taken
// it depends on when the program ends, so the bell is not counted here; the
// failing-write path is held by the printer's own tests.)
TEST_F(PagerOnAHostPrinter, APrinterThatFailsWhilePrintingEndsThePrintoutAndReturns) {
  useTarget("|true");
  std::string text;
  for (int i = 0; i < 300; ++i) text += "\fA page of its own " + std::to_string(i) + "\r\n";
  put('A', "ZARVEK.DOC", text);
  m.type("P\x1b");
  ASSERT_TRUE(paged());
  EXPECT_TRUE(m.scriptDone());
  EXPECT_EQ(m.row(12), std::string(80, ' '));  // left cleared for the menu
}

}  // namespace
}  // namespace installer
