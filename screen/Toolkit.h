#pragma once
#include <string>
#include <string_view>

#include "platform/Machine.h"
#include "screen/Colours.h"

namespace screen {

// The drawing and input context of one program: its machine, colours and the
// switches that differ between the shell and the installer. One per program
// run, passed by reference to every screen.
struct Toolkit {
  platform::Machine& machine;
  ColourScheme colours{};           // the shell's table (unused by the installer)
  InstallerColours installer{};     // the installer's table
  bool directVideo = true;          // writeAt through directWrite
  int centreColumn = 40;            // 41 in the installer
  bool doubleFrames = false;        // the installer's frames
  int mouseButtons = 0;             // 0: the mouse is not used
};

}  // namespace screen
