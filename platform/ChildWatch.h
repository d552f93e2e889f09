#pragma once
#include <sys/types.h>

#include <functional>

namespace platform::host {

// The command processor's waits for the programs it starts, and how it ends
// them when the terminal hangs up.

// The status of a program stopped at a hang-up (128 + SIGHUP), and of one
// that had to be killed after it (128 + SIGKILL).
inline constexpr int hungUpStatus = 129;
inline constexpr int killedStatus = 137;

// Waits for a child: its exit status, 128 + the signal that ended it, or -1
// on an error. A child stopped by Ctrl-Z goes on at once, with whatever it
// started: there is no job control to come back to. Whenever `giveUp()` says
// so (before the wait and after every wake-up) the child is stopped with all
// it started (stopWithDescendants), and that is the status. With a
// descriptor to watch (the terminal; -1 for none) the wait wakes at a change
// on it, at a child's end and at least every second; without one it wakes
// for a signal only.
int waitWatching(pid_t child, const std::function<bool()>& giveUp, int watchFd);

// Stops a child and everything below it, as a hang-up of the terminal would
// reach them all: SIGHUP and SIGCONT to each, then, to what has not ended
// two seconds later and to what was started meanwhile, SIGKILL. Waits for the
// child: hungUpStatus, or killedStatus when it had to be killed.
int stopWithDescendants(pid_t child);

// Sleeps for `milliseconds`; a signal ends the sleep early.
void pauseFor(int milliseconds);

}  // namespace platform::host
