/*
 * Turns the command line into settings, prepares the screen, runs the session loop and puts the
 * screen back afterwards. The first argument gives drive, data directory and start menu, the
 * second the options. Both end up in the settings that the rest of the shell reads through its
 * Shell object. The order in startShell matters: the video mode and cursor are saved before the
 * mode changes, and the options are read after the display type is known.
 */
#include "shell/Startup.h"

#include "platform/DosText.h"
#include "shell/Audit.h"
#include "screen/Draw.h"
#include "screen/TextHelpers.h"
#include "screen/Keyboard.h"
#include "screen/Prompt.h"
#include "shell/SessionLoop.h"

namespace shell {

namespace {

constexpr std::string_view missingArgumentText =
    "PLEASE TYPE [MENU] OR TRY REINSTALLING BY TYPING [INSTALL]";
constexpr std::string_view missingInstallerText = "INSTALL.EXE FILE MISSING...PLEASE REINSTALL";
constexpr std::string_view printerErrorText =
    "PRINTER ERROR..PLEASE TURN ON PRINTER AND PRESS ENTER.";

bool isSeparator(char c) { return c == '\\' || c == '/'; }

// atoi on at most two characters: leading blanks, a sign, then digits.
int16_t smallNumber(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  int value = 0;
  // Stops at the first character that is not a digit, so "5/" gives 5. Two characters keep the
  // result between -9 and 99, well inside 16 bits.
  while (i < text.size() && platform::dostext::isAsciiDigit(text[i]))
    value = value * 10 + (text[i++] - '0');
  return static_cast<int16_t>(negative ? -value : value);
}

// The failure screens of start-up: the text in alert colours, a key, a black screen.
int startupFailure(Shell& s, std::string_view text) {
  screen::writeCentred(s.ui, text, 12, s.ui.colours.alert);
  screen::waitKey(s.ui);
  screen::clearScreen(s.ui, 0);
  return 1;
}

}  // namespace

// Splits a path such as "d:\work\sales.mnu" into drive D, directory "\work\" and menu "sales".
// Each part that is absent keeps its default, so "D:SALES" still uses \MENUDIR\.
void splitStartPath(std::string_view path, ShellSettings& settings) {
  settings.dataDrive = 'C';
  settings.dataDirectory = "\\MENUDIR\\";
  settings.startMenu = "MAIN";
  if (path.size() >= 2 && path[1] == ':') {
    char drive = platform::dostext::asciiUpper(path[0]);
    if (drive >= 'A' && drive <= 'Z') settings.dataDrive = drive;
    path.remove_prefix(2);
  }
  size_t lastSeparator = std::string_view::npos;
  for (size_t i = 0; i < path.size(); ++i)
    if (isSeparator(path[i])) lastSeparator = i;
  std::string_view directory, file = path;
  if (lastSeparator != std::string_view::npos) {
    // The separator stays with the directory, because dataPath appends file names to it directly.
    directory = path.substr(0, lastSeparator + 1);
    file = path.substr(lastSeparator + 1);
  }
  std::string extraDirectory;
  if (file == "." || file == "..") {  // a directory named without its backslash
    extraDirectory = std::string(file) + "\\";
    file = {};
  }
  if (!directory.empty() || !extraDirectory.empty())
    settings.dataDirectory = std::string(directory) + extraDirectory;
  // The extension goes before the cut to 8 characters. A name that is empty by then, as from
  // ".mnu", leaves MAIN in place.
  size_t dot = file.rfind('.');
  if (dot != std::string_view::npos) file = file.substr(0, dot);
  if (file.size() > 8) file = file.substr(0, 8);
  if (!file.empty()) settings.startMenu = std::string(file);
}

// Options are found anywhere in the text, in either case and without spaces between them: "/t/a10"
// turns usage tracking off and sets 10 minutes. "/GM" does not count as "/M", since its slash is
// followed by G.
void readOptions(std::string_view options, ShellSettings& settings) {
  if (screen::findTextNoCase(options, "/N") >= 0) settings.directVideo = false;
  if (int at = screen::findTextNoCase(options, "/A"); at >= 0) {
    auto digits = screen::substringOf(options, at + 2, 2);
    // Only two characters are taken, so "/A120" gives 12.
    settings.logoffMinutes = digits ? smallNumber(*digits) : int16_t{0};
  }
  if (screen::findTextNoCase(options, "/T") >= 0) settings.usageTracking = false;
  if (screen::findTextNoCase(options, "/M") >= 0) settings.colourDisplay = false;
}

bool wantsMouse(std::string_view options) { return screen::findTextNoCase(options, "/GM") >= 0; }

int chosenTextMode(int foundMode) {
  if (foundMode == 7) return 7;
  if (foundMode == 0 || foundMode == 2) return 2;
  return 3;
}

bool isColourMode(int textMode) { return textMode == 3; }

// The handler keeps a reference to the shell and looks up the colours when an error occurs, so the
// shell must outlive it.
void installErrorHandlers(Shell& s) {
  // The break handler: the host layer already keeps Ctrl-C, Ctrl-\ and Ctrl-Z
  // from ending or stopping the program, for the whole run.
  s.machine().criticalErrors.install([&s](const platform::CriticalError& e) {
    if (e.kind == platform::CriticalError::Kind::device) {
      screen::showMessageBox(s.ui, printerErrorText);
      return;
    }
    std::string line = "DISK ERROR ON DRIVE ";
    line += e.drive;
    line += " (PLEASE REBOOT)";
    screen::writeAt(s.ui, line, 25, 2, s.ui.colours.alert);
  });
}

void showPleaseWait(Shell& s) {
  const auto& c = s.ui.colours;
  screen::drawShadowPanel(s.ui, {11, 33, 13, 47}, c.helpLine.fg, c.helpLine.bg, c.shadow.fg,
                          c.shadow.bg);
  screen::writeCentred(s.ui, "PLEASE WAIT", 12, c.alert);
}

void restoreScreen(Shell& s) {
  s.machine().console.screen().setMode(s.settings.savedVideoMode);
  screen::clearScreen(s.ui, 0);
  screen::placeCursor(s.ui, 1, 1, true);
  screen::setCursorShape(s.ui, s.settings.savedCursorStart, s.settings.savedCursorEnd);
}

// Works from the saved mode, not the present one, so it gives the same mode as at start-up even
// after another program has changed the screen.
void applyTextMode(Shell& s) {
  s.machine().console.screen().setMode(chosenTextMode(s.settings.savedVideoMode));
}

int startShell(Shell& s, const std::vector<std::string>& arguments,
               const SessionScreens& screens) {
  if (arguments.empty()) return startupFailure(s, missingArgumentText);
  splitStartPath(arguments[0], s.settings);

  // A data directory that is not there at all (a share gone away, a drive
  // missing) is said on the log-in screen, which lets nobody in until it is
  // back; only a directory that is there must hold the installer.
  const std::string installer = s.settings.dataPath("INSTALL.EXE");
  // Checked before the video mode is touched, so this failure can return without restoreScreen.
  if (s.dos().hostPath(installer) && !s.dos().exists(installer)) {
    auditAnonymous(s, platform::AuditFacility::user, "data directory without INSTALL.EXE",
                   {{"data-directory", std::string(1, s.settings.dataDrive) + ":" + s.settings.dataDirectory}});
    screen::clearScreen(s.ui, s.ui.colours.screenBackground);
    return startupFailure(s, missingInstallerText);
  }

  auto& page = s.machine().console.screen();
  s.settings.savedVideoMode = page.mode();
  screen::readCursorShape(s.ui, s.settings.savedCursorStart, s.settings.savedCursorEnd);
  int mode = chosenTextMode(s.settings.savedVideoMode);
  s.settings.colourDisplay = isColourMode(mode);
  page.setMode(mode);

  std::string_view options = arguments.size() > 1 ? std::string_view(arguments[1]) : "";
  // Must follow the colourDisplay assignment above, which would otherwise overwrite "/M". The
  // option can therefore turn colour off but never on.
  readOptions(options, s.settings);
  s.ui.directVideo = s.settings.directVideo;
  // Without "/GM" the count stays 0, and the menu loop then skips its mouse resets.
  if (wantsMouse(options)) s.settings.mouseButtons = static_cast<int16_t>(screen::mouseReset(s.ui));
  s.ui.mouseButtons = s.settings.mouseButtons;

  installErrorHandlers(s);
  s.ui.colours = screen::shellColours(s.settings.colourDisplay);

  runSessionLoop(s, screens);
  restoreScreen(s);
  return 0;
}

}  // namespace shell
