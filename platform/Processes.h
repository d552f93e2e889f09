#pragma once
#include <string>
#include <vector>

namespace platform {

class Dos;

// DOS process services: run a child and wait, replace the program, end it.
// Programs are named by DOS paths; our own are stored under their DOS names
// (ZARVEK.EXE, INSTALL.EXE, USAGE.EXE, COMMAND.COM). The current drive and
// directories go to the child and come back from it. A program name that
// begins with '/' is a host file (one found on the host's PATH). A batch file
// is no program: run it through COMMAND.COM /C.
class Processes {
 public:
  virtual ~Processes() = default;
  // Runs the program and waits; returns its exit status, or -1 when it could not start.
  virtual int run(const std::string& dosProgram, const std::vector<std::string>& args) = 0;
  // Replaces the program; returns only when the program could not be started.
  virtual bool replace(const std::string& dosProgram, const std::vector<std::string>& args) = 0;
  // Ends the program with a status, the terminal handed back first.
  [[noreturn]] virtual void exit(int status) = 0;
  // The batch file the command processor that started this program is to run
  // when it ends (MTMP.BAT), opened now and handed to it as an open file when
  // the program ends or is replaced; `prompt` asks for the DOS prompt at the
  // chain's end. False when it cannot be handed over (it cannot be opened,
  // or the machine's files are out of the processor's reach and there is no
  // channel to it): then nothing would run it.
  [[nodiscard]] virtual bool handOverBatch(const std::string& dosPath, bool prompt) = 0;
};

// The command processor that runs a batch file for a program of the system:
// COMSPEC as COMMAND.COM hands it down (a DOS path, or a host path beginning
// with "/"), else C:\COMMAND.COM.
std::string commandProcessorPath();

}  // namespace platform
