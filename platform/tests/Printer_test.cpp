#include "platform/Printer.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

#include <gtest/gtest.h>

#include "platform/tests/ScopedEnv.h"
#include "platform/tests/TempRoot.h"
#include <string>
#include <vector>

namespace fs = std::filesystem;
using platform::CriticalError;
using platform::CriticalErrorHook;
using platform::HostPrinter;

namespace {

using platformtest::readHost;

class PrinterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    hook_.install([this](const CriticalError& e) { errors_.push_back(e); });
  }
  platformtest::TempRoot dir_{"zarvek-prn"};
  CriticalErrorHook hook_;
  std::vector<CriticalError> errors_;
};

TEST_F(PrinterTest, FileTargetIsAppendedTo) {
  fs::path out = dir_ / "PRN.TXT";
  std::ofstream(out) << "earlier\n";
  HostPrinter p(out.string(), hook_);
  EXPECT_TRUE(p.ready());
  EXPECT_TRUE(p.write("line 1\r\n"));
  EXPECT_TRUE(p.write(std::string_view("\x0c\0", 2)));
  EXPECT_TRUE(p.endJob());
  EXPECT_EQ(readHost(out), std::string("earlier\nline 1\r\n\x0c\0", 18));
  EXPECT_TRUE(errors_.empty());
  // A target that is not there yet is ready when it can be made.
  HostPrinter fresh((dir_ / "NEW.TXT").string(), hook_);
  EXPECT_TRUE(fresh.ready());
  EXPECT_FALSE(fs::exists(dir_ / "NEW.TXT"));
}

TEST_F(PrinterTest, UnwritableFileTargetIsADeviceError) {
  for (fs::path bad : {dir_ / "missing" / "PRN.TXT", dir_.path()}) {
    errors_.clear();
    HostPrinter p(bad.string(), hook_);
    EXPECT_FALSE(p.ready()) << bad;
    EXPECT_FALSE(p.write("x")) << bad;
    ASSERT_EQ(errors_.size(), 1u) << bad;
    EXPECT_EQ(errors_[0].kind, CriticalError::Kind::device);
  }
}

TEST_F(PrinterTest, PipeTargetFeedsAProgramWithoutAShell) {
  fs::path out = dir_ / "out.txt";
  // Shell syntax in the target is plain text: tee gets the words as file names.
  std::string target = "|tee " + out.string() + " " + (dir_ / "x$(touch").string() + " PWNED);";
  fs::path cwd = fs::current_path();
  fs::current_path(dir_.path());
  {
    HostPrinter p(target, hook_);
    EXPECT_TRUE(p.ready());
    EXPECT_TRUE(p.write("Message 1\r\n"));
    EXPECT_TRUE(p.write("second write\r\n"));
    EXPECT_TRUE(p.endJob());
    EXPECT_EQ(readHost(out), "Message 1\r\nsecond write\r\n");
    // A new job starts the program again.
    EXPECT_TRUE(p.write("job 2\r\n"));
  }  // the destructor ends the job
  EXPECT_EQ(readHost(out), "job 2\r\n");
  EXPECT_FALSE(fs::exists(dir_ / "PWNED"));
  EXPECT_TRUE(fs::exists(dir_ / "x$(touch"));
  EXPECT_TRUE(fs::exists(dir_ / "PWNED);"));
  EXPECT_TRUE(errors_.empty());
  fs::current_path(cwd);
}

TEST_F(PrinterTest, FailingProgramIsADeviceErrorAndDoesNotEndUs) {
  {
    HostPrinter p("|no-such-printer-program-zq", hook_);
    EXPECT_FALSE(p.ready());
    EXPECT_FALSE(p.write("x"));
    ASSERT_EQ(errors_.size(), 1u);
    EXPECT_EQ(errors_[0].kind, CriticalError::Kind::device);
  }
  errors_.clear();
  {
    // A program that quits at once: the writes meet a closed pipe (no SIGPIPE death).
    HostPrinter p("|true", hook_);
    EXPECT_TRUE(p.ready());
    bool ok = true;
    for (int i = 0; i < 64 && ok; ++i) ok = p.write(std::string(65536, 'x'));
    EXPECT_FALSE(ok);
    EXPECT_EQ(errors_.size(), 1u);
  }
  errors_.clear();
  {
    HostPrinter p("|false", hook_);
    p.write("x");  // may or may not reach the program before it quits
    EXPECT_FALSE(p.endJob());
    EXPECT_GE(errors_.size(), 1u);
  }
  HostPrinter empty("|", hook_);
  EXPECT_FALSE(empty.ready());
}

TEST_F(PrinterTest, TargetFromTheEnvironment) {
  platformtest::ScopedEnv prn("ZARVEK_PRN", std::nullopt);
  EXPECT_EQ(HostPrinter::targetFromEnvironment("/data/zarvek"), "/data/zarvek/PRN.TXT");
  prn.set("|lpr -P office");
  EXPECT_EQ(HostPrinter::targetFromEnvironment("/data/zarvek"), "|lpr -P office");
}

}  // namespace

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
