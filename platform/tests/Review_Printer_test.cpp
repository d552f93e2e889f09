#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/Printer.h"
#include "platform/tests/TempRoot.h"

namespace {

using platform::CriticalError;
using platform::CriticalErrorHook;
using platform::HostPrinter;

class PrinterJobTest : public ::testing::Test {
 protected:
  void SetUp() override {
    hook_.install([this](const CriticalError& e) { errors_.push_back(e); });
  }
  CriticalErrorHook hook_;
  std::vector<CriticalError> errors_;
};

// A printing program that quits before it has read the job makes a write
// fail; the end of that job must not report it printed (the reader would
// offer to delete messages that never reached paper).
TEST_F(PrinterJobTest, AJobWithAFailedWriteDoesNotEndWell) {
  HostPrinter p("|true", hook_);
  bool ok = true;
  for (int i = 0; i < 64 && ok; ++i) ok = p.write(std::string(65536, 'x'));
  ASSERT_FALSE(ok);
  EXPECT_FALSE(p.endJob());
  EXPECT_EQ(errors_.size(), 1u);  // the failed write was the one report

  // The next job starts afresh.
  HostPrinter cat("|cat", hook_);
  EXPECT_TRUE(cat.write("x"));
  EXPECT_TRUE(cat.endJob());
}

TEST_F(PrinterJobTest, AFileJobWithAFailedWriteDoesNotEndWell) {
  platformtest::TempRoot dir{"zarvek-prn-job"};
  HostPrinter p((dir / "no-such-folder" / "PRN.TXT").string(), hook_);
  EXPECT_FALSE(p.write("x"));
  EXPECT_FALSE(p.endJob());
  EXPECT_TRUE(p.endJob());  // an empty job after it
}

}  // namespace
