// MENU.TRY: any bytes give a count within 0..9999 and a time that is not
// negative, and what the shell writes reads back as written.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "shell/LoginDelay.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const shell::RefusalCount r = shell::parseRefusalCount(bytes);
  if (r.count < 0 || r.count > 9999 || r.lastMs < 0) abort();
  const shell::RefusalCount back = shell::parseRefusalCount(shell::encodeRefusalCount(r));
  if (back.count != r.count || back.lastMs != r.lastMs) abort();
  const int64_t delay = shell::refusalDelayMs(r.count);
  const int64_t left = shell::remainingRefusalDelayMs(r, static_cast<int64_t>(size) * 977);
  if (left < 0 || left > delay || delay > shell::longestRefusalDelayMs) abort();
  return 0;
}
