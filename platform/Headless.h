#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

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
class HeadlessMachine {
 public:
  struct Started {
    std::string program;
    std::vector<std::string> args;
    bool replaced = false;
  };

  // Makes a fresh temporary root with drives A and C (more with addDrive).
  HeadlessMachine();
  ~HeadlessMachine();
  HeadlessMachine(const HeadlessMachine&) = delete;
  HeadlessMachine& operator=(const HeadlessMachine&) = delete;

  Machine& machine() { return *machine_; }
  Dos& dos() { return *dos_; }
  TextScreen& screen();
  const std::string& root() const { return root_; }
  std::string hostPathOfDrive(char drive) const;  // root/X
  void addDrive(char drive);                      // makes root/X
  void removeDrive(char drive);

  // Script. Events run in order; `after` moves the virtual time at which the
  // next event becomes available. Keys become available once the virtual time
  // reaches them; keyWaiting and pauses advance time.
  HeadlessMachine& after(int milliseconds);
  HeadlessMachine& key(KeyPress k);
  HeadlessMachine& key(uint8_t scan, uint8_t ch) { return key(KeyPress{scan, ch}); }
  HeadlessMachine& type(std::string_view text);   // characters with US scan codes; "\r" Enter, "\x1b" Esc
  HeadlessMachine& mouseMove(int16_t dxMickeys, int16_t dyMickeys);
  HeadlessMachine& mouseButtons(int state);        // new button state (bits: left 1, right 2, middle 4)
  HeadlessMachine& call(std::function<void(HeadlessMachine&)> action);  // e.g. take a snapshot
  // Virtual time the program may idle after the last event before HeadlessStop{idle}.
  void setIdleLimit(int64_t milliseconds) { idleLimitMs_ = milliseconds; }

  // Machine state.
  void setTime(const DateTime& t);  // sets the virtual clock
  DateTime now() const;
  int64_t elapsedMs() const { return virtualMs_; }
  void setDateOrder(int order) { dateOrder_ = order; }
  void setShiftFlags(uint8_t flags) { shiftFlags_ = flags; }
  void setMouseInstalled(bool installed) { mouseInstalled_ = installed; }
  void setPrinterReady(bool ready) { printerReady_ = ready; }
  // A child program run is answered by this (default: status 0, nothing else).
  void onRun(std::function<int(const Started&)> runner) { runner_ = std::move(runner); }

  // Captured output.
  int bells() const { return bells_; }
  const std::string& printed() const { return printed_; }
  const std::vector<Started>& started() const { return started_; }
  int mouseDriverCalls() const { return mouseCalls_; }

  // Screen helpers for tests: text of a row (1-based, as the programs count),
  // a piece of it, the attribute at a cell, all rendered to UTF-8.
  std::string row(int row1) const;
  std::string textAt(int row1, int column1, int length) const;
  uint8_t attrAt(int row1, int column1) const;
  uint8_t charAt(int row1, int column1) const;
  std::string dump() const;  // the page as UTF-8 text, 25 lines

 private:
  class HConsole;
  class HClock;
  class HPrinter;
  class HProcesses;
  friend class HConsole;
  friend class HClock;
  friend class HPrinter;
  friend class HProcesses;

  struct Event {
    int64_t at = 0;
    enum class Kind { key, move, buttons, call } kind = Kind::key;
    KeyPress k;
    int16_t dx = 0, dy = 0;
    int buttons = 0;
    std::function<void(HeadlessMachine&)> action;
  };
  void advance(int64_t milliseconds);  // runs the events that come due
  void pumpDue();
  void checkIdle();

  std::string root_;
  int64_t scriptCursorMs_ = 0;
  int64_t virtualMs_ = 0;
  int64_t baseEpochSeconds_ = 0;
  int64_t idleLimitMs_ = 60LL * 60 * 1000;
  int dateOrder_ = 0;
  uint8_t shiftFlags_ = 0;
  bool mouseInstalled_ = false;
  bool printerReady_ = true;
  int bells_ = 0;
  int mouseCalls_ = 0;
  int buttonState_ = 0;
  int16_t motionX_ = 0, motionY_ = 0;
  std::string printed_;
  std::vector<Started> started_;
  std::function<int(const Started&)> runner_;
  std::deque<Event> script_;
  std::deque<KeyPress> keys_;

  std::unique_ptr<CriticalErrorHook> hook_;
  std::unique_ptr<Dos> dos_;
  std::unique_ptr<HConsole> console_;
  std::unique_ptr<HClock> clock_;
  std::unique_ptr<HPrinter> printer_;
  std::unique_ptr<HProcesses> processes_;
  std::unique_ptr<Machine> machine_;
};

// Code page 437 to Unicode, for the terminal and for test dumps.
char32_t cp437ToUnicode(uint8_t ch);
std::string cp437ToUtf8(std::string_view bytes);

}  // namespace platform
