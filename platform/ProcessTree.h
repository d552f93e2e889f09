#pragma once
#include <sys/types.h>

#include <vector>

namespace platform::host {

// A process as this host numbers it, with its start time, so that a number
// given to a new process later is never taken for it.
struct ProcessId {
  pid_t pid = 0;
  unsigned long long started = 0;  // clock ticks after the boot
  bool operator==(const ProcessId&) const = default;
};

// The processes below `ancestor` (its children, theirs, ...) as /proc shows
// them now, parents before their children. Empty when /proc cannot be read.
std::vector<ProcessId> descendantsOf(pid_t ancestor);

// Whether that process still runs: not ended, no zombie, its number not given
// to another process.
bool running(const ProcessId& process);

// Sends the signal to each of them that still runs.
void signalEach(const std::vector<ProcessId>& processes, int sig);

}  // namespace platform::host
