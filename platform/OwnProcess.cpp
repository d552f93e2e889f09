/*
 * Copies the environment entry by entry into owned strings, and builds the run's name from the
 * process id and the wall clock's seconds and nanoseconds.
 */
#include "platform/OwnProcess.h"

#include <time.h>
#include <unistd.h>

extern "C" char** environ;

namespace platform::host {

std::vector<std::string> ownEnvironment() {
  std::vector<std::string> out;
  for (char** e = environ; e && *e; ++e) out.emplace_back(*e);
  return out;
}

std::string runIdentity() {
  struct timespec now {};
  clock_gettime(CLOCK_REALTIME, &now);
  return std::to_string(getpid()) + "-" + std::to_string(now.tv_sec) + "." + std::to_string(now.tv_nsec);
}

}  // namespace platform::host
