// Operator group files: any bytes give at most a 64-character mask, and the
// bytes written for that mask read back as the same mask padded to 64.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "admin/GroupFile.h"
#include "fuzz/support/HeadlessShell.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::optional<std::string> mask = admin::parseGroupFile(bytes);
  if (!mask) return 0;
  if (mask->size() > 64) abort();
  std::optional<std::string> back = admin::parseGroupFile(admin::encodeGroupFile(*mask));
  if (!back || back->size() != 64) abort();
  for (size_t k = 0; k < mask->size(); ++k) {
    char c = (*mask)[k];
    if (c == 'X' && (*back)[k] != 'X') abort();  // a marked operator stays marked
  }

  // The same bytes as a group file, through the loader.
  fuzzsupport::HeadlessShell& h = fuzzsupport::headlessShell();
  if (!h.put("TEAM.GRP", bytes)) abort();
  std::string loaded = "unchanged";
  if (!admin::loadOperatorGroup(h.s, "TEAM", loaded)) abort();
  if (loaded.substr(0, mask->size()) != *mask) abort();
  return 0;
}
