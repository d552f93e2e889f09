#pragma once
#include <string>
#include <string_view>

#include "platform/CriticalError.h"

namespace platform {

// The DOS device PRN. The target is ZARVEK_PRN: a file path (appended to) or
// "|program args" (started without a shell, fed on standard input); by default
// PRN.TXT in the machine root.
class Printer {
 public:
  virtual ~Printer() = default;
  // BIOS printer status of the first parallel port: ready when the target can be opened.
  virtual bool ready() = 0;
  // Writes to PRN; a failure raises a device error through the hook and returns false.
  virtual bool write(std::string_view bytes) = 0;
};

class HostPrinter : public Printer {
 public:
  HostPrinter(std::string target, CriticalErrorHook& hook);
  ~HostPrinter() override;
  static std::string targetFromEnvironment(const std::string& machineRoot);
  bool ready() override;
  bool write(std::string_view bytes) override;

 private:
  std::string target_;
  CriticalErrorHook& hook_;
  int pipeFd_ = -1;
  int childPid_ = -1;
};

}  // namespace platform
