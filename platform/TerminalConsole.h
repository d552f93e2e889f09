#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/Console.h"
#include "platform/KeyDecoder.h"
#include "platform/MouseDriver.h"
#include "platform/TextScreen.h"

namespace platform {

namespace host {
class FileSystem;
}

// The console of the real machine: the text page shown on this terminal
// (drawn by TerminalOutput with the codes of its terminfo description), keys
// and mouse reports decoded from its bytes. Sets the
// terminal up on construction and hands it back as found by restore(), which
// the destructor, a normal exit and fatal signals all reach.
//
// The page needs 80 by 25. A smaller terminal is asked to grow where it
// understands the request (and given its size back on the way out); one of
// 24 rows shows the page with one spare row left out (platform/RowFit.h); a
// still smaller one, or one that tells no size, shows a request to enlarge
// it, and keys typed meanwhile are dropped, since nobody can see what they
// would do.
//
// Without a terminal (standard input or output not one) or with a terminal
// type that cannot be drawn on, nothing is set up or written: failure() says
// why, every operation does nothing, and the caller decides how to end.
//
// Debug switches: ZARVEK_TRACE_INPUT=file appends the decoded input (typed
// characters masked), ZARVEK_SCREEN_DUMP=file writes the page on exit.
class TerminalConsole : public Console {
 public:
  struct Options {
    bool mouse = true;  // the mouse driver may answer (reports are asked for at the first reset)
    // The calls the frames go out through: the kernel's, unless a test gives
    // one that lets a write through only in part.
    host::FileSystem* writer = nullptr;
    // What the program does once its terminal has hung up, after the hang-up
    // action has run and the terminal is handed back: its main's decision
    // (the programs end with hangUpStatus). It must not return: no key will
    // ever come. A console without it does not start.
    std::function<void()> afterHangUp;
  };
  // The status a program ends with after its terminal hung up, as shells
  // report a death by SIGHUP (128 + 1).
  static constexpr int hangUpStatus = 129;
  explicit TerminalConsole(Options options);
  ~TerminalConsole() override;
  TerminalConsole(const TerminalConsole&) = delete;
  TerminalConsole& operator=(const TerminalConsole&) = delete;

  TextScreen& screen() override { return screen_; }
  bool keyWaiting() override;
  bool waitInput(int maxMilliseconds) override;
  KeyPress readKey() override;
  uint8_t shiftFlags() override;
  int mouseReset() override;
  int mouseButtonState() override;
  void mouseMotion(int16_t& dx, int16_t& dy) override;
  void bell() override;
  void pause(int milliseconds) override;
  void present() override;
  void setHangUpAction(std::function<void()> action) override { hangUpAction_ = std::move(action); }

  // Leaves the terminal to a child program (shell modes, main screen, no
  // mouse reports) and takes it back afterwards, drawing the page again.
  void suspend();
  void resume();
  // Hands the terminal back as it was found; idempotent.
  void restore();
  // Gives the terminal back the size it was found with, if it was asked to
  // grow (and has not been resized since): as on leaving, before this process
  // is replaced by another program, which asks again as it needs.
  void giveSizeBack();

  // Nothing when the terminal is up; else why it could not be used, a
  // phrase that follows the program's name ("needs a terminal ...").
  const std::optional<std::string>& failure() const { return failure_; }

  // What the terminal was found to offer.
  bool colours() const;
  bool utf8() const;
  bool mouseAvailable() const;

 private:
  struct Terminal;
  // The steps of setting the terminal up, in order; the first two report a
  // failure by returning false.
  bool openTerminal();
  bool readDescription();
  void detectTerminal();
  void setUpCodes();
  void takeSize();
  void askForPageSize();
  void armHandBack();
  void openTrace();

  void pump(int timeoutMs);
  void decodeBuffered();
  void takeMouse(const MouseReport& report);
  void handleSignals();
  // The terminal has gone away (hang-up, end of input): it is restored and
  // the program ends with status 129.
  void hangUp();
  void draw(bool everything);
  void drawEnlargeRequest();
  void writeModes(bool on);
  void leavePage();
  void trace(std::string_view bytes, const KeyDecoder::Result& r);
  void dumpScreen();

  Options options_;
  TextScreen screen_;
  KeyDecoder decoder_;
  std::unique_ptr<Terminal> terminal_;
  std::string input_;       // bytes read and not yet decoded
  int64_t lastInputMs_ = 0;  // when the last byte arrived
  int pendingWaitMs_ = KeyDecoder::escapeWaitMs;  // how long the undecoded rest may wait
  int fruitlessPolls_ = 0;    // keyWaiting calls in a row that found nothing, no wait between
  std::deque<KeyPress> keys_;
  bool mouseWanted_ = false;  // reports asked for
  MouseDriver mouse_;
  bool suspended_ = false;
  bool restored_ = false;
  bool hungUp_ = false;
  std::function<void()> hangUpAction_;
  int traceFd_ = -1;
  std::optional<std::string> failure_;
};

}  // namespace platform
