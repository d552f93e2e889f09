#pragma once
#include "platform/AuditLog.h"
#include "platform/Clock.h"
#include "platform/Console.h"
#include "platform/CriticalError.h"
#include "platform/Dos.h"
#include "platform/Printer.h"
#include "platform/Processes.h"

namespace platform {

// Everything a program of the system reaches of its machine. The real machine
// (a terminal) and the headless one (tests) both provide one; programs get it
// by reference and never talk to the host otherwise.
struct Machine {
  CriticalErrorHook& criticalErrors;
  Dos& dos;
  Console& console;
  Clock& clock;
  Printer& printer;
  Processes& processes;
  AuditLog& audit;
};

}  // namespace platform
