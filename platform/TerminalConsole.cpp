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
#include "platform/RowFit.h"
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

// The terminal types that report the mouse and take window operations as
// xterm does.
constexpr std::string_view mouseTerminals[] = {
    "xterm", "screen", "tmux", "rxvt", "alacritty", "kitty", "foot", "wezterm", "st",
    "konsole", "gnome", "vte", "putty", "mintty", "contour", "iterm", "ghostty",
};

bool mouseTerminalName(std::string_view name) {
  for (std::string_view t : mouseTerminals)
    if (name.rfind(t, 0) == 0) return true;
  return false;
}

// Types whose codes are xterm's, whether or not this host describes them.
bool xtermFamily(std::string_view name) {
  return mouseTerminalName(name) || name.find("256color") != std::string_view::npos;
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

std::string capability(const char* name) {
  char* s = tigetstr(const_cast<char*>(name));
  if (s == nullptr || s == reinterpret_cast<char*>(-1)) return {};
  return s;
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

struct TerminalConsole::Curses {
  SCREEN* screen = nullptr;
  FILE* out = nullptr;
  FILE* in = nullptr;
  int inFd = STDIN_FILENO, outFd = STDOUT_FILENO;
  std::string termName;
  struct termios found {};
  bool haveFound = false;
  bool utf8 = false;
  bool colour = false;
  bool sixteen = false;    // colours 8..15 of their own; else bright is bold
  bool pairZero = false;   // too few pairs: grey on black is pair 0
  bool linuxConsole = false;
  bool modifiedKeys = false;
  bool mouseTerminal = false;
  bool windowOps = false;  // takes xterm's window size request
  int rows = 0, columns = 0;  // as reported; may be 0
  int foundRows = 0, foundColumns = 0;  // before the request to grow
  int askedRows = 0, askedColumns = 0;  // 0 when nothing was asked
  RowFit fit;                            // how the page sits on the rows
  std::array<wchar_t, 256> wide{};     // the glyph of each byte, 0 when it needs the fallback
  std::array<chtype, 256> narrow{};    // the fallback
  std::array<TextScreen::Cell, pageRows * pageColumns> shown{};
  bool shownValid = false;
  uint64_t shownGeneration = 0;
  int cursorState = -1;  // curs_set value last given
  bool enlargeShown = false;
  std::string resetBytes;  // what a fatal signal writes

  // Too small for the page even with a row left out: the request shows.
  bool small() const { return rows < pageRows - 1 || columns < pageColumns; }
  int pairOf(int fg, int bg) const {
    if (sixteen) return 1 + bg * 16 + fg;
    const int index = bg * 8 + (fg & 7);
    return pairZero ? (index ^ 7) : 1 + index;
  }
};

TerminalConsole::TerminalConsole(Options options)
    : options_(options), curses_(std::make_unique<Curses>()) {
  if (!openTerminal() || !startCurses()) {
    restored_ = true;  // nothing was set up: nothing to hand back, nothing to draw
    return;
  }
  detectTerminal();
  setUpColours();
  buildGlyphs();
  takeSize();
  askForPageSize();
  armHandBack();
  openTrace();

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

bool TerminalConsole::openTerminal() {
  Curses& c = *curses_;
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

bool TerminalConsole::startCurses() {
  Curses& c = *curses_;
  const char* term = std::getenv("TERM");
  c.termName = term ? term : "";
  if (c.termName.empty() || c.termName == "dumb" || c.termName == "unknown") {
    failure_ = "needs to know the terminal type: set TERM (such as TERM=xterm-256color).";
    return false;
  }
  // Before curses starts, so that it leaves these signals to us.
  terminalSignals::install();
  c.out = fdopen(dup(c.outFd), "w");
  c.in = fdopen(dup(c.inFd), "r");
  // A stream on a terminal is line-buffered, and curses moves down a row with
  // a line feed: one refresh would leave in a write a row. Curses flushes
  // itself at the end of each refresh.
  if (c.out) std::setvbuf(c.out, nullptr, _IOFBF, 32768);
  if (c.out && c.in) {
    c.screen = newterm(c.termName.c_str(), c.out, c.in);
    // A member of the xterm family whose description is not installed here
    // speaks xterm's codes; any other unknown type is not guessed at.
    if (!c.screen && xtermFamily(c.termName)) c.screen = newterm("xterm-256color", c.out, c.in);
  }
  if (c.screen) set_term(c.screen);
  if (c.screen && capability("cup").empty()) {
    failure_ = "cannot draw on the terminal type \"" + c.termName +
               "\": it cannot place the cursor; set TERM to the terminal's own type.";
  } else if (!c.screen) {
    failure_ = "does not know the terminal type \"" + c.termName +
               "\"; set TERM to one this host knows (such as xterm-256color or vt100).";
  }
  if (!failure_.empty()) {
    if (c.screen) delscreen(c.screen);
    c.screen = nullptr;
    if (c.out) std::fclose(c.out);
    if (c.in) std::fclose(c.in);
    c.out = c.in = nullptr;
    if (c.haveFound) tcsetattr(c.inFd, TCSANOW, &c.found);
    return false;
  }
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
  return true;
}

void TerminalConsole::detectTerminal() {
  Curses& c = *curses_;
  const std::string& name = c.termName;
  char flags = 0;
  c.linuxConsole = ioctl(c.inFd, KDGKBLED, &flags) == 0 || name.rfind("linux", 0) == 0;
  c.modifiedKeys = !c.linuxConsole && name.rfind("vt", 0) != 0;
  const bool xtermMouse = capability("kmous").rfind("\x1b[", 0) == 0;
  c.mouseTerminal = !c.linuxConsole && (mouseTerminalName(name) || xtermMouse);
  c.windowOps = !c.linuxConsole && mouseTerminalName(name);
}

void TerminalConsole::setUpColours() {
  Curses& c = *curses_;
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
}

// The glyph of every byte: its Unicode character where the locale shows it
// in one column, else the terminal's line characters, else '?'.
void TerminalConsole::buildGlyphs() {
  Curses& c = *curses_;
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
}

// The size the kernel reports, zeros included (such a terminal gets the
// request to enlarge it); curses is told any real size.
void TerminalConsole::takeSize() {
  Curses& c = *curses_;
  if (!windowSize(c.outFd, c.rows, c.columns)) {
    c.rows = LINES;
    c.columns = COLS;
  }
  if (c.rows > 0 && c.columns > 0 && (c.rows != LINES || c.columns != COLS))
    resize_term(c.rows, c.columns);
}

// A terminal that takes xterm's window operations is asked to grow to the
// page; its answer, if any, comes as a resize. The found size is given back
// on the way out (giveSizeBack, and the signal hand-back).
void TerminalConsole::askForPageSize() {
  Curses& c = *curses_;
  if (!c.windowOps || c.rows <= 0 || c.columns <= 0) return;
  if (c.rows >= pageRows && c.columns >= pageColumns) return;
  c.foundRows = c.rows;
  c.foundColumns = c.columns;
  c.askedRows = c.rows > pageRows ? c.rows : pageRows;
  c.askedColumns = c.columns > pageColumns ? c.columns : pageColumns;
  host::writeAll(c.outFd, windowSizeRequest(c.askedRows, c.askedColumns));
}

void TerminalConsole::giveSizeBack() {
  Curses& c = *curses_;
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
  Curses& c = *curses_;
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
    takeSize();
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
  const char* texts[] = {"Please enlarge the terminal", "to at least 80 columns by 24 rows.",
                         sizeLine};
  const int count = 3;
  // Laid out on the rows curses has: a terminal that reports no size is
  // drawn on as its description says it is.
  const int rows = LINES, columns = COLS;
  const int top = rows > count ? (rows - count) / 2 : 0;
  for (int i = 0; i < count && top + i < rows; ++i) {
    const int length = static_cast<int>(std::strlen(texts[i]));
    const int shown = length < columns ? length : columns;
    const int left = (columns - shown) / 2;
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
  const RowFit fit = fitRows(screen_, c.rows, c.fit.leftOut);
  if (fit.leftOut != c.fit.leftOut) everything = true;  // the rows below it move
  c.fit = fit;
  for (int r = 0; r < pageRows; ++r) {
    const int row = fit.terminalRow(r);
    if (row < 0) continue;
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
        mvadd_wch(row, col, &cc);
      } else {
        mvaddch(row, col, c.narrow[ch] | attrs | COLOR_PAIR(pair));
      }
    }
  }
  c.shownValid = true;
  c.shownGeneration = screen_.generation();
  const int cursorRow = fit.terminalRow(screen_.cursorRow());
  const int want = screen_.cursorVisible() && cursorRow >= 0 ? 1 : 0;
  if (want != c.cursorState && curs_set(want) != ERR) c.cursorState = want;
  move(cursorRow >= 0 ? cursorRow : 0, screen_.cursorColumn());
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
  // Keys and clicks meant for a page that cannot be seen are not acted on.
  const bool unseen = curses_->small();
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
  // Rows of the page, not of the terminal: below a row left out they differ.
  const int row = curses_->fit.pageRow(report.row - 1) + 1;
  if (havePosition_) {
    motionX_ += (report.column - lastColumn_) * 8;
    motionY_ += (row - lastRow_) * 16;
    const int limit = 32767;
    if (motionX_ > limit) motionX_ = limit;
    if (motionX_ < -limit) motionX_ = -limit;
    if (motionY_ > limit) motionY_ = limit;
    if (motionY_ < -limit) motionY_ = -limit;
  }
  havePosition_ = true;
  lastColumn_ = report.column;
  lastRow_ = row;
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
  // The stream is fully buffered for whole refreshes: the bell goes now.
  if (curses_->out) std::fflush(curses_->out);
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
  armHandBack();
  reset_prog_mode();
  clearok(curscr, TRUE);
  curses_->shownValid = false;
  curses_->enlargeShown = false;
  curses_->cursorState = -1;
  refresh();
  writeModes(true);
  takeSize();  // the size may have changed while the child ran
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
  giveSizeBack();
  if (c.haveFound) tcsetattr(c.inFd, TCSANOW, &c.found);
  if (c.screen) {
    delscreen(c.screen);
    c.screen = nullptr;
  }
  if (c.out) std::fclose(c.out);
  if (c.in) std::fclose(c.in);
  c.out = c.in = nullptr;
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
