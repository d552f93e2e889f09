// USAGE.EXE: the usage viewer that the key operator starts from the menu with F7.
#include <cstdlib>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/RealMachine.h"
#include "platform/TerminalConsole.h"
#include "screen/Toolkit.h"
#include "shell/UsageViewer.h"
#include "platform/Rights.h"

int main(int argc, char** argv) {
  // Before anything else: what a set-id start keeps, and what it gives up.
  platform::rights::secureStart(true);
  platform::RealMachine real(platform::RealMachine::Options{
      .mouse = false, .afterHangUp = [] { std::exit(platform::TerminalConsole::hangUpStatus); }, .dos = {}});
  if (real.failure()) {
    std::fprintf(stderr, "USAGE.EXE %s\n", real.failure()->c_str());
    return 1;
  }
  platform::Machine& machine = real.machine();
  screen::Toolkit ui{machine};
  std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  shell::UsageViewerSettings settings = shell::usageViewerSettings(
      machine.dos, argc > 0 ? argv[0] : "", arguments, machine.console.screen().mode());
  return shell::runUsageViewer(ui, settings);
}
