// MENU.LOG as the next start of the shell meets it: any bytes resume or not,
// record at most one usage record in one write, and leave a log the shell
// can read again.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/Headless.h"
#include "shell/OperatorFile.h"
#include "shell/RunItem.h"
#include "shell/SessionLog.h"
#include "shell/Shell.h"

namespace {
struct Fixture {
  platform::HeadlessMachine hm;
  screen::Toolkit ui{hm.machine()};
  Fixture() {
    if (!hm.dos().makeDirectory("C:\\MENUDIR")) abort();
  }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Fixture f;
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  shell::Shell s{f.ui};
  platform::Dos& dos = s.dos();
  std::string log = s.settings.dataPath(shell::sessionLogName);
  if (!dos.replaceFile(log, bytes)) abort();
  platform::FindState st;
  platform::FindData fd;
  // Usage files of earlier inputs go, so every input starts alike.
  while (dos.findFirst(s.settings.dataPath("USEM*.*"), 0, st, fd))
    if (!dos.remove(s.settings.dataPath(fd.name))) abort();

  if (!shell::resumeFromSessionLog(s)) abort();  // the log exists, so it resumes
  std::optional<std::string> again = dos.readFile(log);
  if (!again) abort();
  shell::SessionLogContents c = shell::parseSessionLog(*again);
  for (char ch : c.menuName)
    if (ch == '\r' || ch == '\n' || ch == '\0' || ch == '\x1a') abort();  // the log keeps its 7 lines
  shell::deleteSessionLog(s);
  if (dos.exists(log)) abort();
  return 0;
}
