#include "platform/Cp437.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

namespace platform {

namespace {

// The glyph of every byte, sixteen to a row as the code chart shows them.
// 0x00 and 0xFF show as blanks; 0x20..0x7E are ASCII.
// clang-format off
constexpr std::array<char32_t, 256> glyphs = {
    // 0x00
    U' ', U'☺', U'☻', U'♥', U'♦', U'♣', U'♠', U'•', U'◘', U'○', U'◙', U'♂', U'♀', U'♪', U'♫', U'☼',
    // 0x10
    U'►', U'◄', U'↕', U'‼', U'¶', U'§', U'▬', U'↨', U'↑', U'↓', U'→', U'←', U'∟', U'↔', U'▲', U'▼',
    // 0x20
    U' ', U'!', U'"', U'#', U'$', U'%', U'&', U'\'', U'(', U')', U'*', U'+', U',', U'-', U'.', U'/',
    // 0x30
    U'0', U'1', U'2', U'3', U'4', U'5', U'6', U'7', U'8', U'9', U':', U';', U'<', U'=', U'>', U'?',
    // 0x40
    U'@', U'A', U'B', U'C', U'D', U'E', U'F', U'G', U'H', U'I', U'J', U'K', U'L', U'M', U'N', U'O',
    // 0x50
    U'P', U'Q', U'R', U'S', U'T', U'U', U'V', U'W', U'X', U'Y', U'Z', U'[', U'\\', U']', U'^', U'_',
    // 0x60
    U'`', U'a', U'b', U'c', U'd', U'e', U'f', U'g', U'h', U'i', U'j', U'k', U'l', U'm', U'n', U'o',
    // 0x70
    U'p', U'q', U'r', U's', U't', U'u', U'v', U'w', U'x', U'y', U'z', U'{', U'|', U'}', U'~', U'⌂',
    // 0x80
    U'Ç', U'ü', U'é', U'â', U'ä', U'à', U'å', U'ç', U'ê', U'ë', U'è', U'ï', U'î', U'ì', U'Ä', U'Å',
    // 0x90
    U'É', U'æ', U'Æ', U'ô', U'ö', U'ò', U'û', U'ù', U'ÿ', U'Ö', U'Ü', U'¢', U'£', U'¥', U'₧', U'ƒ',
    // 0xA0
    U'á', U'í', U'ó', U'ú', U'ñ', U'Ñ', U'ª', U'º', U'¿', U'⌐', U'¬', U'½', U'¼', U'¡', U'«', U'»',
    // 0xB0
    U'░', U'▒', U'▓', U'│', U'┤', U'╡', U'╢', U'╖', U'╕', U'╣', U'║', U'╗', U'╝', U'╜', U'╛', U'┐',
    // 0xC0
    U'└', U'┴', U'┬', U'├', U'─', U'┼', U'╞', U'╟', U'╚', U'╔', U'╩', U'╦', U'╠', U'═', U'╬', U'╧',
    // 0xD0
    U'╨', U'╤', U'╥', U'╙', U'╘', U'╒', U'╓', U'╫', U'╪', U'┘', U'┌', U'█', U'▄', U'▌', U'▐', U'▀',
    // 0xE0
    U'α', U'ß', U'Γ', U'π', U'Σ', U'σ', U'µ', U'τ', U'Φ', U'Θ', U'Ω', U'δ', U'∞', U'φ', U'ε', U'∩',
    // 0xF0
    U'≡', U'±', U'≥', U'≤', U'⌠', U'⌡', U'÷', U'≈', U'°', U'∙', U'·', U'√', U'ⁿ', U'²', U'■', U' ',
};
// clang-format on

// Other code points that stand for the same glyph in other tables and fonts.
constexpr std::pair<char32_t, uint8_t> aliases[] = {
    {U'\u00A0', 0xFF},  // no-break space
    {U'\u03B2', 0xE1},  // Greek beta for the sharp s
    {U'\u03BC', 0xE6},  // Greek mu for the micro sign
    {U'\u2126', 0xEA},  // ohm sign
    {U'\u03D5', 0xED},  // phi symbol
    {U'\u2205', 0xED},  // empty set
    {U'\u2208', 0xEE},  // element of
    {U'\u2211', 0xE4},  // n-ary sum
    {U'\u03A0', 0xE3},  // capital pi
    {U'\u220F', 0xE3},  // n-ary product
    {U'\u00F0', 0xEB},  // eth for delta
    {U'\u22C5', 0xFA},  // dot operator
    {U'\u00A6', 0x7C},  // broken bar
};

struct Entry {
  char32_t u;
  uint8_t ch;
};

// Unicode back to the byte, sorted by code point for a binary search.
const std::vector<Entry>& reverseTable() {
  static const std::vector<Entry> table = [] {
    std::vector<Entry> t;
    for (int b = 0x01; b <= 0x1F; ++b) t.push_back({glyphs[b], static_cast<uint8_t>(b)});
    for (int b = 0x7F; b <= 0xFE; ++b) t.push_back({glyphs[b], static_cast<uint8_t>(b)});
    for (const auto& [u, ch] : aliases) t.push_back({u, ch});
    std::stable_sort(t.begin(), t.end(), [](const Entry& a, const Entry& b) { return a.u < b.u; });
    return t;
  }();
  return table;
}

}  // namespace

char32_t cp437ToUnicode(uint8_t ch) {
  return glyphs[ch];
}

void appendUtf8(std::string& out, char32_t u) {
  if (u > 0x10FFFF || (u >= 0xD800 && u <= 0xDFFF)) u = 0xFFFD;
  if (u < 0x80) {
    out.push_back(static_cast<char>(u));
  } else if (u < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (u >> 6)));
    out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
  } else if (u < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (u >> 12)));
    out.push_back(static_cast<char>(0x80 | ((u >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (u >> 18)));
    out.push_back(static_cast<char>(0x80 | ((u >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((u >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
  }
}

std::string cp437ToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() * 3);
  for (char c : bytes) appendUtf8(out, glyphs[static_cast<uint8_t>(c)]);
  return out;
}

std::optional<uint8_t> unicodeToCp437(char32_t u) {
  if (u < 0x80) return static_cast<uint8_t>(u);
  const auto& table = reverseTable();
  const auto it = std::lower_bound(table.begin(), table.end(), u,
                                   [](const Entry& e, char32_t v) { return e.u < v; });
  if (it == table.end() || it->u != u) return std::nullopt;
  return it->ch;
}

}  // namespace platform
