#include "platform/KeyDecoder.h"

#include <array>

#include "platform/Cp437.h"
#include "platform/DosText.h"
#include "platform/ScanCodes.h"

namespace platform {

namespace {

constexpr char esc = '\x1b';
// Longer than any sequence a terminal sends; a runaway one is dropped.
constexpr size_t maxSequence = 64;

// Keys without a character and their PC scan codes alone and with Shift, Ctrl, Alt.
enum class Named {
  none, f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12,
  home, up, pgUp, left, centre, right, end, down, pgDn, ins, del, shiftTab,
};

struct NamedKey {
  Named name;
  uint8_t plain, shifted, ctrl, alt;
};

constexpr NamedKey namedKeys[] = {
    {Named::f1, 59, 84, 94, 104},     {Named::f2, 60, 85, 95, 105},
    {Named::f3, 61, 86, 96, 106},     {Named::f4, 62, 87, 97, 107},
    {Named::f5, 63, 88, 98, 108},     {Named::f6, 64, 89, 99, 109},
    {Named::f7, 65, 90, 100, 110},    {Named::f8, 66, 91, 101, 111},
    {Named::f9, 67, 92, 102, 112},    {Named::f10, 68, 93, 103, 113},
    {Named::f11, 133, 135, 137, 139}, {Named::f12, 134, 136, 138, 140},
    {Named::home, 71, 71, 119, 151},  {Named::up, 72, 72, 141, 152},
    {Named::pgUp, 73, 73, 132, 153},  {Named::left, 75, 75, 115, 155},
    {Named::centre, 76, 76, 143, 76}, {Named::right, 77, 77, 116, 157},
    {Named::end, 79, 79, 117, 159},   {Named::down, 80, 80, 145, 160},
    {Named::pgDn, 81, 81, 118, 161},  {Named::ins, 82, 82, 146, 162},
    {Named::del, 83, 83, 147, 163},   {Named::shiftTab, 15, 15, 148, 165},
};

// Final bytes of CSI and SS3 sequences that name a key by themselves
// (ESC [ A, ESC O P, with an optional "1;modifier" before the final).
struct FinalKey {
  char final;
  Named name;
};
constexpr FinalKey finalKeys[] = {
    {'A', Named::up},  {'B', Named::down},   {'C', Named::right}, {'D', Named::left},
    {'H', Named::home}, {'F', Named::end},   {'E', Named::centre}, {'G', Named::centre},
    {'P', Named::f1},  {'Q', Named::f2},     {'R', Named::f3},    {'S', Named::f4},
    {'Z', Named::shiftTab},
};

// ESC [ n ~ (xterm, VT220, the Linux console, rxvt).
struct TildeKey {
  int number;
  Named name;
};
constexpr TildeKey tildeKeys[] = {
    {1, Named::home},  {2, Named::ins},  {3, Named::del},  {4, Named::end},
    {5, Named::pgUp},  {6, Named::pgDn}, {7, Named::home}, {8, Named::end},
    {11, Named::f1},   {12, Named::f2},  {13, Named::f3},  {14, Named::f4},
    {15, Named::f5},   {17, Named::f6},  {18, Named::f7},  {19, Named::f8},
    {20, Named::f9},   {21, Named::f10}, {23, Named::f11}, {24, Named::f12},
};

// The Linux console's ESC [ [ A .. E.
constexpr FinalKey linuxConsoleKeys[] = {
    {'A', Named::f1}, {'B', Named::f2}, {'C', Named::f3}, {'D', Named::f4}, {'E', Named::f5},
};

// Keypad keys in application mode (ESC O p .. y, n): the navigation key, and
// the digit it types with NumLock on.
struct KeypadKey {
  char final;
  Named name;
  char digit;
};
constexpr KeypadKey keypadKeys[] = {
    {'p', Named::ins, '0'},  {'q', Named::end, '1'},    {'r', Named::down, '2'},
    {'s', Named::pgDn, '3'}, {'t', Named::left, '4'},   {'u', Named::centre, '5'},
    {'v', Named::right, '6'}, {'w', Named::home, '7'},  {'x', Named::up, '8'},
    {'y', Named::pgUp, '9'}, {'n', Named::del, '.'},
};
// Keypad keys that type the same whatever NumLock says.
struct KeypadCharacter {
  char final;
  KeyPress key;
};
constexpr KeypadCharacter keypadCharacters[] = {
    {'M', {scan::enter, character::enter}}, {'j', {scan::keypadStar, '*'}},  {'k', {scan::keypadPlus, '+'}},
    {'l', {scan::keypadPlus, '+'}},         {'m', {scan::keypadMinus, '-'}}, {'o', {scan::keypadSlash, '/'}},
    {'X', {scan::keypadEquals, '='}},
};

// Keypad codes of the CSI u keyboard protocol.
struct UnicodeKeypadKey {
  int code;
  Named name;
  char digit;  // 0: the navigation key alone
};
constexpr UnicodeKeypadKey unicodeKeypadKeys[] = {
    {57399, Named::ins, '0'},   {57400, Named::end, '1'},   {57401, Named::down, '2'},
    {57402, Named::pgDn, '3'},  {57403, Named::left, '4'},  {57404, Named::centre, '5'},
    {57405, Named::right, '6'}, {57406, Named::home, '7'},  {57407, Named::up, '8'},
    {57408, Named::pgUp, '9'},  {57409, Named::del, '.'},   {57417, Named::left, 0},
    {57418, Named::right, 0},   {57419, Named::up, 0},      {57420, Named::down, 0},
    {57421, Named::pgUp, 0},    {57422, Named::pgDn, 0},    {57423, Named::home, 0},
    {57424, Named::end, 0},     {57425, Named::ins, 0},     {57426, Named::del, 0},
    {57427, Named::centre, 0},
};
constexpr KeypadCharacter unicodeKeypadCharacters[] = {
    {'/', {scan::keypadSlash, '/'}}, {'*', {scan::keypadStar, '*'}},         {'-', {scan::keypadMinus, '-'}},
    {'+', {scan::keypadPlus, '+'}},  {'\r', {scan::enter, character::enter}}, {'=', {scan::keypadEquals, '='}},
};
constexpr int unicodeKeypadDivide = 57410;  // then * - + Enter = in this order

// Modifier bits as terminals report them: the parameter is 1 + these bits.
namespace mod {
constexpr int shift = 1, alt = 2, ctrl = 4, meta = 8, numLock = 128;
}

using Result = KeyDecoder::Result;
using Outcome = KeyDecoder::Outcome;

Result keyResult(KeyPress k, size_t consumed) {
  Result r;
  r.outcome = Outcome::key;
  r.consumed = consumed;
  r.key = k;
  return r;
}

Result rejected(size_t consumed) {
  Result r;
  r.outcome = Outcome::rejected;
  r.consumed = consumed == 0 ? 1 : consumed;
  return r;
}

Result needMore(int waitMs = KeyDecoder::sequenceWaitMs) {
  Result r;
  r.outcome = Outcome::needMore;
  r.waitMs = waitMs;
  return r;
}

const NamedKey* findNamed(Named name) {
  for (const NamedKey& k : namedKeys)
    if (k.name == name) return &k;
  return nullptr;
}

// The PC key of a named key under the modifier bits (Alt wins over Ctrl over Shift).
std::optional<KeyPress> namedKey(Named name, int modifiers) {
  const NamedKey* k = findNamed(name);
  if (!k) return std::nullopt;
  uint8_t scan = k->plain;
  if (modifiers & (mod::alt | mod::meta))
    scan = k->alt;
  else if (modifiers & mod::ctrl)
    scan = k->ctrl;
  else if (modifiers & mod::shift)
    scan = k->shifted;
  return KeyPress{scan, 0};
}

// Alt with a character key: the BIOS gives the key's scan code and no
// character; the digit row moves to 120..131.
std::optional<KeyPress> altOfCharacter(uint8_t ch) {
  switch (ch) {
    case ' ': return KeyPress{scan::space, ' '};
    case '\r':
    case '\n': return KeyPress{scan::enter, 0};
    case '\t': return KeyPress{scan::altTab, 0};
    case character::del:
    case character::backspace: return KeyPress{scan::backspace, 0};
    case esc: return KeyPress{scan::esc, 0};
    default: break;
  }
  if (ch < 0x21 || ch > 0x7E) return std::nullopt;
  auto k = pcKeyOfCharacter(ch);
  if (!k || k->scan == 0) return std::nullopt;
  uint8_t scan = k->scan;
  if (scan >= scan::digitRow1 && scan <= scan::digitRowEquals)
    scan = static_cast<uint8_t>(scan - scan::digitRow1 + scan::alt1);
  return KeyPress{scan, 0};
}

// The key of a single byte that is not ESC and not part of UTF-8.
std::optional<KeyPress> keyOfByte(uint8_t ch) {
  if (ch == 0x7F || ch == 0x08) return KeyPress{scan::backspace, character::backspace};
  if (ch == '\n' || ch == '\r') return KeyPress{scan::enter, character::enter};
  return pcKeyOfCharacter(ch);
}

// A character code with modifiers, as the CSI u and "modifyOtherKeys" forms
// report it (Ctrl+I told from Tab there).
std::optional<KeyPress> modifiedCharacter(long code, int modifiers) {
  const bool alt = modifiers & (mod::alt | mod::meta);
  const bool ctrl = modifiers & mod::ctrl;
  const bool shift = modifiers & mod::shift;
  if (code < 0) return std::nullopt;
  if (code >= 0x80) {
    auto cp = unicodeToCp437(static_cast<char32_t>(code));
    if (!cp || alt || ctrl) return std::nullopt;
    return KeyPress{0, *cp};
  }
  uint8_t ch = static_cast<uint8_t>(code);
  switch (ch) {
    case '\t':
      if (alt) return KeyPress{scan::altTab, 0};
      if (ctrl) return KeyPress{scan::ctrlTab, 0};
      if (shift) return KeyPress{scan::tab, 0};
      return KeyPress{scan::tab, character::tab};
    case '\r':
    case '\n':
      if (alt) return KeyPress{scan::enter, 0};
      return KeyPress{scan::enter, ctrl ? character::lineFeed : character::enter};
    case 0x7F:
    case 0x08:
      if (alt) return KeyPress{scan::backspace, 0};
      return KeyPress{scan::backspace, ctrl ? character::del : character::backspace};
    case esc:
      return KeyPress{scan::esc, static_cast<uint8_t>(alt ? 0 : character::esc)};
    default: break;
  }
  if (ch < 0x20) return keyOfByte(ch);
  if (shift) ch = dostext::asciiUpper(ch);
  if (alt) return altOfCharacter(ch);
  if (ctrl) {
    uint8_t control = 0;
    if ((ch >= 'a' && ch <= 'z') || (ch >= '@' && ch <= '_'))
      control = static_cast<uint8_t>(ch & 0x1F);
    else if (ch == ' ')
      return KeyPress{scan::space, ' '};
    else if (ch == '2')
      control = 0;
    else if (ch == '6')
      control = 0x1E;
    else if (ch == '-')
      control = 0x1F;
    else
      return std::nullopt;  // Ctrl with this key types nothing on a PC
    if (control == 0) return KeyPress{scan::key2, 0};
    if (ch == 'i' || ch == 'I') return KeyPress{scan::ctrlI, character::tab};
    if (ch == 'm' || ch == 'M') return KeyPress{scan::keyM, character::enter};
    if (ch == 'h' || ch == 'H') return KeyPress{scan::keyH, character::backspace};
    if (ch == '[') return KeyPress{scan::keyLeftBracket, character::esc};
    if (ch == 'j' || ch == 'J') return KeyPress{scan::keyJ, character::lineFeed};
    return pcKeyOfCharacter(control);
  }
  return pcKeyOfCharacter(ch);
}

// Numeric parameters of a control sequence; each may carry ':' sub-fields.
struct Params {
  static constexpr int maxCount = 8;
  std::array<std::array<long, 3>, maxCount> values{};
  std::array<int, maxCount> present{};  // sub-fields given
  int count = 0;
  bool overflow = false;

  long at(int i, long fallback) const {
    return i < count && present[i] > 0 ? values[i][0] : fallback;
  }
  long sub(int i, int s, long fallback) const {
    return i < count && present[i] > s ? values[i][s] : fallback;
  }
};

Params parseParams(std::string_view text) {
  Params p;
  if (text.empty()) return p;
  p.count = 1;
  int sub = 0;
  bool digits = false;
  for (char c : text) {
    if (c == ';') {
      if (p.count == Params::maxCount) {
        p.overflow = true;
        return p;
      }
      ++p.count;
      sub = 0;
      digits = false;
    } else if (c == ':') {
      if (++sub >= 3) {
        p.overflow = true;
        return p;
      }
      digits = false;
    } else if (c >= '0' && c <= '9') {
      long& v = p.values[p.count - 1][sub];
      if (!digits) {
        v = 0;
        digits = true;
        p.present[p.count - 1] = sub + 1;
      }
      if (v > 1000000) {
        p.overflow = true;
        return p;
      }
      v = v * 10 + (c - '0');
    } else {
      p.overflow = true;
      return p;
    }
  }
  return p;
}

int modifierBits(const Params& p, int index) {
  long m = p.at(index, 1);
  if (m < 1 || m > 256) return 0;
  return static_cast<int>(m - 1);
}

Named namedOfFinal(const FinalKey* table, size_t n, char final) {
  for (size_t i = 0; i < n; ++i)
    if (table[i].final == final) return table[i].name;
  return Named::none;
}

Result mouseResult(int button, int column, int row, bool press, size_t consumed) {
  Result r;
  r.outcome = Outcome::mouse;
  r.consumed = consumed;
  r.mouse.column = column < 1 ? 1 : column;
  r.mouse.row = row < 1 ? 1 : row;
  const int code = button & 3;
  const int bit = code == 0 ? 1 : code == 1 ? 4 : code == 2 ? 2 : 0;
  if (button & (64 | 128)) {
    r.mouse.kind = MouseReport::Kind::motion;  // wheel and extra buttons: a position only
  } else if (button & 32) {
    r.mouse.kind = MouseReport::Kind::motion;
    r.mouse.button = bit;
    r.mouse.buttons = bit;
  } else if (press && bit) {
    r.mouse.kind = MouseReport::Kind::press;
    r.mouse.button = bit;
    r.mouse.buttons = bit;
  } else {
    r.mouse.kind = MouseReport::Kind::release;
    r.mouse.button = bit ? bit : 7;  // the old form does not say which button went up
    r.mouse.buttons = 0;
  }
  return r;
}

// Pre: bytes start with ESC [ and the parameters, intermediates and final
// byte have been split off.
Result interpretCsi(char marker, const Params& p, std::string_view intermediates, char final,
                    size_t consumed, uint8_t shiftFlags) {
  if (p.overflow) return rejected(consumed);
  if (marker == '<') {
    if ((final != 'M' && final != 'm') || p.count != 3 || !intermediates.empty())
      return rejected(consumed);
    return mouseResult(static_cast<int>(p.at(0, 0)), static_cast<int>(p.at(1, 1)),
                       static_cast<int>(p.at(2, 1)), final == 'M', consumed);
  }
  if (marker != 0 || !intermediates.empty()) return rejected(consumed);

  if (final == '~' || final == '^' || final == '$' || final == '@') {
    const long number = p.at(0, -1);
    int modifiers = modifierBits(p, 1);
    if (final == '^') modifiers |= mod::ctrl;  // rxvt's forms
    if (final == '$') modifiers |= mod::shift;
    if (final == '@') modifiers |= mod::ctrl | mod::shift;
    if (number == 27 && final == '~') {  // xterm modifyOtherKeys: CSI 27 ; mod ; code ~
      auto k = modifiedCharacter(p.at(2, -1), modifiers);
      return k ? keyResult(*k, consumed) : rejected(consumed);
    }
    for (const TildeKey& t : tildeKeys)
      if (t.number == number) {
        auto k = namedKey(t.name, modifiers);
        return k ? keyResult(*k, consumed) : rejected(consumed);
      }
    return rejected(consumed);
  }
  if (final == 'u') {  // CSI code[:shifted[:base]] ; mod[:event] u
    if (p.sub(1, 1, 1) == 3) return rejected(consumed);  // a key release
    const long code = p.at(0, -1);
    const int modifiers = modifierBits(p, 1);
    for (const UnicodeKeypadKey& k : unicodeKeypadKeys)
      if (k.code == code) {
        const bool numLock = (modifiers & mod::numLock) || (shiftFlags & shiftFlag::numLock);
        auto key = namedKey(k.name, modifiers & ~mod::shift);
        if (!key) return rejected(consumed);
        if (k.digit && numLock && (modifiers & (mod::ctrl | mod::alt)) == 0)
          key->ch = static_cast<uint8_t>(k.digit);
        return keyResult(*key, consumed);
      }
    if (code >= unicodeKeypadDivide && code < unicodeKeypadDivide + 6)
      return keyResult(unicodeKeypadCharacters[code - unicodeKeypadDivide].key, consumed);
    auto k = modifiedCharacter(code, modifiers);
    return k ? keyResult(*k, consumed) : rejected(consumed);
  }
  if (final == 'M' && p.count == 3) {  // urxvt's decimal mouse form (1015)
    return mouseResult(static_cast<int>(p.at(0, 32) - 32), static_cast<int>(p.at(1, 1)),
                       static_cast<int>(p.at(2, 1)), true, consumed);
  }
  const Named name = namedOfFinal(finalKeys, std::size(finalKeys), final);
  if (name == Named::none || p.count > 2 || p.at(0, 1) != 1) return rejected(consumed);
  auto k = namedKey(name, modifierBits(p, 1));
  return k ? keyResult(*k, consumed) : rejected(consumed);
}

// Pre: bytes[0..1] are ESC [.
Result decodeCsi(std::string_view bytes, bool final, uint8_t shiftFlags) {
  const size_t n = bytes.size();
  if (n == 2) {
    if (!final) return needMore();
    return keyResult(*altOfCharacter('['), 2);  // Alt+[ typed alone
  }
  const char third = bytes[2];
  if (third == '[') {  // the Linux console's F1..F5
    if (n == 3) return final ? rejected(3) : needMore();
    const Named name = namedOfFinal(linuxConsoleKeys, std::size(linuxConsoleKeys), bytes[3]);
    if (name == Named::none) return rejected(bytes[3] >= 0x40 && bytes[3] <= 0x7E ? 4 : 3);
    return keyResult(*namedKey(name, 0), 4);
  }
  if (third == 'M') {  // the old mouse form: ESC [ M button column row, each + 32
    if (n < 6) return final ? rejected(n) : needMore();
    const auto byte = [&](size_t i) { return static_cast<uint8_t>(bytes[i]); };
    if (byte(3) < 32 || byte(4) < 33 || byte(5) < 33) return rejected(6);
    return mouseResult(byte(3) - 32, byte(4) - 32, byte(5) - 32, true, 6);
  }
  size_t i = 2;
  char marker = 0;
  if (third >= '<' && third <= '?') {
    marker = third;
    ++i;
  }
  const size_t paramStart = i;
  while (i < n && bytes[i] >= 0x30 && bytes[i] <= 0x3F) ++i;
  const size_t paramEnd = i;
  while (i < n && bytes[i] >= 0x20 && bytes[i] <= 0x2F) ++i;
  const size_t interEnd = i;
  if (i >= maxSequence) return rejected(i);
  if (i == n) return final ? rejected(n) : needMore();
  const char last = bytes[i];
  if (last < 0x40 || last > 0x7E) return rejected(i);  // broken off: drop what came so far
  return interpretCsi(marker, parseParams(bytes.substr(paramStart, paramEnd - paramStart)),
                      bytes.substr(paramEnd, interEnd - paramEnd), last, i + 1, shiftFlags);
}

// Pre: bytes[0..1] are ESC O.
Result decodeSs3(std::string_view bytes, bool final, uint8_t shiftFlags) {
  const size_t n = bytes.size();
  if (n == 2) {
    if (!final) return needMore();
    return keyResult(*altOfCharacter('O'), 2);  // Alt+Shift+O typed alone
  }
  size_t i = 2;
  while (i < n && i < maxSequence && ((bytes[i] >= '0' && bytes[i] <= '9') || bytes[i] == ';'))
    ++i;
  if (i >= maxSequence) return rejected(i);
  if (i == n) return final ? rejected(n) : needMore();
  const char last = bytes[i];
  if (last < 0x40 || last > 0x7E) return rejected(i);
  const size_t consumed = i + 1;
  // Old terminals put the modifier straight after O (ESC O 5 P).
  const Params p = parseParams(bytes.substr(2, i - 2));
  if (p.overflow) return rejected(consumed);
  const int modifiers = p.count == 0 ? 0 : modifierBits(p, p.count - 1);

  for (const KeypadKey& k : keypadKeys)
    if (k.final == last) {
      auto key = namedKey(k.name, modifiers & ~mod::shift);
      if (!key) return rejected(consumed);
      if ((shiftFlags & shiftFlag::numLock) && (modifiers & (mod::ctrl | mod::alt)) == 0)
        key->ch = static_cast<uint8_t>(k.digit);
      return keyResult(*key, consumed);
    }
  for (const KeypadCharacter& k : keypadCharacters)
    if (k.final == last) return keyResult(k.key, consumed);
  const Named name = namedOfFinal(finalKeys, std::size(finalKeys), last);
  if (name == Named::none) return rejected(consumed);
  auto k = namedKey(name, modifiers);
  return k ? keyResult(*k, consumed) : rejected(consumed);
}

// The length of a UTF-8 sequence from its lead byte, 0 when it cannot lead.
size_t utf8Length(uint8_t lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

Result decodeUtf8(std::string_view bytes, bool final) {
  const auto at = [&](size_t i) { return static_cast<uint8_t>(bytes[i]); };
  const uint8_t lead = at(0);
  const size_t length = utf8Length(lead);
  if (length == 0) return rejected(1);
  char32_t u = lead & (length == 2 ? 0x1F : length == 3 ? 0x0F : 0x07);
  for (size_t i = 1; i < length; ++i) {
    if (i >= bytes.size()) return final ? rejected(i) : needMore();
    const uint8_t b = at(i);
    uint8_t low = 0x80, high = 0xBF;  // no overlong forms, surrogates or code points past U+10FFFF
    if (i == 1) {
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    }
    if (b < low || b > high) return rejected(i);
    u = (u << 6) | (b & 0x3F);
  }
  auto cp = unicodeToCp437(u);
  if (!cp) return rejected(length);
  return keyResult(KeyPress{0, *cp}, length);
}

Result decodeEscape(std::string_view bytes, bool final, uint8_t shiftFlags);

// Pre: bytes[0] is ESC and bytes[1] is ESC: Alt with an ESC-prefixed sequence, or two Esc keys.
Result decodeAltSequence(std::string_view bytes, bool final, uint8_t shiftFlags) {
  if (bytes.size() == 2)
    return final ? keyResult({scan::esc, 27}, 1) : needMore(KeyDecoder::escapeWaitMs);
  if (bytes[2] != '[' && bytes[2] != 'O') return keyResult({scan::esc, 27}, 1);
  Result inner = decodeEscape(bytes.substr(1), final, shiftFlags);
  if (inner.outcome == Outcome::needMore) return inner;
  inner.consumed += 1;
  if (inner.outcome != Outcome::key) return inner;
  for (const NamedKey& k : namedKeys)
    if (inner.key.ch == 0 && (inner.key.scan == k.plain || inner.key.scan == k.shifted)) {
      inner.key = KeyPress{k.alt, 0};
      return inner;
    }
  if (inner.key.ch != 0 && inner.key.scan != 0) inner.key = KeyPress{inner.key.scan, 0};
  return inner;
}

// Pre: bytes[0] is ESC.
Result decodeEscape(std::string_view bytes, bool final, uint8_t shiftFlags) {
  if (bytes.size() == 1)
    return final ? keyResult({scan::esc, 27}, 1) : needMore(KeyDecoder::escapeWaitMs);
  const uint8_t second = static_cast<uint8_t>(bytes[1]);
  if (second == '[') return decodeCsi(bytes, final, shiftFlags);
  if (second == 'O') return decodeSs3(bytes, final, shiftFlags);
  if (second == esc) return decodeAltSequence(bytes, final, shiftFlags);
  if (auto alt = altOfCharacter(second)) return keyResult(*alt, 2);
  // Esc followed by a byte that makes no Alt key: the Esc key, then that byte on its own.
  return keyResult({scan::esc, 27}, 1);
}

}  // namespace

KeyDecoder::Result KeyDecoder::decode(std::string_view bytes, bool final,
                                      uint8_t shiftFlags) const {
  if (bytes.empty()) return needMore();
  const uint8_t first = static_cast<uint8_t>(bytes[0]);
  if (first == esc) {
    Result r = decodeEscape(bytes, final, shiftFlags);
    if (r.consumed > bytes.size()) r.consumed = bytes.size();
    return r;
  }
  if (first >= 0x80) return decodeUtf8(bytes, final);
  auto k = keyOfByte(first);
  return k ? keyResult(*k, 1) : rejected(1);
}

std::optional<KeyPress> KeyDecoder::keyOfCharacter(uint8_t ch) { return keyOfByte(ch); }

std::optional<uint8_t> KeyDecoder::cp437OfUnicode(char32_t u) { return unicodeToCp437(u); }

}  // namespace platform
