#include "platform/Printer.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using platform::CriticalError;
using platform::CriticalErrorHook;
using platform::HostPrinter;

namespace {

std::string readHost(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class PrinterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/zarvek-prn-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    hook_.install([this](const CriticalError& e) { errors_.push_back(e); });
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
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
  for (fs::path bad : {dir_ / "missing" / "PRN.TXT", dir_}) {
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
  fs::current_path(dir_);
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
  const char* saved = std::getenv("ZARVEK_PRN");
  std::string keep = saved ? saved : "";
  unsetenv("ZARVEK_PRN");
  EXPECT_EQ(HostPrinter::targetFromEnvironment("/data/zarvek"), "/data/zarvek/PRN.TXT");
  setenv("ZARVEK_PRN", "|lpr -P office", 1);
  EXPECT_EQ(HostPrinter::targetFromEnvironment("/data/zarvek"), "|lpr -P office");
  if (saved) {
    setenv("ZARVEK_PRN", keep.c_str(), 1);
  } else {
    unsetenv("ZARVEK_PRN");
  }
}

}  // namespace
