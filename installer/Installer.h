#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/KeyPress.h"
#include "screen/Toolkit.h"

namespace installer {

using platform::KeyPress;

// The installer's program-wide state: one per run, passed to every screen.
struct Installer {
  explicit Installer(screen::Toolkit& t) : toolkit(t) {}

  screen::Toolkit& toolkit;

  // Drive number (0 = A, 2 = C) of the drive installed to or configured;
  // none leaves nothing current at exit.
  std::optional<int> installedDrive;
  bool colourDisplay = true;
  int textMode = 3;             // 3 colour, 7 monochrome adapter, 2 black and white
  int videoSegment = 0xB800;    // 0xB000 in mode 7
  bool demo = false;            // "/D": the title screen repeats until a key
  int foundMode = 3;            // restored at exit
  uint8_t foundCursorStart = 6, foundCursorEnd = 7;
  int sweepColour = 0;          // start colour of the next row sweep (0 is taken as 2)
  int runningColour = 0;        // the colour a frame pass is laying down
  int menuEntry = 0;            // the main menu's selection frame: 0, 1, 2 for "4)", "5)", "6)"
  int menuFrameColour = 2;      // frame colour of the main menu's passes, running on
  int64_t lastKeyCheckMs = -1000000;  // when the animations last asked for a waiting key

  platform::Machine& machine() { return toolkit.machine; }
};

// The installer's options from its command line: every argument is searched,
// without regard to case, for "/M" and "/D" anywhere inside it.
struct StartOptions {
  bool monochrome = false;  // "/M"
  bool demo = false;        // "/D"
};
StartOptions parseOptions(const std::vector<std::string>& args);

// How the program ended, for its main to act on.
struct InstallerEnd {
  // finished: through the farewell banner, the screen handed back; abandoned:
  // Esc at the boot-drive question, nothing more shown (INSTALL.EXE then
  // ends with status 1).
  enum class How { finished, abandoned } how = How::finished;
  std::string hint;  // printed for the user at the end ("" when nothing was installed)
};

// The whole program: start-up, title screen, main menu loop, farewell banner
// and the hand-back of the screen. `programPath` is the program's own path as
// DOS passes it ("A:\INSTALL.EXE"); args are the arguments after it.
[[nodiscard]] InstallerEnd runInstaller(screen::Toolkit& t, std::string_view programPath,
                                        const std::vector<std::string>& args);

// Start-up steps 1 to 5 (critical-error handler, video mode, start drive,
// options, colours); the toolkit gets the installer's switches.
void startInstaller(Installer& in, std::string_view programPath, const StartOptions& options);
// The end: farewell banner, screen restored, installed drive left current with
// its root as directory and the hint printed. Returns the hint.
std::string finishInstaller(Installer& in);

}  // namespace installer
