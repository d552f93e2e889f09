// MENU.LOG: any bytes parse into fields no wider than the reader keeps, and
// what the shell writes reads back as written.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "shell/SessionLog.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  shell::SessionLogContents c = shell::parseSessionLog(bytes);
  if (c.menuName.size() > 8 || c.scrambledPassword.size() > 30 || c.operatorLine.size() > 19 ||
      c.operatorName.size() > 39 || c.description.size() > 39)
    abort();
  if (c.currentItem < -999 || c.currentItem > 9999) abort();

  // Fields cut from the input go out and come back unchanged.
  shell::SessionLogEntry e;
  e.menuName = c.menuName;
  e.currentItem = c.currentItem;
  e.scrambledPassword = c.scrambledPassword;
  e.operatorNumber = 7;
  e.operatorName = c.operatorName;
  e.description = c.description;
  e.startTime = c.startTime.value_or(0);
  shell::SessionLogContents back = shell::parseSessionLog(shell::encodeSessionLog(e));
  auto clean = [](const std::string& s) { return s.substr(0, s.find_first_of(std::string_view("\0\r\n\x1a", 4))); };
  if (back.menuName != clean(e.menuName) || back.description != clean(e.description) ||
      back.operatorName != clean(e.operatorName) || back.startTime != e.startTime)
    abort();
  return 0;
}
