#pragma once
// What an operator does in a pane that shows the menu: the log-in, and an
// item run with its bracket answers through to its PAUSE and back.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/support/Tmux.h"

namespace harness {

// Logs in with `password` and waits for the menu headed `heading`; `context`
// adds to what a failure shows (a server's log, say).
inline void logInAt(Tmux& pane, const std::string& password, const std::string& heading = "Office",
                    const std::function<std::string()>& context = {}) {
  ASSERT_TRUE(pane.waitForText("Please enter your password")) << pane.screen() << (context ? context() : "");
  pane.literal(password);
  pane.keys("Enter");
  ASSERT_TRUE(pane.waitForText(heading)) << pane.screen();
}

// Runs a menu item with its bracket answers; the screen it leaves at PAUSE.
inline std::string runItemAt(Tmux& pane, const std::string& letter, const std::vector<std::string>& answers,
                             const std::string& heading = "Office") {
  pane.keys(letter);
  for (const std::string& a : answers) {
    EXPECT_TRUE(pane.waitForText(":")) << pane.screen();
    pane.literal(a);
    pane.keys("Enter");
  }
  EXPECT_TRUE(pane.waitForText("Press any key")) << pane.screen();
  std::string shown = pane.screen();
  pane.keys("Enter");
  EXPECT_TRUE(pane.waitForText(heading)) << pane.screen();
  return shown;
}

}  // namespace harness
