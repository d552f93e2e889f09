// The pipeline runner: each step in a copy of this process, the bytes going
// from one to the next, the first reading the pipeline's input and the last
// writing its output; every copy waited for in order and the last status
// kept; no pipe's end left open here, so a step sees the end of its input
// and a writer whose reader has gone is not left waiting.
#include "platform/Pipeline.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/HostIo.h"

namespace platform::host {
namespace {

std::string readAll(int fd) {
  std::string out;
  char b[4096];
  for (ssize_t n; (n = ::read(fd, b, sizeof b)) > 0;) out.append(b, static_cast<size_t>(n));
  return out;
}

int waitFor(pid_t pid) {
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

size_t openDescriptors() {
  size_t n = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
  return n;
}

// A pipe the test writes the pipeline's input into, and one it reads the output from.
struct Ends {
  int input[2], output[2];
  Ends() {
    EXPECT_EQ(pipe(input), 0);
    EXPECT_EQ(pipe(output), 0);
  }
  ~Ends() {
    for (int fd : {input[0], input[1], output[0], output[1]})
      if (fd >= 0) ::close(fd);
  }
  std::string result() {
    ::close(output[1]);
    output[1] = -1;
    return readAll(output[0]);
  }
};

TEST(Pipeline, BytesGoFromEachStepToTheNextAndTheLastStatusIsKept) {
  Ends ends;
  ASSERT_TRUE(writeAll(ends.input[1], "one two\n"));
  ::close(ends.input[1]);
  ends.input[1] = -1;
  int touched = 0;
  std::vector<pid_t> waited;
  const std::vector<PipelineStep> steps = {
      [&](int in, int out) {
        touched = 1;  // in the copy alone
        return writeAll(out, readAll(in) + "three\n") ? 3 : 99;
      },
      [](int in, int out) {
        std::string text = readAll(in);  // to its end: the step before has ended
        for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return writeAll(out, text) ? 300 : 99;  // only the low byte is a status
      },
      [](int in, int out) { return writeAll(out, "[" + readAll(in) + "]") ? 7 : 99; },
  };
  const size_t before = openDescriptors();
  alarm(60);  // a step that never sees the end of its input fails here instead of hanging
  const int status = runPipeline(steps, ends.input[0], ends.output[1], [&](pid_t pid) {
    waited.push_back(pid);
    const int s = waitFor(pid);
    EXPECT_EQ(s, waited.size() == 1 ? 3 : waited.size() == 2 ? 300 % 256 : 7);
    return s;
  });
  alarm(0);
  EXPECT_EQ(openDescriptors(), before) << "no end of a pipe is left open here";
  EXPECT_EQ(status, 7);
  EXPECT_EQ(ends.result(), "[ONE TWO\nTHREE\n]");
  EXPECT_EQ(waited.size(), 3u);
  EXPECT_EQ(touched, 0) << "each step runs in a copy of this process";
}

TEST(Pipeline, AWriterWhoseReaderHasEndedIsNotLeftWaiting) {
  Ends ends;
  alarm(60);  // a step left waiting fails here instead of hanging
  const int status = runPipeline(
      {
          [](int, int out) {
            signal(SIGPIPE, SIG_IGN);
            const std::string block(65536, 'x');
            for (int i = 0; i < 1000; ++i)  // far more than a pipe holds
              if (!writeAll(out, block)) return errno == EPIPE ? 1 : 2;
            return 0;
          },
          [](int in, int out) {
            char c;
            return ::read(in, &c, 1) == 1 && writeAll(out, "took one\n") ? 4 : 5;
          },
      },
      ends.input[0], ends.output[1], [](pid_t pid) { return waitFor(pid); });
  alarm(0);
  EXPECT_EQ(status, 4);
  EXPECT_EQ(ends.result(), "took one\n");
}

TEST(Pipeline, NoStepsStartNothing) {
  Ends ends;
  EXPECT_EQ(runPipeline({}, ends.input[0], ends.output[1], [](pid_t) { return 9; }), 0);
}

}  // namespace
}  // namespace platform::host
