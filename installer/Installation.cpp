#include "installer/Installation.h"

#include <optional>

#include "installer/Animation.h"
#include "installer/FileCopy.h"
#include "installer/MenuBat.h"
#include "platform/DosText.h"
#include "platform/KeyPress.h"
#include "screen/Colours.h"
#include "screen/Draw.h"
#include "screen/Keyboard.h"

namespace installer {

namespace {

using screen::colour::black;
using screen::colour::lightGrey;
using screen::colour::white;
constexpr int blinkingGrey = 8;  // background 8 sets the blink bit
constexpr int esc = platform::character::esc, enter = platform::character::enter,
              backspace = platform::character::backspace;
// More than this and AUTOEXEC.BAT is not a boot file this installer should rewrite.
constexpr size_t autoexecReadLimit = 1 << 20;

bool isDriveLetter(char c) { return c >= 'A' && c <= 'Z'; }

platform::Dos& dosOf(Installer& in) { return in.machine().dos; }

void blankRow(Installer& in, int row) { screen::repeatCharAt(in.toolkit, ' ', 78, row, 2, white, black); }

void prompt(Installer& in, std::string_view text, int row, int fg = white) {
  blankRow(in, row);
  screen::writeAt(in.toolkit, text, row, 3, fg, black);
}

void promptLine(Installer& in, std::string_view text, int row) {
  screen::writeCentred(in.toolkit, text, row, white, in.toolkit.installer.promptBackground);
}

KeyPress readKey(Installer& in) { return screen::readKeyNoMouse(in.toolkit); }

enum class Answer { yes, no, esc };

// A Y or N answer at (row, column), echoed in white; Esc only when allowed.
Answer askYesNo(Installer& in, int row, int column, bool escAllowed) {
  for (;;) {
    screen::placeCursor(in.toolkit, row, column, true);
    const KeyPress k = readKey(in);
    if (escAllowed && k.ch == esc) return Answer::esc;
    const char c = static_cast<char>(platform::dostext::asciiUpper(k.ch));
    if (c == 'Y' || c == 'N') {
      screen::echoCharAt(in.toolkit, static_cast<uint8_t>(c), row, column, white, black);
      return c == 'Y' ? Answer::yes : Answer::no;
    }
  }
}

// Y or N with the cursor hidden and no echo.
int waitYesNo(Installer& in) {
  for (;;) {
    const char c = static_cast<char>(platform::dostext::asciiUpper(readKey(in).ch));
    if (c == 'Y' || c == 'N') return c;
  }
}

Answer askQuestion(Installer& in, std::string_view text, int row, int column) {
  prompt(in, text, row, lightGrey);
  return askYesNo(in, row, column, true);
}

// Where the start line goes, and what the old file lets us do.
struct BootPlan {
  char drive = 'C';
  bool writable = false;          // AUTOEXEC.BAT may be replaced by `edit.bytes`
  bool holdsStartLine = false;    // the old file starts the menu as it is
  AutoexecEdit edit;
};

// A file that is there and may not be written: like DOS, the installer does
// not replace it (a rename would, whatever its mode).
bool isReadOnlyFile(platform::Dos& dos, std::string_view path) {
  if (!dos.exists(path)) return false;
  platform::FindState state;
  platform::FindData found;
  if (!dos.findFirst(path, platform::attr::hidden | platform::attr::system, state, found))
    return false;  // not a file: the write itself fails
  return (found.attributes & platform::attr::readOnly) != 0;
}

enum class BootAnswer { drive, back, abandon };

// The boot-drive question on row 11; Esc abandons the program.
BootAnswer askBootDrive(Installer& in, char& drive) {
  screen::Toolkit& t = in.toolkit;
  prompt(in, "What letter is your BOOT drive (AUTOEXEC.BAT file)? (`C' is default): ", 11, lightGrey);
  screen::echoCharAt(t, 'C', 11, 73, white, black);
  platform::Dos& dos = dosOf(in);
  for (;;) {
    screen::placeCursor(t, 11, 73, true);
    const KeyPress k = readKey(in);
    const bool arrowBack = k.ch == 0 && (k.scan == platform::scan::up || k.scan == platform::scan::left);
    if (arrowBack || k.scan == platform::scan::tab || k.ch == backspace) return BootAnswer::back;
    if (k.ch == esc) return BootAnswer::abandon;
    char letter = 'C';
    if (k.ch != enter) {
      letter = static_cast<char>(platform::dostext::asciiUpper(k.ch));
      screen::echoCharAt(t, k.ch ? static_cast<uint8_t>(letter) : ' ', 11, 73, white, black);
    }
    screen::repeatCharAt(t, ' ', 77, 13, 2, white, black);
    if (!isDriveLetter(letter) || !dos.driveExists(letter)) {
      screen::beep(t);
      screen::writeCentred(t, "DRIVE DOES NOT EXIST", 13, white, blinkingGrey);
      continue;
    }
    if (!dos.exists(std::string(1, letter) + ":\\COMMAND.COM")) {
      screen::beep(t);
      screen::writeCentred(t, "MUST BE BOOTABLE DRIVE WITH COMMAND.COM", 13, white, blinkingGrey);
      continue;
    }
    drive = letter;
    return BootAnswer::drive;
  }
}

// Reads the boot drive's AUTOEXEC.BAT and prepares the new one. A file that is
// there but cannot be read, or cannot be rewritten without losing lines, is
// left alone.
BootPlan planBootFile(Installer& in, char bootDrive, char targetDrive) {
  BootPlan plan;
  plan.drive = bootDrive;
  platform::Dos& dos = dosOf(in);
  const std::string path = std::string(1, bootDrive) + ":\\AUTOEXEC.BAT";
  std::optional<std::string> old;
  if (dos.exists(path)) {
    old = dos.readFile(path, autoexecReadLimit + 1);
    if (old) plan.holdsStartLine = holdsStartLine(*old, targetDrive);
    if (!old || old->size() > autoexecReadLimit) return plan;
  }
  plan.edit = editAutoexec(old, targetDrive);
  plan.writable = plan.edit.outcome == AutoexecEdit::Outcome::ok && !isReadOnlyFile(dos, path);
  return plan;
}

// The abort of a run after a failure: beep, the error on row 23, the hint on row 25.
void showAbort(Installer& in, std::string_view error) {
  screen::beep(in.toolkit);
  screen::writeCentred(in.toolkit, error, 23, white, black);
  promptLine(in, "Press [Enter] to abort Installation", 25);
  readKey(in);
}

void drawDialogueScreen(Installer& in) {
  screen::Toolkit& t = in.toolkit;
  screen::clearScreen(t, 0);
  screen::showCursor(t, false);
  screen::drawFrame(t, {1, 1, 24, 80}, lightGrey, t.installer.background);
  int colour = 12;
  framePass(in, CellRect{0, 79, 0, 23}, t.installer.background * 16, colour, 1);
  screen::writeCentred(t, " INSTALL / CONFIGURE ", 1, t.installer.title);
}

}  // namespace

InstallMode installModeOf(char targetDrive, char currentDrive) {
  if (platform::dostext::asciiUpper(targetDrive) == platform::dostext::asciiUpper(currentDrive))
    return InstallMode::configure;
  const char d = platform::dostext::asciiUpper(targetDrive);
  return d == 'A' || d == 'B' ? InstallMode::copy : InstallMode::install;
}

std::string installationDirectory(InstallMode mode, char targetDrive,
                                  std::string_view currentDirectory) {
  const std::string drive(1, platform::dostext::asciiUpper(targetDrive));
  switch (mode) {
    case InstallMode::install:
      return installDirectoryOf(drive[0]);
    case InstallMode::copy:
      return drive + ":\\";
    case InstallMode::configure:
      break;
  }
  std::string dir(currentDirectory);
  if (!dir.empty() && dir.front() == '\\') dir.erase(0, 1);
  if (!dir.empty() && dir.back() == '\\') dir.pop_back();
  return dir.empty() ? drive + ":\\" : drive + ":\\" + dir + "\\";
}

CopyResult copyPackageFile(Installer& in, std::string_view name, char targetDrive, int row) {
  const char d = platform::dostext::asciiUpper(targetDrive);
  const std::string destination =
      std::string(1, d) + (d == 'A' || d == 'B' ? ":\\" : ":\\MENUDIR\\") + std::string(name);
  blankRow(in, row);
  screen::writeAt(in.toolkit, "Copying file: " + std::string(name) + "  to  " + destination, row, 3,
                  white, black);
  const CopyResult result = copyFile(dosOf(in), name, destination);
  if (result != CopyResult::ok) showAbort(in, copyErrorText(result));
  return result;
}

InstallationEnd runInstallation(Installer& in) {
  screen::Toolkit& t = in.toolkit;
  platform::Dos& dos = dosOf(in);
  drawDialogueScreen(in);

  // The drive.
  char target = 0;
  for (;;) {
    prompt(in, "Install / Configure program onto drive (A-Z):", 3);
    screen::placeCursor(t, 3, 48, true);
    const KeyPress k = readKey(in);
    if (k.ch == esc || k.ch == enter) return InstallationEnd::toMainMenu;
    if (!platform::dostext::isAsciiLetter(static_cast<char>(k.ch))) continue;
    target = static_cast<char>(platform::dostext::asciiUpper(k.ch));
    screen::echoCharAt(t, static_cast<uint8_t>(target), 3, 48, white, black);
    if (dos.driveExists(target)) break;
    screen::beep(t);
  }

  const InstallMode mode = installModeOf(target, dos.currentDrive());
  const std::string directory = installationDirectory(mode, target, dos.currentDirectory(target));
  switch (mode) {
    case InstallMode::configure:
      prompt(in, std::string("Configure VANDRELLOCK on drive: ") + target + ":", 5);
      break;
    case InstallMode::copy:
      prompt(in, "Copy program files to drive: " + directory, 5);
      break;
    case InstallMode::install:
      prompt(in, "Install program files to drive: " + directory, 5);
      break;
  }

  // The questions; a copy asks none.
  Answer colour = Answer::yes, tracking = Answer::yes, bootFile = Answer::no;
  BootPlan boot;
  if (mode != InstallMode::copy) {
    colour = askQuestion(in, "Is this a color monitor? (Yes/No): ", 7, 38);
    if (colour == Answer::esc) return InstallationEnd::toMainMenu;
    for (;;) {
      tracking = askQuestion(in, "Would you like to enable usage tracking? (Yes/No): ", 9, 54);
      if (tracking == Answer::esc) return InstallationEnd::toMainMenu;
      bootFile = askQuestion(in, "Add MENU command to AUTOEXEC.BAT file (Yes/No):", 11, 51);
      if (bootFile == Answer::esc) return InstallationEnd::toMainMenu;
      if (bootFile != Answer::yes) break;
      char bootDrive = 'C';
      if (!(dos.driveExists('C') && dos.exists("C:\\COMMAND.COM"))) {
        const BootAnswer answer = askBootDrive(in, bootDrive);
        if (answer == BootAnswer::abandon) return InstallationEnd::programAbandoned;
        if (answer == BootAnswer::back) {
          blankRow(in, 11);
          screen::repeatCharAt(t, ' ', 77, 13, 2, white, black);
          continue;
        }
      }
      boot = planBootFile(in, bootDrive, target);
      break;
    }
  }

  prompt(in, "Is this OK (Y/N):", 13);
  if (askYesNo(in, 13, 20, false) != Answer::yes) return InstallationEnd::toMainMenu;
  screen::showCursor(t, false);

  const int driveNumber = target - 'A';
  const std::optional<int> installedBefore = in.installedDrive;
  if (mode != InstallMode::configure) {
    for (const PackageFile& file : packageFiles)
      if (copyPackageFile(in, file.name, target, file.row) != CopyResult::ok) return InstallationEnd::toMainMenu;
    in.installedDrive = driveNumber;
  }

  if (target == 'A' || target == 'B') {
    in.installedDrive = std::nullopt;
    promptLine(in, "Copy Complete...Press [Enter] for menu", 22);
    readKey(in);
    return InstallationEnd::toMainMenu;
  }

  const std::string options = shellOptionText(colour == Answer::yes, tracking == Answer::yes);
  const std::string menuBat = menuBatPath(target);
  if (isReadOnlyFile(dos, menuBat) || !dos.replaceFile(menuBat, menuBatBytes(directory, options))) {
    // Without MENU.BAT nothing starts the menu: not a success.
    in.installedDrive = installedBefore;
    showAbort(in, "Error Writing " + menuBat);
    return InstallationEnd::toMainMenu;
  }

  if (bootFile == Answer::yes) {
    const std::string path = std::string(1, boot.drive) + ":\\AUTOEXEC.BAT";
    // Rewriting would lose lines of the user's, or the file cannot (or may
    // not) be written. One that starts the menu already needs nothing by hand.
    if (!(boot.writable && dos.replaceFile(path, boot.edit.bytes)) && !boot.holdsStartLine) {
      screen::beep(t);
      screen::writeCentred(t, path + " not changed...add the line " + autoexecStartLine(target) +
                                  " by hand",
                           23, white, black);
    }
    in.installedDrive = driveNumber;
  }

  if (mode == InstallMode::configure) {
    promptLine(in, "Configuration Complete...Press [Enter] for menu", 22);
    readKey(in);
    return InstallationEnd::toMainMenu;
  }
  promptLine(in, "Installation Complete...Continue from the installed drive (Y/N)", 22);
  if (waitYesNo(in) == 'Y') {
    // the target drive was checked to exist before the copy.
    (void)dos.setCurrentDrive(target);
    // the folder the copy has just made.
    (void)dos.changeDirectory(std::string(1, target) + ":\\MENUDIR");
  }
  return InstallationEnd::toMainMenu;
}

}  // namespace installer
