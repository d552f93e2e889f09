#pragma once
// A shell on a headless machine with the data directory C:\MENUDIR\, a few
// named operators, and helpers to put menu and group files in place and read
// them back as bytes.
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <optional>
#include <string>

#include "shell/tests/ShellFixture.h"

namespace accesstest {

using platform::HeadlessMachine;
using platform::HeadlessStop;
using platform::KeyPress;
using shelltest::Snap;
using shelltest::take;
namespace scan = platform::scan;

inline constexpr KeyPress escKey{scan::esc, 27}, enterKey{scan::enter, 13},
    spaceKey{scan::space, 32};
inline constexpr KeyPress downKey{scan::down, 0}, upKey{scan::up, 0}, leftKey{scan::left, 0},
    rightKey{scan::right, 0}, homeKey{scan::home, 0}, endKey{scan::end, 0};
inline constexpr KeyPress ctrlR{19, 18}, ctrlW{17, 23}, ctrlD{32, 4}, f1Key{scan::f1, 0};

class AccessTest : public shelltest::MenuDirTest {
 public:
  AccessTest() {
    s.settings.startMenu = "MAIN";
    s.session.currentMenu = "MAIN";
    s.session.operatorNumber = 0;
    nameOperator(0, "Boss");
    nameOperator(3, "Eve@Sales");
    nameOperator(17, "Alexander Longname");
  }

  std::optional<HeadlessStop> run(const std::function<void()>& program) { return hm.run(program); }
};

// A mask with "X" at these positions and blanks elsewhere, 64 long.
inline std::string maskWith(std::initializer_list<int> marked) {
  std::string m(64, ' ');
  for (int k : marked) m[k] = 'X';
  return m;
}

}  // namespace accesstest
