#include "platform/TerminalConsole.h"

#include <fcntl.h>
#include <langinfo.h>
#include <linux/kd.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string_view>

#include "platform/Cp437.h"
#include "platform/HostIo.h"
#include "platform/RowFit.h"
#include "platform/TerminalOutput.h"
#include "platform/TerminalType.h"
#include "platform/Terminfo.h"
#include "platform/TerminalSignals.h"

namespace platform {

namespace {

// A loop that only polls keyWaiting (never waiting) sleeps this long a call
// once it has found nothing this many times in a row.
constexpr int idleWaitMs = 20;
constexpr int pollsBeforeSleep = 32;
// Mouse motion is gathered this long before a wait ends for it, so that the
// caller sees a brisk movement as one count over the threshold.
constexpr int motionGatherMs = 20;
// While a button is held the caller polls the button state until release.
constexpr int buttonWaitMs = 10;
constexpr size_t maxQueuedKeys = 4096;
// A terminal that takes no byte of a frame for this long has not taken the
// frame; one that was not taken is drawn again whole this long after.
constexpr int frameStallMs = 1000;
constexpr int frameRetryMs = 200;

constexpr int pageRows = TextScreen::rows;
constexpr int pageColumns = TextScreen::columns;

// Terminal modes of our own, each with its reset.
constexpr std::string_view mouseOn = "\x1b[?1000h\x1b[?1003h\x1b[?1006h";
constexpr std::string_view mouseOff = "\x1b[?1006l\x1b[?1003l\x1b[?1002l\x1b[?1000l";
// Modified keys reported (Ctrl+I told from Tab): xterm's modifyOtherKeys and
// the CSI u protocol's "disambiguate" flag.
constexpr std::string_view modifiedKeysOn = "\x1b[>4;2m\x1b[>1u";
constexpr std::string_view modifiedKeysOff = "\x1b[<u\x1b[>4m";
// The Linux console's keypad in application mode, so that its keys arrive
// apart from the digit row and NumLock can be read from the keyboard flags.
constexpr std::string_view keypadOn = "\x1b=";
constexpr std::string_view keypadOff = "\x1b>";

int64_t nowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// xterm's window operation 8: resize the text area to rows by columns.
std::string windowSizeRequest(int rows, int columns) {
  return "\x1b[8;" + std::to_string(rows) + ";" + std::to_string(columns) + "t";
}

TerminalConsole* liveConsole = nullptr;
bool atExitRegistered = false;

void restoreAtExit() {
  if (liveConsole) liveConsole->restore();
}

std::string capability(const char* name) { return terminfo::text(name); }

// Terminal modes for the page: every byte as typed, nothing echoed or
// translated, no signal from a key, output written as it stands.
struct termios pageModes(const struct termios& found) {
  struct termios mode = found;
  mode.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON | BRKINT | PARMRK | ISTRIP);
  mode.c_oflag &= ~static_cast<tcflag_t>(ONLCR | OCRNL | ONLRET);
  mode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ISIG | IEXTEN | ECHO | ECHONL);
  mode.c_lflag |= NOFLSH;
  mode.c_cc[VMIN] = 1;
  mode.c_cc[VTIME] = 0;
  return mode;
}

// The terminal's size as the kernel knows it (a zero when it does not
// tell); false, and nothing changed, when it cannot be asked.
bool windowSize(int fd, int& rows, int& columns) {
  struct winsize ws {};
  if (ioctl(fd, TIOCGWINSZ, &ws) != 0) return false;
  rows = ws.ws_row;
  columns = ws.ws_col;
  return true;
}

}  // namespace

struct TerminalConsole::Terminal {
  int inFd = STDIN_FILENO, outFd = STDOUT_FILENO;
  host::FileSystem* writer = &host::kernel();
  std::string termName;
  struct termios found {};
  struct termios page {};  // the modes while the page shows
  bool haveFound = false;
  bool utf8 = false;
  bool linuxConsole = false;
  bool modifiedKeys = false;
  bool mouseTerminal = false;
  bool windowOps = false;  // takes xterm's window size request
  int rows = 0, columns = 0;  // as reported; may be 0
  int foundRows = 0, foundColumns = 0;  // before the request to grow
  int askedRows = 0, askedColumns = 0;  // 0 when nothing was asked
  RowFit fit;                            // how the page sits on the rows
  TerminalCodes codes;
  std::unique_ptr<TerminalOutput> output;
  uint64_t shownGeneration = 0;  // of the page last drawn, while the output holds it
  bool enlargeShown = false;
  std::string resetBytes;  // what a fatal signal writes

  // The last frame (or request to enlarge) did not reach the terminal whole:
  // what it shows is not known, and it is drawn again whole.
  bool frameLost = false;
  // What goes before the frame after one that broke off: CAN ends any
  // sequence it left open, so that what follows is taken as it stands.
  std::string restartBytes() const { return frameLost ? "\x18" : ""; }

  // Too small for the page even with a row left out: the request shows.
  bool small() const { return rows < pageRows - 1 || columns < pageColumns; }
  // False when the terminal did not take every byte.
  bool write(const std::string& bytes) const {
    return bytes.empty() || host::writeAllWaiting(*writer, outFd, bytes, frameStallMs);
  }
};

TerminalConsole::TerminalConsole(Options options)
    : options_(options), terminal_(std::make_unique<Terminal>()) {
  if (options_.writer) terminal_->writer = options_.writer;
  if (!options_.afterHangUp) {
    // A program that has not said how it ends after a hang-up would go on
    // with a terminal that gives no key.
    failure_ = "cannot start: it does not say how it ends when its terminal hangs up.";
    restored_ = true;
    return;
  }
  if (!openTerminal() || !readDescription()) {
    restored_ = true;  // nothing was set up: nothing to hand back, nothing to draw
    return;
  }
  detectTerminal();
  takeSize();
  setUpCodes();
  askForPageSize();
  armHandBack();
  openTrace();

  liveConsole = this;
  if (!atExitRegistered) {
    atExitRegistered = true;
    std::atexit(restoreAtExit);
  }
  terminal_->write(terminal_->codes.enterPage);
  writeModes(true);
  present();
}

bool TerminalConsole::openTerminal() {
  Terminal& c = *terminal_;
  std::setlocale(LC_CTYPE, "");
  const char* codeset = nl_langinfo(CODESET);
  c.utf8 = codeset && std::strcmp(codeset, "UTF-8") == 0;
  // A pipe or a file (ssh -T, a forced command, a redirection) gets no
  // escape codes: the program has nothing to show there.
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    failure_ = "needs a terminal: its input or output is not one.";
    return false;
  }
  c.haveFound = tcgetattr(c.inFd, &c.found) == 0;
  return true;
}

bool TerminalConsole::readDescription() {
  Terminal& c = *terminal_;
  const char* term = std::getenv("TERM");
  c.termName = term ? term : "";
  using terminalType::Verdict;
  switch (terminalType::judge(c.termName, c.outFd).verdict) {
    case Verdict::drawn:
      break;
    case Verdict::unset:
    case Verdict::unnamed:
      failure_ = "needs to know the terminal type: set TERM (such as TERM=xterm-256color).";
      return false;
    case Verdict::unknown:
      failure_ = "does not know the terminal type \"" + terminalType::shown(c.termName) +
                 "\"; set TERM to one this host knows (such as xterm-256color or vt100).";
      return false;
    case Verdict::cannotPlaceCursor:
      failure_ = "cannot draw on the terminal type \"" + terminalType::shown(c.termName) +
                 "\": it cannot place the cursor; set TERM to the terminal's own type.";
      return false;
  }
  terminalSignals::install();
  if (c.haveFound) {
    c.page = pageModes(c.found);
    tcsetattr(c.inFd, TCSANOW, &c.page);
  }
  return true;
}

void TerminalConsole::detectTerminal() {
  Terminal& c = *terminal_;
  const std::string& name = c.termName;
  char flags = 0;
  c.linuxConsole = ioctl(c.inFd, KDGKBLED, &flags) == 0 || name.rfind("linux", 0) == 0;
  c.modifiedKeys = !c.linuxConsole && name.rfind("vt", 0) != 0;
  const bool xtermMouse = capability("kmous").rfind("\x1b[", 0) == 0;
  c.mouseTerminal = !c.linuxConsole && (terminalType::xtermLike(name) || xtermMouse);
  c.windowOps = !c.linuxConsole && terminalType::xtermLike(name);
}

// The codes from the description, the user's wish for no colour and what
// the locale can show.
void TerminalConsole::setUpCodes() {
  Terminal& c = *terminal_;
  const char* noColour = std::getenv("NO_COLOR");
  TerminalSetting setting;
  setting.colourRefused = noColour && *noColour;
  setting.narrowCharacter = [utf8 = c.utf8](char32_t u) -> std::string {
    const wchar_t w = static_cast<wchar_t>(u);
    if (wcwidth(w) != 1) return {};
    char bytes[MB_LEN_MAX];
    std::mbstate_t state{};
    const size_t n = std::wcrtomb(bytes, w, &state);
    if (n == static_cast<size_t>(-1) || !(utf8 || n == 1)) return {};
    return std::string(bytes, n);
  };
  c.codes = codesFor(terminfo::description(), setting);
  screen_.setMode(c.codes.colour ? 3 : 7);
  c.output = std::make_unique<TerminalOutput>(c.codes);
}

// The size the kernel reports, zeros included (such a terminal gets the
// request to enlarge it).
void TerminalConsole::takeSize() {
  Terminal& c = *terminal_;
  if (!windowSize(c.outFd, c.rows, c.columns)) {
    c.rows = terminfo::number("lines");
    c.columns = terminfo::number("cols");
  }
}

// A terminal that takes xterm's window operations is asked to grow to the
// page; its answer, if any, comes as a resize. The found size is given back
// on the way out (giveSizeBack, and the signal hand-back).
void TerminalConsole::askForPageSize() {
  Terminal& c = *terminal_;
  if (!c.windowOps || c.rows <= 0 || c.columns <= 0) return;
  if (c.rows >= pageRows && c.columns >= pageColumns) return;
  c.foundRows = c.rows;
  c.foundColumns = c.columns;
  c.askedRows = c.rows > pageRows ? c.rows : pageRows;
  c.askedColumns = c.columns > pageColumns ? c.columns : pageColumns;
  host::writeAll(c.outFd, windowSizeRequest(c.askedRows, c.askedColumns));
}

void TerminalConsole::giveSizeBack() {
  Terminal& c = *terminal_;
  if (c.askedRows == 0) return;
  int rows = 0, columns = 0;
  // Only a window still of the size asked for: one the user has since
  // resized himself keeps his size.
  if (windowSize(c.outFd, rows, columns) && rows == c.askedRows && columns == c.askedColumns)
    host::writeAll(c.outFd, windowSizeRequest(c.foundRows, c.foundColumns));
  c.askedRows = c.askedColumns = 0;
}

// What hands the terminal back on a fatal signal.
void TerminalConsole::armHandBack() {
  Terminal& c = *terminal_;
  // CAN first: it ends any sequence that the signal broke off.
  c.resetBytes = "\x18" + std::string(mouseOff);
  if (c.modifiedKeys) c.resetBytes += modifiedKeysOff;
  if (c.linuxConsole) c.resetBytes += keypadOff;
  c.resetBytes += capability("sgr0") + capability("cnorm") + capability("rmcup");
  terminalSignals::arm(c.outFd, c.resetBytes, c.haveFound ? &c.found : nullptr);
  if (c.askedRows > 0)
    terminalSignals::armSizeBack(c.askedRows, c.askedColumns,
                                 windowSizeRequest(c.foundRows, c.foundColumns));
}

void TerminalConsole::openTrace() {
  if (const char* path = std::getenv("ZARVEK_TRACE_INPUT"); path && *path)
    traceFd_ = ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
}

TerminalConsole::~TerminalConsole() {
  restore();
  if (liveConsole == this) liveConsole = nullptr;
}

bool TerminalConsole::colours() const { return terminal_->codes.colour; }
bool TerminalConsole::utf8() const { return terminal_->utf8; }
bool TerminalConsole::mouseAvailable() const { return options_.mouse && terminal_->mouseTerminal; }

void TerminalConsole::writeModes(bool on) {
  const Terminal& c = *terminal_;
  std::string s;
  if (on) {
    if (c.modifiedKeys) s += modifiedKeysOn;
    if (c.linuxConsole) s += keypadOn;
    if (mouseWanted_) s += mouseOn;
  } else {
    if (mouseWanted_) s += mouseOff;
    if (c.linuxConsole) s += keypadOff;
    if (c.modifiedKeys) s += modifiedKeysOff;
  }
  host::writeAll(c.outFd, s);
}

void TerminalConsole::handleSignals() {
  if (terminalSignals::hungUp()) {
    hangUp();
    return;
  }
  if (restored_ || suspended_) return;
  Terminal& c = *terminal_;
  const bool continued = terminalSignals::takeContinued();
  const bool resized = terminalSignals::takeResized();
  if (continued) {
    // Stopped from outside and continued: the shell may have changed the modes.
    if (c.haveFound) tcsetattr(c.inFd, TCSANOW, &c.page);
    writeModes(true);
  }
  if (resized || continued) {
    takeSize();
    c.output->forget();
    c.enlargeShown = false;
  }
}

void TerminalConsole::hangUp() {
  if (hungUp_) return;
  hungUp_ = true;
  if (hangUpAction_) hangUpAction_();
  restore();
  options_.afterHangUp();
}

void TerminalConsole::present() {
  handleSignals();
  if (restored_ || suspended_) return;
  if (terminal_->small())
    drawEnlargeRequest();
  else
    draw(false);
}

void TerminalConsole::drawEnlargeRequest() {
  Terminal& c = *terminal_;
  if (c.enlargeShown) return;
  c.enlargeShown = true;
  c.output->forget();
  char sizeLine[96];
  std::snprintf(sizeLine, sizeof sizeLine, "This terminal is %d columns by %d rows.", c.columns,
                c.rows);
  const char* texts[] = {"Please enlarge the terminal", "to at least 80 columns by 24 rows.",
                         sizeLine};
  const int count = 3;
  // Laid out on the rows the terminal has: one that reports no size is
  // drawn on as its description says it is.
  const int rows = c.rows > 0 ? c.rows : std::max(terminfo::number("lines"), 1);
  const int columns = c.columns > 0 ? c.columns : std::max(terminfo::number("cols"), 1);
  std::string out = c.restartBytes() + c.codes.normal + c.codes.clear + c.codes.hideCursor;
  const int top = rows > count ? (rows - count) / 2 : 0;
  for (int i = 0; i < count && top + i < rows; ++i) {
    const int length = static_cast<int>(std::strlen(texts[i]));
    const int shown = length < columns ? length : columns;
    const int left = (columns - shown) / 2;
    out += c.codes.moveTo(top + i, left);
    out.append(texts[i], static_cast<size_t>(shown));
  }
  c.frameLost = !c.write(out);
  if (c.frameLost) c.enlargeShown = false;
}

void TerminalConsole::draw(bool everything) {
  Terminal& c = *terminal_;
  if (c.enlargeShown) {
    c.enlargeShown = false;
    everything = true;
  }
  if (!everything && c.output->drawn() && screen_.generation() == c.shownGeneration) return;
  const RowFit fit = fitRows(screen_, c.rows, c.fit.leftOut);
  if (fit.leftOut != c.fit.leftOut) everything = true;  // the rows below it move
  c.fit = fit;
  // One write a frame: the terminal wakes its reader once.
  std::string out = c.restartBytes();
  c.output->draw(screen_, fit, c.rows, c.columns, everything, out);
  c.frameLost = !c.write(out);
  // The output compares the next frame with what reached the terminal: after
  // a frame it did not take whole, nothing is known of that.
  if (c.frameLost) c.output->forget();
  c.shownGeneration = screen_.generation();
}

void TerminalConsole::pump(int timeoutMs) {
  handleSignals();
  if (restored_) return;
  Terminal& c = *terminal_;
  if (!input_.empty()) {
    // An incomplete sequence: wait no longer than it may take to complete.
    const int64_t left = pendingWaitMs_ - (nowMs() - lastInputMs_);
    const int limit = left > 0 ? static_cast<int>(left) : 0;
    if (timeoutMs < 0 || timeoutMs > limit) timeoutMs = limit;
  }
  // A frame the terminal did not take is drawn again soon (by the caller's
  // next present), not only when a key comes.
  if (c.frameLost && !suspended_ && (timeoutMs < 0 || timeoutMs > frameRetryMs))
    timeoutMs = frameRetryMs;
  struct pollfd fds[2] = {{c.inFd, POLLIN, 0}, {terminalSignals::wakeFd(), POLLIN, 0}};
  const int n = ::poll(fds, fds[1].fd >= 0 ? 2 : 1, timeoutMs);
  if (n > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL))) {
    char buffer[4096];
    const ssize_t got = ::read(c.inFd, buffer, sizeof buffer);
    if (got > 0) {
      input_.append(buffer, static_cast<size_t>(got));
      lastInputMs_ = nowMs();
    } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
      hangUp();  // the terminal has gone: no key will ever come
      return;
    }
  }
  if (n > 0 && fds[1].fd >= 0 && (fds[1].revents & POLLIN)) {
    terminalSignals::drain();
    handleSignals();
  }
  decodeBuffered();
}

void TerminalConsole::decodeBuffered() {
  const uint8_t flags = input_.empty() ? 0 : shiftFlags();
  // Keys and clicks meant for a page that cannot be seen are not acted on.
  const bool unseen = terminal_->small();
  bool dropped = false;
  while (!input_.empty()) {
    KeyDecoder::Result r = decoder_.decode(input_, false, flags);
    if (r.outcome == KeyDecoder::Outcome::needMore) {
      // A lone Esc is told from a sequence by the time nothing follows it;
      // a sequence begun waits longer for its end (a slow link splits it).
      pendingWaitMs_ = r.waitMs;
      if (nowMs() - lastInputMs_ < r.waitMs) break;
      r = decoder_.decode(input_, true, flags);
    }
    if (r.outcome == KeyDecoder::Outcome::needMore || r.consumed == 0) {
      input_.erase(0, 1);  // cannot happen with a final decode; never loop on it
      continue;
    }
    if (r.consumed > input_.size()) r.consumed = input_.size();
    if (traceFd_ >= 0) trace(std::string_view(input_).substr(0, r.consumed), r);
    if (unseen && r.outcome != KeyDecoder::Outcome::rejected) {
      dropped = true;
    } else if (r.outcome == KeyDecoder::Outcome::key) {
      if (keys_.size() < maxQueuedKeys) keys_.push_back(r.key);
    } else if (r.outcome == KeyDecoder::Outcome::mouse) {
      takeMouse(r.mouse);
    }
    input_.erase(0, r.consumed);
  }
  if (dropped) bell();
}

void TerminalConsole::takeMouse(const MouseReport& report) {
  if (!mouseWanted_) return;
  // Rows of the page, not of the terminal: below a row left out they differ.
  mouse_.take(report, terminal_->fit.pageRow(report.row - 1) + 1);
}

bool TerminalConsole::keyWaiting() {
  present();
  if (keys_.empty()) {
    // A loop that polls without ever waiting would spin; it sleeps instead.
    pump(++fruitlessPolls_ > pollsBeforeSleep ? idleWaitMs : 0);
  }
  if (!keys_.empty()) fruitlessPolls_ = 0;
  return !keys_.empty();
}

bool TerminalConsole::waitInput(int maxMilliseconds) {
  present();
  fruitlessPolls_ = 0;
  const int64_t start = nowMs();
  const int64_t deadline = maxMilliseconds < 0 ? -1 : start + maxMilliseconds;
  const uint64_t reportsBefore = mouse_.reports();
  const uint64_t changesBefore = mouse_.buttonChanges();
  int64_t firstMotionMs = -1;
  for (;;) {
    if (!keys_.empty()) return true;
    const int64_t now = nowMs();
    if (mouse_.reports() != reportsBefore) {
      if (mouse_.buttonChanges() != changesBefore) return false;  // a press or a release: at once
      if (firstMotionMs < 0) firstMotionMs = now;
      if (now - firstMotionMs >= motionGatherMs) return false;
    }
    int64_t left = deadline < 0 ? -1 : deadline - now;
    if (firstMotionMs >= 0) {
      const int64_t gather = firstMotionMs + motionGatherMs - now;
      if (left < 0 || gather < left) left = gather;
    }
    if (deadline >= 0 && deadline - now <= 0) return false;
    if (restored_) {
      // Nothing can arrive any more; the caller's time still passes.
      ::usleep(static_cast<useconds_t>((left < 0 ? idleWaitMs : left) * 1000));
      return false;
    }
    pump(static_cast<int>(left < 0 ? -1 : left));
    present();  // after a resize the page is drawn again at once
  }
}

KeyPress TerminalConsole::readKey() {
  present();
  fruitlessPolls_ = 0;
  while (keys_.empty()) {
    if (restored_) return KeyPress{scan::esc, character::esc};  // nothing can be typed any more
    pump(-1);
    present();
  }
  const KeyPress k = keys_.front();
  keys_.pop_front();
  return k;
}

void TerminalConsole::pause(int milliseconds) {
  present();
  fruitlessPolls_ = 0;
  const int64_t deadline = nowMs() + (milliseconds > 0 ? milliseconds : 0);
  for (int64_t left = deadline - nowMs(); left > 0; left = deadline - nowMs()) {
    if (restored_) {
      ::usleep(static_cast<useconds_t>(left * 1000));
      break;
    }
    pump(static_cast<int>(left));
    present();
  }
}

uint8_t TerminalConsole::shiftFlags() {
  if (!terminal_->linuxConsole) return 0;
  char flags = 0;
  if (ioctl(terminal_->inFd, KDGKBLED, &flags) != 0) {
    if (ioctl(terminal_->inFd, KDGETLED, &flags) != 0) return 0;
  }
  uint8_t result = 0;
  if (flags & K_SCROLLLOCK) result |= shiftFlag::scrollLock;
  if (flags & K_NUMLOCK) result |= shiftFlag::numLock;
  if (flags & K_CAPSLOCK) result |= shiftFlag::capsLock;
  return result;
}

int TerminalConsole::mouseReset() {
  if (!mouseAvailable()) return 0;
  if (!mouseWanted_) {
    // Asked for only now, so that programs without the mouse leave the
    // terminal's own selection alone.
    mouseWanted_ = true;
    if (!suspended_ && !restored_) host::writeAll(terminal_->outFd, mouseOn);
  }
  pump(0);
  mouse_.clearMotion();
  return 3;
}

int TerminalConsole::mouseButtonState() {
  if (!mouseWanted_) return 0;
  pump(mouse_.held() ? buttonWaitMs : 0);
  return mouse_.buttonState();
}

void TerminalConsole::mouseMotion(int16_t& dx, int16_t& dy) {
  if (mouseWanted_) pump(0);
  mouse_.motion(dx, dy);
}

void TerminalConsole::bell() {
  if (restored_ || suspended_) return;
  terminal_->write(terminal_->codes.bell);
}

void TerminalConsole::suspend() {
  if (suspended_ || restored_) return;
  leavePage();
  suspended_ = true;
  terminalSignals::disarm();  // the terminal is the child's now
}

void TerminalConsole::resume() {
  if (!suspended_ || restored_) return;
  Terminal& c = *terminal_;
  suspended_ = false;
  armHandBack();
  if (c.haveFound) tcsetattr(c.inFd, TCSANOW, &c.page);
  c.write(c.codes.enterPage);  // the output forgot the page when it was left
  c.enlargeShown = false;
  writeModes(true);
  takeSize();  // the size may have changed while the child ran
  present();
}

// The terminal as the shell had it: our modes off, attributes off, the
// cursor shown on the last row, the main screen back, its own modes.
void TerminalConsole::leavePage() {
  Terminal& c = *terminal_;
  writeModes(false);
  std::string out;
  c.output->release(out);
  if (c.rows > 0) out += c.codes.moveTo(c.rows - 1, 0);
  out += c.codes.leavePage;
  c.write(out);
  if (c.haveFound) tcsetattr(c.inFd, TCSADRAIN, &c.found);
}

void TerminalConsole::restore() {
  if (restored_) return;
  restored_ = true;
  dumpScreen();
  Terminal& c = *terminal_;
  if (!suspended_) leavePage();
  suspended_ = false;
  terminalSignals::disarm();
  giveSizeBack();
  if (c.haveFound) tcsetattr(c.inFd, TCSANOW, &c.found);
  terminfo::unload();
  if (traceFd_ >= 0) ::close(traceFd_);
  traceFd_ = -1;
}

void TerminalConsole::trace(std::string_view bytes, const KeyDecoder::Result& r) {
  std::string line;
  char part[48];
  if (r.outcome == KeyDecoder::Outcome::key && r.key.ch >= 0x20 && r.key.ch != 0x7F) {
    line = "character (not logged)";  // typed text may be a password
  } else {
    line = "bytes";
    for (unsigned char b : bytes) {
      std::snprintf(part, sizeof part, " %02x", b);
      line += part;
    }
    if (r.outcome == KeyDecoder::Outcome::key) {
      std::snprintf(part, sizeof part, " -> key %u/%u", r.key.scan, r.key.ch);
    } else if (r.outcome == KeyDecoder::Outcome::mouse) {
      std::snprintf(part, sizeof part, " -> mouse buttons %d at %d,%d", r.mouse.buttons,
                    r.mouse.column, r.mouse.row);
    } else {
      std::snprintf(part, sizeof part, " -> dropped");
    }
    line += part;
  }
  line += '\n';
  host::writeAll(traceFd_, line);
}

void TerminalConsole::dumpScreen() {
  const char* path = std::getenv("ZARVEK_SCREEN_DUMP");
  if (!path || !*path) return;
  const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return;
  std::string out;
  for (int r = 0; r < pageRows; ++r) out += cp437ToUtf8(screen_.rowText(r)) + "\n";
  out += "\n";
  char hex[4];
  for (int r = 0; r < pageRows; ++r) {
    for (int col = 0; col < pageColumns; ++col) {
      std::snprintf(hex, sizeof hex, "%02x", screen_.cell(r, col).attr);
      out += hex;
    }
    out += "\n";
  }
  char cursor[64];
  std::snprintf(cursor, sizeof cursor, "cursor %d %d %s mode %d\n", screen_.cursorRow(),
                screen_.cursorColumn(), screen_.cursorVisible() ? "shown" : "hidden",
                screen_.mode());
  out += cursor;
  host::writeAll(fd, out);
  ::close(fd);
}

}  // namespace platform
