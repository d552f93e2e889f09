/*
 * Runs the installer from its arguments to its closing hint. runInstaller builds one Installer,
 * and startInstaller prepares the toolkit and records the video mode and cursor shape it finds.
 * After the title screen, control loops around the main menu. Leaving the menu goes through
 * finishInstaller, which restores the recorded state, while an abandoned installation returns
 * without it.
 */
#include "installer/Installation.h"
#include "installer/Installer.h"
#include "installer/MainMenu.h"
#include "installer/Pager.h"
#include "installer/TitleScreen.h"
#include "platform/DosText.h"
#include "screen/Colours.h"
#include "screen/Draw.h"
#include "screen/Keyboard.h"

namespace installer {

namespace {

// Only text is converted, so option must be given in upper case. It matches anywhere in the
// argument: "/m/d" sets both options.
bool containsNoCase(std::string_view text, std::string_view option) {
  return platform::dostext::upperCased(text).find(option) != std::string::npos;
}

}  // namespace

StartOptions parseOptions(const std::vector<std::string>& args) {
  StartOptions options;
  for (const std::string& arg : args) {
    if (containsNoCase(arg, "/M")) options.monochrome = true;
    if (containsNoCase(arg, "/D")) options.demo = true;
  }
  return options;
}

void startInstaller(Installer& in, std::string_view programPath, const StartOptions& options) {
  screen::Toolkit& t = in.toolkit;
  platform::Machine& m = in.machine();
  t.centreColumn = 41;
  t.doubleFrames = true;
  t.mouseButtons = 0;
  t.directVideo = true;

  // A critical error beeps and the call that met it fails; no abort-retry question.
  platform::Console& console = m.console;
  m.criticalErrors.install([&console](const platform::CriticalError&) { console.bell(); });

  platform::TextScreen& page = m.console.screen();
  // The mode and cursor shape must be read before setMode changes the screen, as finishInstaller
  // puts them back.
  in.foundMode = page.mode();
  screen::readCursorShape(t, in.foundCursorStart, in.foundCursorEnd);
  // Mode 7 is the monochrome adapter, with its text memory at B000. Modes 0 and 2 are the grey
  // text modes, so a 40-column mode 0 becomes the 80-column mode 2.
  if (in.foundMode == 7) {
    in.textMode = 7;
    in.videoSegment = 0xB000;
    in.colourDisplay = false;
  } else if (in.foundMode == 0 || in.foundMode == 2) {
    in.textMode = 2;
    in.colourDisplay = false;
  } else {
    in.textMode = 3;
    in.colourDisplay = true;
  }
  page.setMode(in.textMode);

  if (const size_t colon = programPath.find(':'); colon != std::string_view::npos && colon > 0)
    // a missing drive keeps the current one.
    (void)m.dos.setCurrentDrive(programPath[colon - 1]);

  // This must follow the mode detection, which assigns colourDisplay, and come before the palette
  // is picked from it.
  if (options.monochrome) in.colourDisplay = false;
  in.demo = options.demo;
  t.installer = screen::installerColours(in.colourDisplay);
}

std::string finishInstaller(Installer& in) {
  screen::Toolkit& t = in.toolkit;
  platform::Machine& m = in.machine();
  farewellBanner(in, "TOLLIMAR-ONWARD!!", 15);

  screen::clearScreen(t, 0);
  m.console.screen().setMode(in.foundMode);
  screen::placeCursor(t, 1, 1, true);
  screen::setCursorShape(t, in.foundCursorStart, in.foundCursorEnd);

  // The drive number counts from 0: 2 gives 'C'. Without one, the current drive stays and the hint
  // is empty.
  if (!in.installedDrive) return {};
  const char drive = static_cast<char>('A' + *in.installedDrive);
  // a missing drive keeps the current one.
  (void)m.dos.setCurrentDrive(drive);
  // the root of the drive just made current.
  (void)m.dos.changeDirectory(std::string(1, drive) + ":\\");
  // Console output: the hint at the cursor, which ends two rows further down.
  static constexpr std::string_view hint = "To start the menu type MENU [Enter]";
  screen::writeAt(t, hint, 1, 1, 7, 0);
  m.console.screen().setCursor(2, 0);
  return std::string(hint) + "\n\n";
}

InstallerEnd runInstaller(screen::Toolkit& t, std::string_view programPath,
                          const std::vector<std::string>& args) {
  Installer in(t);
  startInstaller(in, programPath, parseOptions(args));
  // The title runs once, or in demo mode repeats until a key ends it.
  while (!titleScreen(in) && in.demo) {
  }
  for (;;) {
    const int choice = mainMenu(in);
    if (choice == '4')
      runPager(in, "ZARVEK.DOC");
    else if (choice == '5') {
      if (runInstallation(in) == InstallationEnd::programAbandoned) return {InstallerEnd::How::abandoned, ""};
    } else {
      // Any other choice, Esc included, leaves the menu loop.
      break;
    }
  }
  return {InstallerEnd::How::finished, finishInstaller(in)};
}

}  // namespace installer
