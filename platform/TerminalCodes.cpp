#include "platform/TerminalCodes.h"

#include <cstdint>

#include "platform/Cp437.h"
#include "platform/Terminfo.h"

namespace platform {

namespace {

// The terminal's colour number (ANSI order) of each colour of the PC
// palette (low three bits).
constexpr int ansiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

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
    {4, '`'},   {16, '+'},  {26, '+'},  {17, ','},  {27, ','},  {24, '-'},  // ♦ ► → ◄ ← ↑
    {30, '-'},  {25, '.'},  {31, '.'},                                      // ▲ ↓ ▼
};

// What an acsc letter is drawn as where the terminal has no line characters.
char plainFallback(char acs) {
  switch (acs) {
    case 'x':
      return '|';
    case 'q':
      return '-';
    case 'a':
      return ':';
    case '0':
      return '#';
    case 'f':
      return '\'';
    case 'g':
      return '#';
    case 'z':
      return '>';
    case 'y':
      return '<';
    case '{':
      return '*';
    case '}':
      return 'f';
    case '~':
      return 'o';
    case '+':
      return '>';
    case ',':
      return '<';
    case '-':
      return '^';
    case '.':
      return 'v';
    default:
      return '+';  // corners, tees, crossings, the diamond
  }
}

// The colours, set always explicitly: the terminal's own default colours (a
// light theme, say) must not stand in for grey on black.
void setColours(const TerminfoDescription& d, const TerminalSetting& setting, TerminalCodes& k) {
  const int colours = d.number("colors");
  const bool ansi = !d.text("setaf").empty() && !d.text("setab").empty();
  const bool old = !ansi && !d.text("setf").empty() && !d.text("setb").empty();
  k.colour = colours >= 8 && (ansi || old) && !setting.colourRefused;
  if (!k.colour) return;
  k.sixteen = colours >= 16 && ansi;
  // setf and setb number the colours as the PC does.
  auto number = [&](int pc) { return old ? pc : ansiColour[pc & 7] + (pc & 8); };
  const std::string setForeground = d.text(old ? "setf" : "setaf"),
                    setBackground = d.text(old ? "setb" : "setab");
  for (int pc = 0; pc < 16; ++pc)
    k.foreground[pc] = terminfo::fill(setForeground, number(k.sixteen ? pc : pc & 7));
  for (int pc = 0; pc < 8; ++pc) k.background[pc] = terminfo::fill(setBackground, number(pc));
}

void setAttributes(const TerminfoDescription& d, TerminalCodes& k) {
  k.normal = d.text("sgr0");
  k.bold = d.text("bold");
  k.blink = d.text("blink");
  k.reverse = d.text("rev");
  k.underline = d.text("smul");
  k.hideCursor = d.text("civis");
  k.showCursor = d.text("cnorm");
  if (const std::string bell = d.text("bel"); !bell.empty()) k.bell = bell;
  k.enterPage = d.text("smcup");
  k.leavePage = d.text("rmcup");
}

void setCursorAndClearing(const TerminfoDescription& d, TerminalCodes& k) {
  const std::string cup = d.text("cup");
  if (cup == "\x1b[%i%p1%d;%p2%dH") {
    k.moveTo = [](int row, int column) {
      return "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(column + 1) + "H";
    };
  } else {
    k.moveTo = [cup](int row, int column) { return terminfo::fill(cup, row, column); };
  }
  k.clear = d.text("clear");
  if (k.clear.empty()) k.clear = terminfo::fill(cup, 0, 0) + d.text("ed");
  k.clearsInBackground = d.flag("bce");
  k.lastCellScrolls = d.flag("am") && !d.flag("xenl");
  // Erased cells show the pen's background where the terminal erases in it,
  // and on a terminal without colours, where every background is its own.
  if (k.clearsInBackground || !k.colour) {
    k.eraseToLineEnd = d.text("el");
    k.eraseFromLineStart = d.text("el1");
    if (const std::string ech = d.text("ech"); ech == "\x1b[%p1%dX") {
      k.eraseCharacters = [](int count) { return "\x1b[" + std::to_string(count) + "X"; };
    } else if (!ech.empty()) {
      k.eraseCharacters = [ech](int count) { return terminfo::fill(ech, count); };
    }
  }
}

// The glyph of every byte: its Unicode character where the locale shows it
// in one column, else the terminal's line characters, else a plain one.
void setGlyphs(const TerminfoDescription& d, const TerminalSetting& setting, TerminalCodes& k) {
  // The terminal's own line characters, as its acsc pairs name them.
  const std::string pairs = d.text("acsc");
  k.alternateOn = d.text("smacs");
  k.alternateOff = d.text("rmacs");
  auto lineCharacter = [&](char acs) -> int {
    if (k.alternateOn.empty() || k.alternateOff.empty()) return -1;
    for (size_t i = 0; i + 1 < pairs.size(); i += 2)
      if (pairs[i] == acs) return static_cast<unsigned char>(pairs[i + 1]);
    return -1;
  };
  for (int b = 0; b < 256; ++b) {
    char32_t u = cp437ToUnicode(static_cast<uint8_t>(b));
    if (u < 0x20 || u == 0x7F) u = U' ';  // a control code would move the terminal's cursor
    k.alternate[b] = false;
    if (u < 0x80) {
      k.glyph[b] = std::string(1, static_cast<char>(u));
      continue;
    }
    if (setting.narrowCharacter) {
      if (std::string bytes = setting.narrowCharacter(u); !bytes.empty()) {
        k.glyph[b] = std::move(bytes);
        continue;
      }
    }
    char acs = 0;
    for (const AcsGlyph& g : acsGlyphs)
      if (g.ch == b) acs = g.acs;
    const int line = acs ? lineCharacter(acs) : -1;
    if (line >= 0) {
      k.glyph[b] = std::string(1, static_cast<char>(line));
      k.alternate[b] = true;
    } else {
      k.glyph[b] = std::string(1, acs ? plainFallback(acs) : '?');
    }
  }
}

}  // namespace

TerminalCodes codesFor(const TerminfoDescription& d, const TerminalSetting& setting) {
  TerminalCodes k;
  setColours(d, setting, k);
  setAttributes(d, k);
  setCursorAndClearing(d, k);
  setGlyphs(d, setting, k);
  return k;
}

std::string screenClearing(const TerminfoDescription& d) {
  if (std::string clear = d.text("clear"); !clear.empty()) return clear;
  std::string home = d.text("home");
  if (home.empty()) home = terminfo::fill(d.text("cup"), 0, 0);
  if (const std::string toEnd = d.text("ed"); !home.empty() && !toEnd.empty()) return home + toEnd;
  constexpr int pageRows = 25;
  const int lines = d.number("lines");
  return std::string(static_cast<size_t>(lines > 0 ? lines : pageRows), '\n');
}

}  // namespace platform
