#include "platform/ProcessorSignals.h"

#include <fcntl.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <initializer_list>

namespace platform::processorSignals {

namespace {

volatile sig_atomic_t interrupted = 0;
volatile sig_atomic_t hangUp = 0;
struct timespec hangUpAt {};
int childPipe[2] = {-1, -1};

void note() {
  if (hangUp) return;
  clock_gettime(CLOCK_REALTIME, &hangUpAt);
  hangUp = 1;
}

extern "C" void onEnd(int) { note(); }

// SIGINT from the terminal (the kernel sends it for a typed Ctrl-C) or from
// a program of this process group is a key; from anyone else, the end.
extern "C" void onInterrupt(int, siginfo_t* info, void*) {
  const int saved = errno;
  const bool fromProcess = info && info->si_code <= 0;  // SI_USER, SI_QUEUE, SI_TKILL
  if (fromProcess && getpgid(info->si_pid) != getpgrp())
    note();
  else
    interrupted = 1;
  errno = saved;
}

extern "C" void onChild(int) {
  if (childPipe[1] < 0) return;
  const int saved = errno;
  const char b = 0;
  [[maybe_unused]] ssize_t n = ::write(childPipe[1], &b, 1);
  errno = saved;
}

// No SA_RESTART: a read of the prompt, a wait for a program, a pause end at
// once, so that the end is acted on.
void setHandler(int sig, void (*handler)(int)) {
  struct sigaction sa {};
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  sigaction(sig, &sa, nullptr);
}

}  // namespace

void install() {
  for (int sig : {SIGQUIT, SIGTSTP, SIGTTOU, SIGTTIN, SIGPIPE}) setHandler(sig, SIG_IGN);
  setHandler(SIGHUP, onEnd);
  setHandler(SIGTERM, onEnd);
  struct sigaction sa {};
  sa.sa_sigaction = onInterrupt;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_SIGINFO;
  sigaction(SIGINT, &sa, nullptr);
  if (childPipe[0] < 0 && pipe2(childPipe, O_CLOEXEC | O_NONBLOCK) != 0) childPipe[0] = childPipe[1] = -1;
  struct sigaction child {};
  child.sa_handler = onChild;
  sigemptyset(&child.sa_mask);
  child.sa_flags = SA_RESTART | SA_NOCLDSTOP;
  sigaction(SIGCHLD, &child, nullptr);
}

bool takeInterrupt() {
  if (!interrupted) return false;
  interrupted = 0;
  return true;
}

bool hungUp() { return hangUp != 0; }

void noteHangUp() {
  // The signals' note, from the program's own flow: none may come between.
  sigset_t all, old;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, &old);
  note();
  sigprocmask(SIG_SETMASK, &old, nullptr);
}

long long hangUpTime() { return hangUp ? static_cast<long long>(hangUpAt.tv_sec) : 0; }

int childWakeFd() { return childPipe[0]; }

void drainChildWake() {
  if (childPipe[0] < 0) return;
  char drain[64];
  while (::read(childPipe[0], drain, sizeof drain) > 0) {
  }
}

}  // namespace platform::processorSignals
