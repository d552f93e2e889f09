#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "platform/Dos.h"
#include "screen/Toolkit.h"
#include "shell/UsageMonths.h"

namespace shell {

// USAGE.EXE, the viewer of the usage files that the shell appends to: for a
// month picked from those found in its directory, the time and the number of
// runs by operator, by item and by project, as tables or charts (G), and
// either printed as one job (P). The months list charts the last 12 months.

// What the viewer works on: the directory of its own path, and the colours.
struct UsageViewerSettings {
  char drive = 'C';
  std::string directory = "\\MENUDIR\\";  // with leading and trailing backslash
  bool colourDisplay = true;

  std::string path(std::string_view fileName) const;
  // "C:\MENUDIR\": where the usage files are looked for.
  std::string folder() const { return path(""); }
};

// Reads the command line as F7 gives it: the program's own full DOS path and
// "Y" (colour) or "N". Either may be missing: without a path, `programName`
// (argv[0]) is used when it is a DOS path or a host path on a drive, else the
// current directory; without "Y" or "N", colour follows the screen's mode
// (monochrome in mode 7 or 2). A relative path is taken from the current
// drive and directory; a host path stands for the DOS path of its file.
UsageViewerSettings usageViewerSettings(platform::Dos& dos, std::string_view programName,
                                        const std::vector<std::string>& arguments,
                                        int videoMode);

// The whole program on a machine: the month list, then the report of the
// month chosen, until Esc on the month list. Returns the exit status, 0.
// Printing goes to the machine's printer; a job it did not take is told.
int runUsageViewer(screen::Toolkit& t, const UsageViewerSettings& settings);

}  // namespace shell
