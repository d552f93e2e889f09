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
  // Ends a print job: a "|program" target gets the end of its input and is
  // waited for; the job was printed only when the program read all of it and
  // ended with status 0 (else a device error is raised and the result is
  // false). A file target has nothing to finish. A job any write of which
  // failed gives false as well. Callers end each printout with it, and count
  // it as printed only when it gives true.
  virtual bool endJob() { return true; }
};

// PRN on the host. The target is a file path, appended to with every write,
// or "|program args": the program (looked up on PATH, words split at blanks,
// no shell) starts with the first write of a job and reads the bytes on its
// standard input; its output goes to /dev/null so it cannot spoil the screen.
// Once a write of a program's job failed, the rest of that job is not sent.
class HostPrinter : public Printer {
 public:
  HostPrinter(std::string target, CriticalErrorHook& hook);
  ~HostPrinter() override;  // ends a running job quietly
  // ZARVEK_PRN, or PRN.TXT in the machine root.
  static std::string targetFromEnvironment(const std::string& machineRoot);
  bool ready() override;
  bool write(std::string_view bytes) override;
  bool endJob() override;

 private:
  std::string target_;
  CriticalErrorHook& hook_;
  int pipeFd_ = -1;
  int childPid_ = -1;
  bool jobFailed_ = false;  // a write of the job now running failed
  bool startProgram();
  bool drained();  // the program read every byte written, or ended without
  bool finish(bool report);
  bool fail(std::string detail);
};

}  // namespace platform
