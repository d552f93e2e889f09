#pragma once
// MENU.DAT with the operators a test needs, written straight into a data
// directory of a machine.
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

#include "platform/Clock.h"
#include "shell/OperatorFile.h"

namespace harness {

// MENU.DAT in `folder` with these operators (number, password, name); the
// others are empty.
inline void writeOperators(const std::string& folder,
                           const std::vector<std::tuple<int, std::string, std::string>>& ops) {
  std::string bytes(shell::operatorFileSize, '\0');
  for (const auto& [k, password, name] : ops) {
    shell::OperatorRecord r;
    r.password = password;
    r.name = name;
    bytes.replace(static_cast<size_t>(k) * shell::operatorRecordSize, shell::operatorRecordSize,
                  shell::encodeOperatorRecord(r, platform::DateTime{1993, 1, 2}));
  }
  std::ofstream(folder + "/MENU.DAT", std::ios::binary) << bytes;
}

}  // namespace harness
