#pragma once
// A command processor on a headless machine whose standard output and error
// go to one file that the tests read back, with helpers for host files.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "command/CommandProcessor.h"
#include "platform/Dos.h"
#include "platform/Headless.h"
#include "platform/tests/TempRoot.h"

namespace platformtest {

class ProcessorTest : public ::testing::Test {
 public:
  platform::HeadlessMachine hm;
  platform::Dos& dos = hm.dos();
  std::string outputFile = hm.root() + "/output.txt";
  std::string inputFile = hm.root() + "/input.txt";  // standard input: empty unless a test fills it
  int outFd = -1, inFd = -1;
  std::unique_ptr<command::CommandProcessor> cp;

  // Starts the processor with this environment, on drive C.
  void startProcessor(const std::vector<std::string>& environment) {
    outFd = ::open(outputFile.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    writeHost(inputFile, "");
    inFd = ::open(inputFile.c_str(), O_RDONLY | O_CLOEXEC);
    command::CommandProcessor::Options o;
    o.inputFd = inFd;
    o.outputFd = outFd;
    o.errorFd = outFd;
    cp = std::make_unique<command::CommandProcessor>(dos, o);
    cp->loadEnvironment(environment);
    EXPECT_TRUE(dos.setCurrentDrive('C'));
  }
  ~ProcessorTest() override {
    cp.reset();
    if (outFd >= 0) ::close(outFd);
    if (inFd >= 0) ::close(inFd);
  }

  std::string host(char drive, const std::string& rel) { return hm.hostPathOfDrive(drive) + "/" + rel; }
  void file(char drive, const std::string& rel, const std::string& bytes) { writeHost(host(drive, rel), bytes); }
  std::string bytes(char drive, const std::string& rel) { return readHost(host(drive, rel)); }
  void program(char drive, const std::string& rel, const std::string& body) {
    writeHost(host(drive, rel), "#!/bin/sh\n" + body, true);
  }
  // What the processor has written since the last call.
  std::string output() {
    std::string text = readHost(outputFile);
    EXPECT_EQ(ftruncate(outFd, 0), 0);
    lseek(outFd, 0, SEEK_SET);
    return text;
  }
  std::string run(const std::string& line) {
    cp->runLine(line);
    return output();
  }
};

}  // namespace platformtest
