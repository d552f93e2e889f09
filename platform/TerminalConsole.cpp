#include "platform/TerminalConsole.h"

#include <curses.h>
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

// The curses colour of each colour of the PC palette (low three bits).
constexpr short cursesColour[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                   COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

// Line drawing and other glyphs of code page 437 as the terminal's own
// alternate characters, for terminals whose locale cannot show them.
struct AcsGlyph {
  uint8_t ch;
  char acs;  // the acsc letter
};
constexpr AcsGlyph acsGlyphs[] = {
    {179, 'x'}, {186, 'x'}, {196, 'q'}, {205, 'q'},                          // │ ║ ─ ═
    {218, 'l'}, {201, 'l'}, {213, 'l'}, {214, 'l'},                          // ┌ ╔ ╒ ╓
    {191, 'k'}, {187, 'k'}, {183, 'k'}, {184, 'k'},                          // ┐ ╗ ╖ ╕
    {192, 'm'}, {200, 'm'}, {211, 'm'}, {212, 'm'},                          // └ ╚ ╙ ╘
    {217, 'j'}, {188, 'j'}, {189, 'j'}, {190, 'j'},                          // ┘ ╝ ╜ ╛
    {195, 't'}, {204, 't'}, {198, 't'}, {199, 't'},                          // ├ ╠ ╞ ╟
    {180, 'u'}, {185, 'u'}, {181, 'u'}, {182, 'u'},                          // ┤ ╣ ╡ ╢
    {194, 'w'}, {203, 'w'}, {209, 'w'}, {210, 'w'},                          // ┬ ╦ ╤ ╥
    {193, 'v'}, {202, 'v'}, {207, 'v'}, {208, 'v'},                          // ┴ ╩ ╧ ╨
    {197, 'n'}, {206, 'n'}, {215, 'n'}, {216, 'n'},                          // ┼ ╬ ╫ ╪
    {176, 'a'}, {177, 'a'}, {178, 'a'}, {219, '0'}, {220, '0'}, {221, '0'},  // shades, blocks
    {222, '0'}, {223, '0'}, {254, '0'}, {248, 'f'}, {241, 'g'}, {242, 'z'},  // ° ± ≥
    {243, 'y'}, {227, '{'}, {156, '}'}, {249, '~'}, {250, '~'}, {7, '~'},    // ≤ π £ ·
    {4, '`'},   {16, '+'},  {26, '+'},  {17, ','},  {27, ','},  {24, '-'},   // ♦ ► → ◄ ← ↑
    {30, '-'},  {25, '.'},  {31, '.'},                                       // ▲ ↓ ▼
};

// The terminal types that report the mouse as xterm does.
constexpr std::string_view mouseTerminals[] = {
    "xterm", "screen", "tmux", "rxvt", "alacritty", "kitty", "foot", "wezterm", "st",
    "konsole", "gnome", "vte", "putty", "mintty", "contour", "iterm", "ghostty",
};

TerminalConsole* liveConsole = nullptr;
bool atExitRegistered = false;

void restoreAtExit() {
  if (liveConsole) liveConsole->restore();
}

std::string capability(const char* name) {
  char* s = tigetstr(const_cast<char*>(name));
  if (s == nullptr || s == reinterpret_cast<char*>(-1)) return {};
  return s;
}

// The terminal's size as the kernel knows it; false, and nothing changed,
// when it does not tell or tells a zero.
bool windowSize(int fd, int& rows, int& columns) {
  struct winsize ws {};
  if (ioctl(fd, TIOCGWINSZ, &ws) != 0 || ws.ws_row == 0 || ws.ws_col == 0) return false;
  rows = ws.ws_row;
  columns = ws.ws_col;
  return true;
}

}  // namespace

struct TerminalConsole::Curses {
  SCREEN* screen = nullptr;
  FILE* out = nullptr;
  FILE* in = nullptr;
  int inFd = 0, outFd = 1;
  int ownFd = -1;  // /dev/tty when standard input or output is not the terminal
  struct termios found {};
  bool haveFound = false;
  bool utf8 = false;
  bool colour = false;
  bool sixteen = false;    // colours 8..15 of their own; else bright is bold
  bool pairZero = false;   // too few pairs: grey on black is pair 0
  bool linuxConsole = false;
  bool modifiedKeys = false;
  bool mouseTerminal = false;
  int rows = 0, columns = 0;
  std::array<wchar_t, 256> wide{};     // the glyph of each byte, 0 when it needs the fallback
  std::array<chtype, 256> narrow{};    // the fallback
  std::array<TextScreen::Cell, pageRows * pageColumns> shown{};
  bool shownValid = false;
  uint64_t shownGeneration = 0;
  int cursorState = -1;  // curs_set value last given
  bool enlargeShown = false;
  std::string resetBytes;  // what a fatal signal writes

  bool small() const { return rows < pageRows || columns < pageColumns; }
  int pairOf(int fg, int bg) const {
    if (sixteen) return 1 + bg * 16 + fg;
    const int index = bg * 8 + (fg & 7);
    return pairZero ? (index ^ 7) : 1 + index;
  }
};

TerminalConsole::TerminalConsole(Options options)
    : options_(options), curses_(std::make_unique<Curses>()) {
  Curses& c = *curses_;
  std::setlocale(LC_CTYPE, "");
  const char* codeset = nl_langinfo(CODESET);
  c.utf8 = codeset && std::strcmp(codeset, "UTF-8") == 0;

  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    c.ownFd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (c.ownFd >= 0) c.inFd = c.outFd = c.ownFd;
  }
  c.haveFound = tcgetattr(c.inFd, &c.found) == 0;

  // Before curses starts, so that it leaves these signals to us.
  terminalSignals::install();

  c.out = fdopen(dup(c.outFd), "w");
  c.in = fdopen(dup(c.inFd), "r");
  // A stream on a terminal is line-buffered, and curses moves down a row with
  // a line feed: one refresh would leave in a write a row. Curses flushes
  // itself at the end of each refresh.
  if (c.out) std::setvbuf(c.out, nullptr, _IOFBF, 32768);
  const char* term = std::getenv("TERM");
  if (c.out && c.in) {
    if (term && *term) c.screen = newterm(term, c.out, c.in);
    // A terminal whose description is not installed here: the nearest common one.
    const std::string_view name = term ? term : "";
    bool xtermLike = false;
    for (std::string_view t : mouseTerminals)
      if (name.rfind(t, 0) == 0 || name.find("256color") != std::string_view::npos) xtermLike = true;
    if (!c.screen && xtermLike) c.screen = newterm("xterm-256color", c.out, c.in);
    if (!c.screen) c.screen = newterm("vt100", c.out, c.in);
  }
  if (!c.screen) {
    std::fprintf(stderr, "The terminal type \"%s\" is not known; set TERM.\n", term ? term : "");
    std::exit(1);
  }
  set_term(c.screen);
  raw();
  noecho();
  nonl();
  keypad(stdscr, FALSE);  // the bytes are decoded here
  intrflush(stdscr, FALSE);
  // No look at the input between lines of a refresh: each look flushes what
  // is drawn so far, so one change became a write (and a wake-up of the
  // terminal) a line. Input is read by this console alone.
  typeahead(-1);
  scrollok(stdscr, FALSE);
  // Eight-bit input (UTF-8) without curses' meta(), which would switch the
  // terminal's meta key to setting the eighth bit.
  if (c.haveFound) {
    struct termios mode {};
    if (tcgetattr(c.inFd, &mode) == 0 && (mode.c_iflag & ISTRIP)) {
      mode.c_iflag &= ~static_cast<tcflag_t>(ISTRIP);
      tcsetattr(c.inFd, TCSANOW, &mode);
      def_prog_mode();
    }
  }

  const std::string termName = term ? term : "";
  char flags = 0;
  c.linuxConsole = ioctl(c.inFd, KDGKBLED, &flags) == 0 || termName.rfind("linux", 0) == 0;
  c.modifiedKeys = !c.linuxConsole && termName.rfind("vt", 0) != 0 && termName != "dumb";
  const bool xtermMouse = capability("kmous").rfind("\x1b[", 0) == 0;
  for (std::string_view t : mouseTerminals)
    if (termName.rfind(t, 0) == 0) c.mouseTerminal = true;
  if (xtermMouse && !c.linuxConsole) c.mouseTerminal = true;
  if (c.linuxConsole) c.mouseTerminal = false;

  const char* noColour = std::getenv("NO_COLOR");
  c.colour = has_colors() && !(noColour && *noColour);
  if (c.colour) {
    start_color();
    // Colours are always set explicitly: the terminal's own default colours
    // (a light theme, say) must not stand in for grey on black.
    if (COLORS >= 16 && COLOR_PAIRS >= 129) {
      use_default_colors();
      c.sixteen = true;
      for (int bg = 0; bg < 8; ++bg)
        for (int fg = 0; fg < 16; ++fg)
          init_pair(static_cast<short>(c.pairOf(fg, bg)),
                    static_cast<short>(cursesColour[fg & 7] + (fg & 8)), cursesColour[bg]);
    } else if (COLORS >= 8 && COLOR_PAIRS >= 64) {
      c.pairZero = COLOR_PAIRS < 65;
      if (!c.pairZero) use_default_colors();
      for (int bg = 0; bg < 8; ++bg)
        for (int fg = 0; fg < 8; ++fg) {
          const int pair = c.pairOf(fg, bg);
          if (pair != 0) init_pair(static_cast<short>(pair), cursesColour[fg], cursesColour[bg]);
        }
    } else {
      c.colour = false;
    }
  }
  screen_.setMode(c.colour ? 3 : 7);

  // The glyph of every byte: its Unicode character where the locale shows
  // it in one column, else the terminal's line characters, else '?'.
  for (int b = 0; b < 256; ++b) {
    char32_t u = cp437ToUnicode(static_cast<uint8_t>(b));
    if (u < 0x20 || u == 0x7F) u = U' ';  // a control code would move the terminal's cursor
    const wchar_t w = static_cast<wchar_t>(u);
    bool shows = u < 0x80 || c.utf8;
    if (shows && u >= 0x80) shows = wcwidth(w) == 1;
    if (!shows && u >= 0x80 && !c.utf8) {
      char buffer[MB_LEN_MAX];
      std::mbstate_t state{};
      shows = std::wcrtomb(buffer, w, &state) == 1 && wcwidth(w) == 1;
    }
    c.wide[b] = shows ? w : 0;
    chtype fallback = u >= 0x20 && u < 0x7F ? static_cast<chtype>(u) : '?';
    for (const AcsGlyph& g : acsGlyphs)
      if (g.ch == b) fallback = NCURSES_ACS(g.acs);
    c.narrow[b] = fallback;
  }

  c.rows = LINES;
  c.columns = COLS;
  if (windowSize(c.outFd, c.rows, c.columns) && (c.rows != LINES || c.columns != COLS))
    resize_term(c.rows, c.columns);

  // What hands the terminal back on a fatal signal.
  // CAN first: it ends any sequence that the signal broke off.
  c.resetBytes = "\x18" + std::string(mouseOff);
  if (c.modifiedKeys) c.resetBytes += modifiedKeysOff;
  if (c.linuxConsole) c.resetBytes += keypadOff;
  c.resetBytes += capability("sgr0") + capability("cnorm") + capability("rmcup");
  terminalSignals::arm(c.outFd, c.resetBytes, c.haveFound ? &c.found : nullptr);

  if (const char* path = std::getenv("ZARVEK_TRACE_INPUT"); path && *path)
    traceFd_ = ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);

  liveConsole = this;
  if (!atExitRegistered) {
    atExitRegistered = true;
    std::atexit(restoreAtExit);
  }

  erase();
  refresh();
  writeModes(true);
  present();
}

TerminalConsole::~TerminalConsole() {
  restore();
  if (liveConsole == this) liveConsole = nullptr;
}

bool TerminalConsole::colours() const { return curses_->colour; }
bool TerminalConsole::utf8() const { return curses_->utf8; }
bool TerminalConsole::mouseAvailable() const { return options_.mouse && curses_->mouseTerminal; }

void TerminalConsole::writeModes(bool on) {
  const Curses& c = *curses_;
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
  Curses& c = *curses_;
  const bool continued = terminalSignals::takeContinued();
  const bool resized = terminalSignals::takeResized();
  if (continued) {
    // Stopped from outside and continued: the shell may have changed the modes.
    reset_prog_mode();
    writeModes(true);
  }
  if (resized || continued) {
    if (windowSize(c.outFd, c.rows, c.columns)) resize_term(c.rows, c.columns);
    erase();
    clearok(curscr, TRUE);
    c.shownValid = false;
    c.enlargeShown = false;
  }
}

void TerminalConsole::hangUp() {
  if (hungUp_) return;
  hungUp_ = true;
  if (hangUpAction_) hangUpAction_();
  restore();
  std::exit(129);
}

void TerminalConsole::present() {
  handleSignals();
  if (restored_ || suspended_) return;
  if (curses_->small())
    drawEnlargeRequest();
  else
    draw(false);
}

void TerminalConsole::drawEnlargeRequest() {
  Curses& c = *curses_;
  if (c.enlargeShown) return;
  c.enlargeShown = true;
  c.shownValid = false;
  erase();
  attrset(A_NORMAL);
  char sizeLine[96];
  std::snprintf(sizeLine, sizeof sizeLine, "This terminal is %d columns by %d rows.", c.columns,
                c.rows);
  const char* texts[] = {"Please enlarge the terminal", "to at least 80 columns by 25 rows.",
                         sizeLine};
  const int count = 3;
  const int top = c.rows > count ? (c.rows - count) / 2 : 0;
  for (int i = 0; i < count && top + i < c.rows; ++i) {
    const int length = static_cast<int>(std::strlen(texts[i]));
    const int shown = length < c.columns ? length : c.columns;
    const int left = (c.columns - shown) / 2;
    mvaddnstr(top + i, left, texts[i], shown);
  }
  if (c.cursorState != 0 && curs_set(0) != ERR) c.cursorState = 0;
  refresh();
}

void TerminalConsole::draw(bool everything) {
  Curses& c = *curses_;
  if (c.enlargeShown) {
    c.enlargeShown = false;
    erase();
    everything = true;
  }
  if (!c.shownValid) everything = true;
  if (!everything && screen_.generation() == c.shownGeneration) return;
  for (int r = 0; r < pageRows; ++r) {
    for (int col = 0; col < pageColumns; ++col) {
      const TextScreen::Cell cell = screen_.cell(r, col);
      TextScreen::Cell& old = c.shown[r * pageColumns + col];
      if (!everything && cell == old) continue;
      old = cell;
      const uint8_t a = cell.attr;
      attr_t attrs = A_NORMAL;
      int pair = 0;
      uint8_t ch = cell.ch;
      if (c.colour) {
        const int fg = a & 0x0F, bg = (a >> 4) & 0x07;
        pair = c.pairOf(c.sixteen ? fg : (fg & 7), bg);
        if (!c.sixteen && (fg & 8)) attrs |= A_BOLD;
        if (a & 0x80) attrs |= A_BLINK;
      } else {
        // As a monochrome adapter shows attributes: black on black is
        // invisible, a light background is reverse video, blue underlines.
        const int fg = a & 0x07, bg = (a >> 4) & 0x07;
        if (fg == 0 && bg == 0) {
          ch = ' ';
        } else {
          if (bg == 7 || (bg != 0 && fg == 0)) attrs |= A_REVERSE;
          if (fg == 1 && bg == 0) attrs |= A_UNDERLINE;
          if (a & 0x08) attrs |= A_BOLD;
        }
        if (a & 0x80) attrs |= A_BLINK;
      }
      if (c.wide[ch] != 0) {
        wchar_t text[2] = {c.wide[ch], 0};
        cchar_t cc;
        setcchar(&cc, text, attrs, static_cast<short>(pair), nullptr);
        mvadd_wch(r, col, &cc);
      } else {
        mvaddch(r, col, c.narrow[ch] | attrs | COLOR_PAIR(pair));
      }
    }
  }
  c.shownValid = true;
  c.shownGeneration = screen_.generation();
  const int want = screen_.cursorVisible() ? 1 : 0;
  if (want != c.cursorState && curs_set(want) != ERR) c.cursorState = want;
  move(screen_.cursorRow(), screen_.cursorColumn());
  refresh();
}

void TerminalConsole::pump(int timeoutMs) {
  handleSignals();
  if (restored_) return;
  Curses& c = *curses_;
  if (!input_.empty()) {
    // An incomplete sequence: wait no longer than it may take to complete.
    const int64_t left = pendingWaitMs_ - (nowMs() - lastInputMs_);
    const int limit = left > 0 ? static_cast<int>(left) : 0;
    if (timeoutMs < 0 || timeoutMs > limit) timeoutMs = limit;
  }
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
    if (r.outcome == KeyDecoder::Outcome::key) {
      if (keys_.size() < maxQueuedKeys) keys_.push_back(r.key);
    } else if (r.outcome == KeyDecoder::Outcome::mouse) {
      takeMouse(r.mouse);
    }
    input_.erase(0, r.consumed);
  }
}

void TerminalConsole::takeMouse(const MouseReport& report) {
  if (!mouseWanted_) return;
  ++mouseReports_;
  using Kind = MouseReport::Kind;
  if (report.kind == Kind::press) buttons_ |= report.button;
  if (report.kind == Kind::release) buttons_ &= ~report.button;
  if (report.kind == Kind::motion) {
    // A motion report names the button held, if any; none held means all are up.
    if (report.buttons == 0)
      buttons_ = 0;
    else
      buttons_ |= report.buttons;
  }
  if (havePosition_) {
    motionX_ += (report.column - lastColumn_) * 8;
    motionY_ += (report.row - lastRow_) * 16;
    const int limit = 32767;
    if (motionX_ > limit) motionX_ = limit;
    if (motionX_ < -limit) motionX_ = -limit;
    if (motionY_ > limit) motionY_ = limit;
    if (motionY_ < -limit) motionY_ = -limit;
  }
  havePosition_ = true;
  lastColumn_ = report.column;
  lastRow_ = report.row;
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
  const uint64_t reportsBefore = mouseReports_;
  const int buttonsBefore = buttons_;
  int64_t firstMotionMs = -1;
  for (;;) {
    if (!keys_.empty()) return true;
    const int64_t now = nowMs();
    if (mouseReports_ != reportsBefore) {
      if (buttons_ != buttonsBefore) return false;  // a press or a release: at once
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
    if (restored_) return KeyPress{scan::esc, 27};  // nothing can be typed any more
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
  if (!curses_->linuxConsole) return 0;
  char flags = 0;
  if (ioctl(curses_->inFd, KDGKBLED, &flags) != 0) {
    if (ioctl(curses_->inFd, KDGETLED, &flags) != 0) return 0;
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
    if (!suspended_ && !restored_) host::writeAll(curses_->outFd, mouseOn);
  }
  pump(0);
  motionX_ = motionY_ = 0;
  return 3;
}

int TerminalConsole::mouseButtonState() {
  if (!mouseWanted_) return 0;
  pump(buttons_ != 0 ? buttonWaitMs : 0);
  return buttons_;
}

void TerminalConsole::mouseMotion(int16_t& dx, int16_t& dy) {
  if (mouseWanted_) pump(0);
  dx = static_cast<int16_t>(motionX_);
  dy = static_cast<int16_t>(motionY_);
  motionX_ = motionY_ = 0;
}

void TerminalConsole::bell() {
  if (restored_ || suspended_) return;
  ::beep();
}

void TerminalConsole::suspend() {
  if (suspended_ || restored_) return;
  writeModes(false);
  def_prog_mode();
  endwin();
  suspended_ = true;
  terminalSignals::disarm();  // the terminal is the child's now
}

void TerminalConsole::resume() {
  if (!suspended_ || restored_) return;
  suspended_ = false;
  terminalSignals::arm(curses_->outFd, curses_->resetBytes,
                       curses_->haveFound ? &curses_->found : nullptr);
  reset_prog_mode();
  clearok(curscr, TRUE);
  curses_->shownValid = false;
  curses_->enlargeShown = false;
  curses_->cursorState = -1;
  refresh();
  writeModes(true);
  // The size may have changed while the child ran.
  int rows = 0, columns = 0;
  if (windowSize(curses_->outFd, rows, columns) &&
      (rows != curses_->rows || columns != curses_->columns)) {
    curses_->rows = rows;
    curses_->columns = columns;
    resize_term(rows, columns);
  }
  present();
}

void TerminalConsole::restore() {
  if (restored_) return;
  restored_ = true;
  dumpScreen();
  Curses& c = *curses_;
  if (!suspended_) {
    writeModes(false);
    endwin();
  }
  suspended_ = false;
  terminalSignals::disarm();
  if (c.haveFound) tcsetattr(c.inFd, TCSANOW, &c.found);
  if (c.screen) {
    delscreen(c.screen);
    c.screen = nullptr;
  }
  if (c.out) std::fclose(c.out);
  if (c.in) std::fclose(c.in);
  c.out = c.in = nullptr;
  if (c.ownFd >= 0) ::close(c.ownFd);
  c.ownFd = -1;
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
