// A "|program" printer: a job counts as printed only when the program read
// every byte of it and ended with status 0; each job is one run of it.
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/Printer.h"
#include "platform/tests/TempRoot.h"

namespace fs = std::filesystem;
using platform::CriticalError;
using platform::CriticalErrorHook;
using platform::HostPrinter;
using platformtest::readHost;
using platformtest::writeHost;

namespace {

class PrinterJobs : public ::testing::Test {
 protected:
  void SetUp() override {
    hook_.install([this](const CriticalError& e) { errors_.push_back(e); });
  }
  // A shell script in the test folder; its path is the printer target after "|".
  std::string script(const std::string& name, const std::string& body) {
    fs::path p = dir_ / name;
    writeHost(p, "#!/bin/sh\n" + body + "\n");
    chmod(p.c_str(), 0755);
    return "|" + p.string();
  }
  std::string out() const { return (dir_ / "out").string(); }
  std::string starts() const { return (dir_ / "starts").string(); }

  platformtest::TempRoot dir_{"zarvek-prnjobs"};
  CriticalErrorHook hook_;
  std::vector<CriticalError> errors_;
};

// Programs that do not take the whole job: each leaves the job unprinted and
// raises one device error, whatever its exit status says.
TEST_F(PrinterJobs, AJobIsNotPrintedUnlessTheProgramTookItAllAndSucceeded) {
  struct Case {
    const char* what;
    std::string body;
  } cases[] = {
      {"reads all, then fails", "cat > /dev/null; exit 1"},
      {"reads nothing, succeeds", "exit 0"},
      {"reads nothing, fails", "exit 3"},
      {"reads a part, succeeds", "head -c 5 > /dev/null; exit 0"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    errors_.clear();
    HostPrinter p(script("p" + std::to_string(n++), c.body), hook_);
    const std::string job = "FROM:ANN   TO:BOSS\r\nA message of one line\r\n\f";
    p.write(job);  // may or may not meet the closed pipe
    EXPECT_FALSE(p.endJob());
    ASSERT_EQ(errors_.size(), 1u);
    EXPECT_EQ(errors_[0].kind, CriticalError::Kind::device);
  }
}

TEST_F(PrinterJobs, AProgramThatReadsItAllAndSucceedsPrintsEachJobInARunOfItsOwn) {
  HostPrinter p(script("lp", "echo start >> '" + starts() + "'\ncat >> '" + out() + "'"), hook_);
  EXPECT_TRUE(p.write("first "));
  EXPECT_TRUE(p.write("job\f"));
  EXPECT_TRUE(p.endJob());
  EXPECT_EQ(readHost(out()), "first job\f");  // there by the time the job has ended
  const std::string big(300 * 1024, 'x');  // more than a pipe holds at once
  EXPECT_TRUE(p.write(big));
  EXPECT_TRUE(p.endJob());
  EXPECT_EQ(readHost(out()), "first job\f" + big);
  EXPECT_EQ(readHost(starts()), "start\nstart\n");
  EXPECT_TRUE(errors_.empty());
}

// A program that dies in the middle of a job is not started again for the
// rest of it (which would print the tail as a printout of its own); the next
// job starts it afresh.
TEST_F(PrinterJobs, TheRestOfAFailedJobIsNotSentAndTheNextJobStartsAfresh) {
  const std::string flag = (dir_ / "broken").string();
  writeHost(flag, "");
  HostPrinter p(script("lp", "echo start >> '" + starts() + "'\nif [ -e '" + flag +
                                 "' ]; then exit 1; fi\ncat >> '" + out() + "'"),
                hook_);
  const std::string big(300 * 1024, 'y');
  EXPECT_FALSE(p.write(big));  // the program is gone before the pipe took it all
  EXPECT_FALSE(p.write("the tail"));
  EXPECT_FALSE(p.endJob());
  EXPECT_EQ(readHost(starts()), "start\n");
  EXPECT_EQ(errors_.size(), 1u);
  fs::remove(flag);
  EXPECT_TRUE(p.write("next"));
  EXPECT_TRUE(p.endJob());
  EXPECT_EQ(readHost(out()), "next");
  EXPECT_EQ(readHost(starts()), "start\nstart\n");
}

}  // namespace
