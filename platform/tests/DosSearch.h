#pragma once
// The names a DOS search (find first, then find next until it fails) gives,
// in its order.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Dos.h"

namespace platformtest {

inline std::vector<std::string> searchNames(platform::Dos& dos, std::string_view pattern, uint8_t mask) {
  std::vector<std::string> names;
  platform::FindState st;
  platform::FindData d;
  for (bool ok = dos.findFirst(pattern, mask, st, d); ok; ok = dos.findNext(st, d)) names.push_back(d.name);
  return names;
}

}  // namespace platformtest
