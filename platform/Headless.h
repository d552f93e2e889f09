#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Cp437.h"
#include "platform/Machine.h"

namespace platform {

// Thrown by the headless machine to end a program run under test: when the
// program ends (exit), replaces itself, or waits for input after the script
// has run out (idle).
struct HeadlessStop {
  enum class Why { exit, replace, idle };
  Why why = Why::exit;
  int status = 0;
  std::string program;  // for replace
  std::vector<std::string> args;
};

// A whole machine for tests: drives on a temporary directory (real files),
// a script of keys and mouse events against a virtual clock, the screen as
// cells, the printer output and the started processes captured.
//
// Virtual time moves only while the program waits: waitInput() jumps to the
// next scripted event or its own limit, readKey() until a key is due, pause()
// by the time asked. keyWaiting() takes no time, except in a loop that only
// polls: after pollsBeforeSleep fruitless calls in a row each further one
// advances a poll step (10 ms), as the terminal then sleeps. Each of these
// sleeps counts as a wake-up (wakeUps()), so a test can tell how often an idle
// screen woke. The clock starts at Tuesday 15 June 1993, 09:30:00, unless
// setTime says otherwise.
class HeadlessMachine {
 public:
  struct Started {
    std::string program;
    std::vector<std::string> args;
    bool replaced = false;
  };

  static constexpr int pollStepMs = 10;
  static constexpr int pollsBeforeSleep = 32;

  // Makes a fresh temporary root with drives A and C (more with addDrive).
  HeadlessMachine();
  // A machine on a root that others use too (several hosts on one folder),
  // under this terminal session name; the root is left in place at the end.
  HeadlessMachine(const std::string& sharedRoot, const std::string& session);
  ~HeadlessMachine();
  HeadlessMachine(const HeadlessMachine&) = delete;
  HeadlessMachine& operator=(const HeadlessMachine&) = delete;

  Machine& machine() { return *machine_; }
  Dos& dos() { return *dos_; }
  // The file system the machine's DOS calls go through from now on: the
  // kernel's until a test hands it one that counts or fails calls. The
  // machine keeps a reference; host::kernel() puts the kernel's back.
  void setFileSystem(host::FileSystem& fs);
  TextScreen& screen();
  const std::string& root() const { return root_; }
  std::string hostPathOfDrive(char drive) const;  // root/X
  void addDrive(char drive);                      // makes root/X
  void removeDrive(char drive);

  // Script. Events run in order, each once the virtual time reaches it;
  // `after` moves the time of the next event on; keyWaiting and pauses advance
  // time. The program sees the script in its order:
  //  - keys queue up as type-ahead, several at once if they are due together;
  //  - a mouse movement or button change waits until the keys before it are
  //    read, and a button change until the driver has reported the one
  //    before (so a press and its release are both seen);
  //  - a call() waits until all input before it is taken (keys read, motion
  //    and the button change seen by the driver), so a snapshot shows the
  //    screen the program drew after that input.
  // An event held back so for the idle limit runs anyway.
  HeadlessMachine& after(int milliseconds);
  HeadlessMachine& key(KeyPress k);
  HeadlessMachine& key(uint8_t scan, uint8_t ch) { return key(KeyPress{scan, ch}); }
  // Characters with US scan codes; "\r" (and, for convenience, "\n") Enter, "\x1b" Esc.
  HeadlessMachine& type(std::string_view text);
  HeadlessMachine& mouseMove(int16_t dxMickeys, int16_t dyMickeys);
  HeadlessMachine& mouseButtons(int state);  // new button state (bits: left 1, right 2, middle 4)
  HeadlessMachine& call(std::function<void(HeadlessMachine&)> action);  // e.g. take a snapshot
  // Virtual time the program may idle after the last event before HeadlessStop{idle}.
  void setIdleLimit(int64_t milliseconds) { idleLimitMs_ = milliseconds; }
  // Keys that have come due but are not read yet.
  size_t keysQueued() const { return keys_.size(); }
  // Whether every scripted event has run and every key has been read.
  bool scriptDone() const { return script_.empty() && keys_.empty(); }

  // Runs a program (or any piece of one) and returns how it stopped, or none
  // when it simply returned.
  std::optional<HeadlessStop> run(const std::function<void()>& program);

  // Machine state.
  void setTime(const DateTime& t);  // sets the virtual clock; the weekday is computed
  DateTime now() const;
  int64_t elapsedMs() const { return virtualMs_; }
  void setDateOrder(int order) { dateOrder_ = order; }
  void setShiftFlags(uint8_t flags) { shiftFlags_ = flags; }
  void setMouseInstalled(bool installed) { mouseInstalled_ = installed; }
  void setPrinterReady(bool ready) { printerReady_ = ready; }
  // The printer takes every write but refuses each job at its end, as a
  // printer program that fails does (a device error, endJob false).
  void setPrinterRefusesJobs(bool refuses) { printerRefusesJobs_ = refuses; }
  // A child program run is answered by this (default: status 0, nothing else).
  void onRun(std::function<int(const Started&)> runner) { runner_ = std::move(runner); }

  // Captured output.
  int bells() const { return bells_; }
  const std::string& printed() const { return printed_; }
  // The bytes of each job ended on PRN (accepted or refused), in order.
  const std::vector<std::string>& printJobs() const { return printJobs_; }
  const std::vector<Started>& started() const { return started_; }
  // The batch file the program last handed over to its command processor.
  struct HandedOver {
    std::string dosPath;
    bool prompt = false;
  };
  const std::optional<HandedOver>& handedOver() const { return handedOver_; }
  // The hand-over fails from now on, as on a shared machine started without
  // a command processor's channel.
  void setHandOverRefused(bool refused) { handOverRefused_ = refused; }
  int mouseDriverCalls() const { return mouseCalls_; }
  // How many times the program has slept in a console wait (see above).
  int64_t wakeUps() const { return wakeUps_; }
  // The audit events recorded, in order, and each as its system log line.
  const std::vector<AuditEvent>& auditEvents() const { return auditEvents_; }
  std::vector<std::string> auditLines() const;
  // The events recorded since the last call, as lines (for a test that
  // checks one step's events).
  std::vector<std::string> takeAuditLines();

  // Screen helpers for tests: text of a row (1-based, as the programs count),
  // a piece of it, the attribute at a cell, all rendered to UTF-8. A row is
  // always its 80 characters, blanks included; cells off the page are left out.
  std::string row(int row1) const;
  std::string textAt(int row1, int column1, int length) const;
  uint8_t attrAt(int row1, int column1) const;
  uint8_t charAt(int row1, int column1) const;
  std::string dump() const;  // the page as UTF-8 text, 25 lines each ended by "\n"

 private:
  class HFiles;
  class HConsole;
  class HClock;
  class HPrinter;
  class HProcesses;
  class HAudit;
  friend class HConsole;
  friend class HClock;
  friend class HPrinter;
  friend class HProcesses;
  friend class HAudit;

  struct Event {
    int64_t at = 0;
    enum class Kind { key, move, buttons, call } kind = Kind::key;
    KeyPress k;
    int16_t dx = 0, dy = 0;
    int buttons = 0;
    std::function<void(HeadlessMachine&)> action;
  };
  Event& append(Event::Kind kind);
  void advance(int64_t milliseconds);  // runs the events that come due
  void pumpDue();                      // runs the events due now
  int64_t nextEventMs() const;         // when the first event may run
  bool inputPending() const;
  bool waitsForInput(const Event& e) const;
  bool blocked(const Event& e) const;
  void apply(Event& e);
  void checkIdle();
  void noteActivity() { lastActivityMs_ = virtualMs_; }

  std::string root_;
  bool ownsRoot_ = true;
  int64_t scriptCursorMs_ = 0;
  int64_t virtualMs_ = 0;
  int64_t baseMs_ = 0;  // clock time at virtual 0, ms since 1970 on the civil calendar
  int64_t lastActivityMs_ = 0;
  int64_t idleLimitMs_ = 60LL * 60 * 1000;
  int dateOrder_ = 0;
  uint8_t shiftFlags_ = 0;
  bool mouseInstalled_ = false;
  bool printerReady_ = true;
  bool printerRefusesJobs_ = false;
  std::vector<std::string> printJobs_;
  size_t jobStart_ = 0;  // where the running job starts in printed_
  int bells_ = 0;
  int mouseCalls_ = 0;
  int64_t wakeUps_ = 0;
  int buttonState_ = 0;
  bool buttonsSeen_ = true;  // the driver has reported the latest button change
  int16_t motionX_ = 0, motionY_ = 0;
  std::string printed_;
  std::vector<Started> started_;
  std::vector<AuditEvent> auditEvents_;
  size_t auditTaken_ = 0;
  std::function<int(const Started&)> runner_;
  std::deque<Event> script_;
  std::deque<KeyPress> keys_;

  std::unique_ptr<CriticalErrorHook> hook_;
  std::unique_ptr<HFiles> files_;
  std::unique_ptr<Dos> dos_;
  std::unique_ptr<HConsole> console_;
  std::unique_ptr<HClock> clock_;
  std::unique_ptr<HPrinter> printer_;
  std::unique_ptr<HProcesses> processes_;
  std::optional<HandedOver> handedOver_;
  bool handOverRefused_ = false;
  std::unique_ptr<HAudit> audit_;
  std::unique_ptr<Machine> machine_;
};

}  // namespace platform
