#pragma once
// One shell on a headless machine for every input of a fuzz target, so that a
// target can put its input where the system reads it and run the real loader.
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/Headless.h"
#include "screen/Toolkit.h"
#include "shell/Shell.h"

namespace fuzzsupport {

struct HeadlessShell {
  platform::HeadlessMachine hm;
  screen::Toolkit ui{hm.machine()};
  shell::Shell s{ui};
  HeadlessShell() {
    if (!hm.dos().makeDirectory("C:\\MENUDIR")) std::abort();  // every input needs it
  }

  // Puts the input in the data directory under this name; false when it could not.
  bool put(std::string_view name, std::string_view bytes) {
    return hm.dos().replaceFile(s.settings.dataPath(name), bytes);
  }
};

// The one instance of a target, made at its first input.
inline HeadlessShell& headlessShell() {
  static HeadlessShell shell;
  return shell;
}

}  // namespace fuzzsupport
