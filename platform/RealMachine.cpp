#include "platform/RealMachine.h"

#include <utility>

#include "platform/HostClock.h"
#include "platform/HostProcesses.h"
#include "platform/Printer.h"
#include "platform/TerminalConsole.h"
#include "platform/TerminalSignals.h"

namespace platform {

struct RealMachine::Impl {
  CriticalErrorHook hook;
  std::unique_ptr<Dos> dos;
  std::unique_ptr<TerminalConsole> console;
  HostClock clock;
  std::unique_ptr<HostPrinter> printer;
  std::unique_ptr<HostProcesses> processes;
  std::unique_ptr<SystemAuditLog> audit;
  std::unique_ptr<Machine> machine;
};

RealMachine::RealMachine(Options options) : impl_(std::make_unique<Impl>()) {
  Impl& m = *impl_;
  // The terminal first: a program that cannot show anything takes nothing
  // from its parent (the drive state it hands on) and starts nothing.
  m.console = std::make_unique<TerminalConsole>(
      TerminalConsole::Options{.mouse = options.mouse, .afterHangUp = std::move(options.afterHangUp)});
  if (m.console->failure()) return;
  // Its constructor takes the drive state the parent handed down.
  m.dos = std::make_unique<Dos>(options.dos ? std::move(*options.dos) : Dos::optionsFromEnvironment(), m.hook);
  m.printer = std::make_unique<HostPrinter>(
      HostPrinter::targetFromEnvironment(m.dos->options().root), m.hook);
  m.processes = std::make_unique<HostProcesses>(*m.dos);
  m.audit = std::make_unique<SystemAuditLog>(m.dos->options().root, m.dos->options().session);

  TerminalConsole* console = m.console.get();
  // A child gets the terminal in the modes the shell had, and the page is
  // drawn again when it has ended.
  m.processes->beforeRun = [console] { console->suspend(); };
  m.processes->afterRun = [console] { console->resume(); };
  m.processes->beforeExec = [console] {
    console->suspend();
    console->giveSizeBack();
    terminalSignals::releaseForExec();
  };
  m.processes->afterExecFailed = [console] {
    terminalSignals::install();
    console->resume();
  };
  m.processes->beforeExit = [console] { console->restore(); };

  m.machine = std::make_unique<Machine>(
      Machine{m.hook, *m.dos, *m.console, m.clock, *m.printer, *m.processes, *m.audit});
}

RealMachine::~RealMachine() {
  Impl& m = *impl_;
  m.machine.reset();
  m.processes.reset();  // hands the drive state to a parent program
  m.console.reset();    // the terminal back as found
  m.printer.reset();
}

Machine& RealMachine::machine() { return *impl_->machine; }

const std::optional<std::string>& RealMachine::failure() const { return impl_->console->failure(); }

}  // namespace platform
