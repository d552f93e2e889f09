// ZARVEK.EXE in a real terminal (tmux) printing a waiting message through a
// "|program" printer: only a program that reads the whole job and ends with
// status 0 makes the message count as printed and offered for deletion.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/Operators.h"
#include "tests/support/TmuxTest.h"

namespace {

namespace fs = std::filesystem;
using harness::shellWord;

class MessagePrintingInTmux : public ::testing::Test {
 protected:
  harness::TempFolder temp{"zarvek-msgprn"};
  const std::string root = temp.path(), exe = std::string(ZARVEK_DIST_DIR) + "/ZARVEK.EXE";
  const std::string copy = root + "/C/MENUDIR/MESS00.000";
  harness::Tmux pane{"msgprn", std::chrono::seconds(8), std::chrono::milliseconds(50)};

  void SetUp() override {
    REQUIRE_TMUX();
    ASSERT_FALSE(root.empty());
    fs::create_directories(root + "/C/MENUDIR");
    std::ofstream(root + "/C/MENUDIR/INSTALL.EXE") << "any file";
    // A table of nobody: first use, though a message is waiting.
    harness::writeOperators(root + "/C/MENUDIR", {});
    // A message for the key operator, who is in at once on first use.
    std::ofstream(copy, std::ios::binary) << "05 6-15-1993  9:30:00 am\r\n" << std::string(64, ' ')
                                          << "\r\nPrint me please\r\n";
  }
  // ZARVEK.EXE with a printer program made of `body`.
  void startWithPrinter(const std::string& body) {
    ASSERT_TRUE(fs::exists(exe)) << exe;
    const std::string script = root + "/lp.sh";
    std::ofstream(script, std::ios::binary) << "#!/bin/sh\n" << body << "\n";
    chmod(script.c_str(), 0755);
    const std::string command =
        harness::withEnvironment({{"ZARVEK_ROOT", root}, {"ZARVEK_SESSION", "e2e"}, {"ZARVEK_PRN", "|" + script}},
                                 shellWord(exe) + " 'C:\\MENUDIR\\' ''") +
        "; echo \"ENDED WITH $?\"; sleep 60";
    const harness::Ran started = pane.start(command);
    ASSERT_EQ(started.status, 0) << started.out;
    ASSERT_TRUE(pane.waitForText("Add Passwords first ---->")) << pane.screen();
    pane.keys("F4");
    ASSERT_TRUE(pane.waitForText("Print me please")) << pane.screen();
  }
  // "P" and then Enter, which would say yes to a delete question: the
  // message must be shown again and still be there.
  void printIsRefused() {
    pane.keys("p");
    ASSERT_TRUE(pane.waitForText("PRINTER ERROR")) << pane.screen();
    pane.keys("Enter");
    ASSERT_TRUE(pane.waitFor([&] { return pane.screen().find("PRINTER ERROR") == std::string::npos; }))
        << pane.screen();
    EXPECT_TRUE(pane.waitForText("Print me please")) << pane.screen();
    EXPECT_EQ(pane.screen().find("Delete message"), std::string::npos) << pane.screen();
    pane.keys("s");
    ASSERT_TRUE(pane.waitForText("F4-MESSAGES: 01")) << pane.screen();
    EXPECT_TRUE(fs::exists(copy));
  }
  std::string read(const std::string& path) const {
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
  }
};

TEST_F(MessagePrintingInTmux, APrinterProgramThatFailsDeletesNothing) {
  startWithPrinter("cat > /dev/null; exit 1");
  printIsRefused();
}

TEST_F(MessagePrintingInTmux, APrinterProgramThatReadsNothingDeletesNothing) {
  startWithPrinter("exit 0");
  printIsRefused();
}

TEST_F(MessagePrintingInTmux, APrinterProgramThatTakesItAllIsAskedToDelete) {
  const std::string out = root + "/printed";
  startWithPrinter("cat > '" + out + "'");
  pane.keys("p");
  ASSERT_TRUE(pane.waitForText("Delete message..Are you sure")) << pane.screen();
  EXPECT_NE(read(out).find("Print me please\r\n"), std::string::npos);  // printed by then
  EXPECT_EQ(read(out).back(), '\f');
  pane.keys("Enter");
  ASSERT_TRUE(pane.waitFor([&] { return !fs::exists(copy); })) << pane.screen();
}

}  // namespace
