#pragma once
// A whole machine made by scripts/make-machine in a temporary folder, booted
// in its own tmux server; skipped until the build has made the programs.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "tests/support/Machine.h"
#include "tests/support/Tmux.h"

namespace harness {

class MachineInTmux : public ::testing::Test {
 protected:
  MachineInTmux(const std::string& name, std::chrono::milliseconds timeout)
      : temp{"zarvek-" + name}, root{temp.path()}, session{name},
        pane{name, timeout, std::chrono::milliseconds(50)} {}

  void SetUp() override {
    if (std::string missing = missingProgram(); !missing.empty())
      GTEST_SKIP() << missing << " is not in " << dist << " yet";
    ASSERT_FALSE(root.empty());
    std::filesystem::create_directories(tmp());
  }

  std::string drive(char d) const { return root + "/machine/" + d; }
  // The machine's programs get a temporary folder of the test's own, so that a
  // test can tell that nothing is left in it.
  std::string tmp() const { return root + "/tmp"; }
  Environment environment() const {
    return {{"ZARVEK_ROOT", root + "/machine"}, {"ZARVEK_DIST_DIR", dist}, {"ZARVEK_BIN", hostCommand}, {"TMPDIR", tmp()}};
  }
  // Makes the machine.
  Ran make() { return run({makeMachine}, environment(), Stderr::Merged); }
  // Boots it in the pane, as this test's terminal session.
  void boot() {
    Environment env = environment();
    env.emplace_back("ZARVEK_SESSION", session);
    const Ran started =
        pane.start(withEnvironment(env, shellWord(makeMachine) + " --boot") + "; echo \"BOOT ENDED $?\"; sleep 60");
    ASSERT_EQ(started.status, 0) << started.out;
  }

  TempFolder temp;
  const std::string root;
  const std::string session;
  Tmux pane;
};

}  // namespace harness
