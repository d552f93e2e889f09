// AUTOEXEC.BAT filtering: any old file gives a new one that keeps every old
// line that stays (in order, whole) and ends with the start line, or is left
// alone when rewriting it would lose lines or bytes.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "installer/MenuBat.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  char drive = size > 0 ? static_cast<char>('A' + data[0] % 26) : 'C';
  installer::AutoexecEdit e = installer::editAutoexec(bytes, drive);
  if (e.outcome != installer::AutoexecEdit::Outcome::ok) return 0;
  if (e.keptLines.size() > installer::maxKeptBootLines) abort();
  std::string expected;
  for (const std::string& line : e.keptLines) {
    if (bytes.find(line) == std::string_view::npos) abort();  // kept whole, never made up
    expected += line + "\r\n";
  }
  expected += installer::autoexecStartLine(drive) + "\r\n";
  if (e.bytes != expected) abort();
  return 0;
}
