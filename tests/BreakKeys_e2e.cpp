// Ctrl-C, Ctrl-\ and Ctrl-Z typed in a real terminal (tmux) while an item's
// programs run, and between them: the batch files go on, the menu comes back
// and takes keys, and the operator never lands at a prompt of his own.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/Clock.h"
#include "shell/MenuFile.h"
#include "shell/OperatorFile.h"
#include "tests/support/MachineTest.h"
#include "tests/support/Operators.h"
#include "tests/support/TmuxTest.h"

namespace {

namespace fs = std::filesystem;
using harness::fileBytes;
using harness::shellWord;

using harness::dist;
using harness::makeMachine;

class BreakKeysAtTheMenu : public harness::MachineInTmux {
 protected:
  BreakKeysAtTheMenu() : MachineInTmux("breaks", std::chrono::seconds(15)) {}

  void makeMachineWithItems() {
    harness::Ran made = make();
    ASSERT_EQ(made.status, 0) << made.out;
    // A key password, asked once: a password prompt later means a new start.
    harness::writeOperators(drive('C') + "/MENUDIR", {{0, "KEY", "Boss"}});

    fs::create_directories(drive('C') + "/BIN");
    program("SLOW", "echo started >> \"$1\"; sleep 3; echo finished >> \"$1\"\n");
    program("QUICK", "echo step >> \"$1\"\n");
    shell::MenuPage page;
    page.items[0] = shell::MenuItem{'A', "Slow Job", std::string(64, 'X'),
                                    {"C:\\BIN\\SLOW C:\\S1.TXT", "C:\\BIN\\SLOW C:\\S2.TXT",
                                     "C:\\BIN\\SLOW C:\\S3.TXT", "C:\\BIN\\QUICK C:\\S4.TXT"}};
    shell::MenuItem quick{'B', "Quick Steps", std::string(64, 'X'), {}};
    for (auto& line : quick.commands) line = "C:\\BIN\\QUICK C:\\Q.TXT";
    page.items[1] = quick;
    std::ofstream(drive('C') + "/MENUDIR/MAIN.MNU", std::ios::binary) << shell::encodeMenuPage(page);
  }

  void program(const std::string& name, const std::string& body) {
    const std::string path = drive('C') + "/BIN/" + name;
    std::ofstream(path) << "#!/bin/sh\n" << body;
    chmod(path.c_str(), 0755);
  }

  void bootAndLogIn() {
    boot();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(pane.waitForText("Please enter your password")) << pane.screen();
    pane.literal("KEY");
    pane.keys("Enter");
    ASSERT_TRUE(pane.waitForText("Slow Job")) << pane.screen();
  }

  bool fileHas(const std::string& path, const std::string& text) const {
    auto bytes = fileBytes(path);
    return bytes && bytes->find(text) != std::string::npos;
  }

  // The menu is back, without a password, and it still answers a key: F10
  // opens its help box and the next key closes it.
  void expectTheMenuTakesKeys() {
    ASSERT_TRUE(pane.waitForText("Quick Steps")) << pane.screen();
    std::this_thread::sleep_for(std::chrono::milliseconds(800));  // let stray keys settle
    const std::string shown = pane.screen();
    EXPECT_EQ(shown.find("Please enter your password"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("BOOT ENDED"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("C:\\>"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("Stopped"), std::string::npos) << shown;
    pane.keys("F10");
    ASSERT_TRUE(pane.waitForText("Help Menu")) << pane.screen();
    pane.keys("Down");
    ASSERT_TRUE(pane.waitFor([&] { return pane.screen().find("Help Menu") == std::string::npos; }))
        << pane.screen();
  }
};

TEST_F(BreakKeysAtTheMenu, BreakKeysWhileAnItemsProgramRunsLeadBackToTheMenu) {
  REQUIRE_TMUX();
  makeMachineWithItems();
  bootAndLogIn();

  pane.keys("A");
  ASSERT_TRUE(pane.waitFor([&] { return fileHas(drive('C') + "/S1.TXT", "started"); })) << pane.screen();
  pane.keys("C-c");
  ASSERT_TRUE(pane.waitFor([&] { return fileHas(drive('C') + "/S2.TXT", "started"); })) << pane.screen();
  pane.keys("C-\\");
  ASSERT_TRUE(pane.waitFor([&] { return fileHas(drive('C') + "/S3.TXT", "started"); })) << pane.screen();
  pane.keys("C-z");
  // The item's lines after each broken program still ran, to its last one.
  ASSERT_TRUE(pane.waitFor([&] { return fileHas(drive('C') + "/S4.TXT", "step"); })) << pane.screen();
  EXPECT_FALSE(fileHas(drive('C') + "/S1.TXT", "finished"));
  EXPECT_FALSE(fileHas(drive('C') + "/S2.TXT", "finished"));
  expectTheMenuTakesKeys();
}

TEST_F(BreakKeysAtTheMenu, BreakKeysBetweenAnItemsCommandsLeadBackToTheMenu) {
  REQUIRE_TMUX();
  makeMachineWithItems();
  bootAndLogIn();

  // A burst of break keys while ten short programs follow each other, so
  // that they land between commands, in COMMAND.COM and in the shell's exit
  // and restart.
  pane.keys("B");
  for (int i = 0; i < 40; ++i) {
    pane.keys(i % 3 == 0 ? "C-c" : i % 3 == 1 ? "C-\\" : "C-z");
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  ASSERT_TRUE(pane.waitFor([&] { return fileBytes(drive('C') + "/Q.TXT").has_value(); })) << pane.screen();
  expectTheMenuTakesKeys();
}

}  // namespace
