#pragma once
#include <sys/types.h>

#include <functional>
#include <vector>

namespace platform::host {

// A command of a pipeline. It runs in a copy of this process (forked, not
// replaced), so that what the command processor does itself (an internal
// command, a batch file) can feed a pipe too; it is given the descriptors to
// read and write, and what it returns is the copy's exit status (its low byte).
using PipelineStep = std::function<int(int in, int out)>;

// Runs the steps side by side, each in a copy of this process: each reads
// what the one before it writes, through a pipe (the first reads `input`),
// and the last writes to `output`; standard error is shared. The copies are
// waited for by `wait`, in order, and the result is the last status it gave
// (0 when no step started). A copy that cannot be made is left out; a pipe
// that cannot be made leaves the steps after it unstarted. This process
// keeps none of the pipes' ends, so that each step sees the end of its input
// when the one before has ended, and a step whose reader has gone is told so.
int runPipeline(const std::vector<PipelineStep>& steps, int input, int output,
                const std::function<int(pid_t)>& wait);

}  // namespace platform::host
