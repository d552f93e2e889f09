#pragma once
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// MENU.BAT, the shell's start line in AUTOEXEC.BAT, and the change INSTALL
// makes to AUTOEXEC.BAT. Pure functions on texts and bytes: no screen, no disk,
// so that INSTALL, scripts/make-machine and tests all produce the same bytes.

namespace installer {

// The shell's option text from the two answers: "" (colour, tracking), "/T"
// (colour, no tracking), "/M" (monochrome, tracking) or "/T/M".
std::string shellOptionText(bool colourMonitor, bool usageTracking);

// The installation directory of an install to a hard disk, with its trailing
// backslash: installDirectoryOf('C') is "C:\MENUDIR\".
std::string installDirectoryOf(char drive);

// The three lines of MENU.BAT, without line ends, for an installation
// directory with its trailing backslash ("C:\MENUDIR\"):
//   ECHO OFF
//   C:\MENUDIR\ZARVEK C:\MENUDIR\ /T      (ends in a blank when the options are empty)
//   C:\MENUDIR\MTMP
std::array<std::string, 3> menuBatLines(std::string_view installDirectory,
                                        std::string_view optionText);

// MENU.BAT's bytes as INSTALL writes them to the root of the data drive: the
// three lines, each ended by CR LF.
std::string menuBatBytes(std::string_view installDirectory, std::string_view optionText);

// The DOS path of MENU.BAT on a drive: "C:\MENU.BAT".
std::string menuBatPath(char drive);

// The start line INSTALL puts at the end of AUTOEXEC.BAT: "C:\MENU".
std::string autoexecStartLine(char targetDrive);

// The lines of a DOS text file as the boot-file change sees them: split at LF,
// a CR before the LF removed, the file ended by the first Ctrl-Z. Lines are
// kept whole whatever their length or bytes.
std::vector<std::string> bootFileLines(std::string_view bytes);

// True for a line that starts the menu and is dropped from AUTOEXEC.BAT: the
// first "MENU" in it (any case) is at its very start or at its fourth
// character ("MENU", "C:\MENU", "c:\menu go").
bool isMenuStartLine(std::string_view line);

// Whether a boot file's bytes already hold the start line for a drive
// ("C:\MENU" or "C:\MENU.BAT", any case, blanks around it), so that it starts
// the menu as it is.
bool holdsStartLine(std::string_view bytes, char targetDrive);

// At most this many old lines stay in AUTOEXEC.BAT; the start line is the 64th.
inline constexpr size_t maxKeptBootLines = 63;

// The new AUTOEXEC.BAT for an old one (none when the file does not exist).
struct AutoexecEdit {
  enum class Outcome {
    ok,            // `bytes` is the new file
    tooManyLines,  // more than maxKeptBootLines lines would stay: leave the file alone
    trailingData,  // bytes follow the Ctrl-Z that ends the text: rewriting would lose them
  };
  Outcome outcome = Outcome::ok;
  std::vector<std::string> keptLines;  // the old lines that stay, in order
  std::string bytes;                   // kept lines and the start line, each ended by CR LF
};
AutoexecEdit editAutoexec(std::optional<std::string_view> oldBytes, char targetDrive);

}  // namespace installer
