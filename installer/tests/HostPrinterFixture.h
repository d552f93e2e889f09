#pragma once
// The installer with the host's own printer behind PRN: a file or device
// path, or "|program" for a printer program.
#include <memory>
#include <string>

#include "installer/Pager.h"
#include "installer/tests/InstallerFixture.h"
#include "platform/Printer.h"

namespace installer {

class HostPrinterTest : public InstallerTest {
 protected:
  std::unique_ptr<platform::HostPrinter> printer;
  std::unique_ptr<platform::Machine> machine;
  std::unique_ptr<screen::Toolkit> toolkit;
  std::unique_ptr<Installer> installer;

  // A machine like the test's own with its printer replaced, and an installer on it.
  void usePrinter(const std::string& target) {
    platform::Machine& h = m.machine();
    printer = std::make_unique<platform::HostPrinter>(target, h.criticalErrors);
    machine = std::make_unique<platform::Machine>(
        platform::Machine{h.criticalErrors, h.dos, h.console, h.clock, *printer, h.processes, h.audit});
    toolkit.reset(new screen::Toolkit{*machine});  // an aggregate: braces, for every compiler
    installer = std::make_unique<Installer>(*toolkit);
    startInstaller(*installer, "A:\\INSTALL.EXE", {});
  }
  bool paged() { return !run([&] { runPager(*installer, "ZARVEK.DOC"); }).has_value(); }
};

}  // namespace installer
