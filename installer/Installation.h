#pragma once
#include <array>
#include <string>
#include <string_view>

#include "installer/FileCopy.h"
#include "installer/Installer.h"

namespace installer {

// What the drive typed first makes of the dialogue.
enum class InstallMode {
  install,    // C to Z, not the current drive: copy into \MENUDIR, write MENU.BAT
  configure,  // the current drive: rewrite MENU.BAT for the copy in place
  copy,       // A or B, not the current drive: copy to the root, nothing else
};

InstallMode installModeOf(char targetDrive, char currentDrive);

// The installation directory with its trailing backslash: "C:\MENUDIR\" for an
// install, "A:\" for a copy, and for configure the drive's current directory
// ("D:\TOOLS\MENU\", or "D:\" at the root).
std::string installationDirectory(InstallMode mode, char targetDrive,
                                  std::string_view currentDirectory);

// The package files in the order they are copied, with the screen row of each
// "Copying file" line.
struct PackageFile {
  const char* name;
  int row;
};
inline constexpr std::array<PackageFile, 7> packageFiles{{
    {"INSTALL.EXE", 15},
    {"ZARVEK.EXE", 16},
    {"ZARVEK.DOC", 17},
    {"ZARVEK.PRO", 18},
    {"PACKING.LST", 19},
    {"USAGE.EXE", 20},
    {"ZARVEK.TIP", 20},
}};

// Copies one package file from the current directory to the target drive
// ("%c:\MENUDIR\%s", or "%c:\%s" for A and B), showing the progress line on
// `row` and any error. Returns the copy result (0 on success).
CopyResult copyPackageFile(Installer& in, std::string_view name, char targetDrive, int row);

// How the install / configure dialogue ended: back to the main menu, or
// Esc at the boot-drive question, after which the program shows nothing more
// and ends (its main decides how: INSTALL.EXE with status 1).
enum class InstallationEnd { toMainMenu, programAbandoned };

// Entry 5 of the main menu: the install / configure dialogue.
[[nodiscard]] InstallationEnd runInstallation(Installer& in);

}  // namespace installer
