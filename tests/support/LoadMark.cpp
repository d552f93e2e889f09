// Preloaded into a program (LD_PRELOAD), it notes the process it was loaded
// into: a line "pid real-uid effective-uid" appended to the file named by
// LOAD_MARK_FILE. The tests show by it which programs a preload reaches.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {

__attribute__((constructor)) void noteTheProcess() {
  const char* file = std::getenv("LOAD_MARK_FILE");
  if (!file) return;
  const int fd = open(file, O_WRONLY | O_APPEND | O_CLOEXEC);
  if (fd < 0) return;
  char line[64];
  const int n = std::snprintf(line, sizeof line, "%d %u %u\n", static_cast<int>(getpid()),
                              static_cast<unsigned>(getuid()), static_cast<unsigned>(geteuid()));
  if (n > 0) {
    const ssize_t written = write(fd, line, static_cast<size_t>(n));
    (void)written;
  }
  close(fd);
}

}  // namespace
