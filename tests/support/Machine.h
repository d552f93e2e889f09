#pragma once
// The distribution folder, the host command and the script that makes a
// machine from them, for the end-to-end tests that boot the whole system. All
// of them are the build's the test belongs to, wherever that build lies.
#include <unistd.h>

#include <string>

namespace harness {

inline const std::string dist = ZARVEK_DIST_DIR;
inline const std::string hostCommand = std::string(ZARVEK_BINARY_DIR) + "/bin/zarvek";
// Run with ZARVEK_BIN set to hostCommand, else it takes the build in the source
// tree.
inline const std::string makeMachine = std::string(ZARVEK_SOURCE_DIR) + "/scripts/make-machine";

// The first program a booted machine needs that the build has not made yet, or "".
inline std::string missingProgram() {
  for (const char* p : {"COMMAND.COM", "ZARVEK.EXE", "INSTALL.EXE"})
    if (access((dist + "/" + p).c_str(), X_OK) != 0) return p;
  return "";
}

}  // namespace harness
