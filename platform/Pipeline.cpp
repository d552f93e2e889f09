/*
 * Forks one copy per step, carrying each pipe's read end over to the next round in previousRead,
 * and waits only once all are started.
 */
#include "platform/Pipeline.h"

#include <fcntl.h>
#include <unistd.h>

namespace platform::host {

int runPipeline(const std::vector<PipelineStep>& steps, int input, int output,
                const std::function<int(pid_t)>& wait) {
  std::vector<pid_t> copies;
  int previousRead = -1;
  for (size_t i = 0; i < steps.size(); ++i) {
    int p[2] = {-1, -1};
    const bool more = i + 1 < steps.size();
    if (more && pipe2(p, O_CLOEXEC) != 0) break;
    const int in = previousRead >= 0 ? previousRead : input;
    const int out = more ? p[1] : output;
    const pid_t pid = fork();
    if (pid == 0) {
      // A step that kept its own pipe's read end would never get EPIPE when its reader ends.
      if (more) close(p[0]);
      const int status = steps[i](in, out);
      if (out != output) close(out);
      // _exit skips the exit handlers and stdio buffers inherited from the parent.
      _exit(status & 0xFF);
    }
    if (pid > 0) copies.push_back(pid);
    if (previousRead >= 0) close(previousRead);
    if (more) close(p[1]);
    previousRead = more ? p[0] : -1;
  }
  if (previousRead >= 0) close(previousRead);
  int last = 0;
  for (pid_t pid : copies) last = wait(pid);
  return last;
}

}  // namespace platform::host
