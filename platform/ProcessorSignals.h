#pragma once

namespace platform::processorSignals {

// The signal dispositions of the command processor, which never ends or
// stops on a key: Ctrl-C, Ctrl-\ and Ctrl-Z typed on the terminal, and SIGINT
// sent by a program of its own process group (an item's "kill -INT 0"
// standing in for Ctrl-C), are no end. The session ends as at a hang-up on
// SIGHUP, on SIGTERM (as systemd, sshd and an administrator send it) and on
// SIGINT sent from outside its process group (an administrator's kill -INT):
// the first is noted with its time, and every slow call in progress returns
// (EINTR) so that the processor can act on it. A child's end wakes
// childWakeFd(). Writes to a pipe whose reader has gone fail instead of
// ending the processor. May be called again.
void install();

// A Ctrl-C came since the last call (at the prompt it drops the line typed).
bool takeInterrupt();

// The session has hung up: by a signal above, or noteHangUp().
bool hungUp();
// The terminal itself reports that it has gone (a hang-up on its input).
void noteHangUp();
// When the session hung up, in seconds since the epoch (0 before).
long long hangUpTime();

// The read end of the pipe a child's end writes to; drainChildWake() empties it.
int childWakeFd();
void drainChildWake();

}  // namespace platform::processorSignals
