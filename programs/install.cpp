// INSTALL.EXE: the installer. Run from the distribution disk (or from the
// installed directory, also by the menu shell's "?"), it shows the manual,
// installs or configures the menu shell, and leaves DOS on the installed drive.
#include <cstdlib>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "installer/Installer.h"
#include "platform/HostProcesses.h"
#include "platform/RealMachine.h"
#include "platform/TerminalConsole.h"
#include "screen/Toolkit.h"
#include "platform/Rights.h"

namespace {

// The program's own path as DOS would pass it ("A:\INSTALL.EXE"): a DOS path
// given by the caller as it is, a host path turned into the drive that holds it.
std::string programDosPath(platform::Dos& dos, const char* argv0) {
  std::string given = argv0 ? argv0 : "";
  if (given.find(':') != std::string::npos) return given;
  std::string host = given;
  if (given.find('/') == std::string::npos) host = platform::host::ownExecutable();
  if (auto dosPath = dos.dosPathOfHost(host)) return *dosPath;
  return given;
}

}  // namespace

int main(int argc, char** argv) {
  // Before anything else: what a set-id start keeps, and what it gives up.
  platform::rights::secureStart(true);
  std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  std::string hint;
  {
    platform::RealMachine real(platform::RealMachine::Options{
        .mouse = false, .afterHangUp = [] { std::exit(platform::TerminalConsole::hangUpStatus); }, .dos = {}});
    if (real.failure()) {
      std::fprintf(stderr, "INSTALL.EXE %s\n", real.failure()->c_str());
      return 1;
    }
    platform::Machine& machine = real.machine();
    screen::Toolkit ui{machine};
    ui.centreColumn = 41;
    ui.doubleFrames = true;
    ui.mouseButtons = 0;
    const std::string self = programDosPath(machine.dos, argc > 0 ? argv[0] : nullptr);
    const installer::InstallerEnd end = installer::runInstaller(ui, self, arguments);
    // Abandoned at the boot-drive question: the program ends at once, with
    // the drive state handed back as at any end.
    if (end.how == installer::InstallerEnd::How::abandoned) machine.processes.exit(1);
    hint = end.hint;
  }
  // The terminal is handed back and the drive passed to the parent: the hint
  // stays on the screen the user returns to.
  std::cout << hint << std::flush;
  return 0;
}
