// The tmux harness in GoogleTest: a test or fixture that needs a real
// terminal is skipped where tmux is not installed.
#pragma once

#include <gtest/gtest.h>

#include "tests/support/Tmux.h"

#define REQUIRE_TMUX() \
  if (!harness::haveTmux()) GTEST_SKIP() << "tmux is not installed"
