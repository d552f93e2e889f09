/*
 * Builds the two pictures of the installer's logo as lines of code page 437 bytes, one byte per
 * screen cell. The brand picture is stored as UTF-8 drawings, converted and then centred as one
 * block; the product picture is put together from dot glyphs. Each picture is made on the first
 * call of its function and kept in a static, so the references handed out stay valid and later
 * calls only return it.
 */
#include "installer/Logo.h"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/Cp437.h"
#include "platform/Product.h"

namespace installer {

namespace {

// TOLLIMAR, drawn in outline: each letter's strokes are traced with the box
// characters, so the letters read as hollow shapes.
constexpr std::string_view brandArt[brandLines] = {
    "┌───────┐ ┌───────┐ ┌─┐      ┌─┐      ┌─┐ ┌─┐   ┌─┐ ┌───────┐ ┌──────┐  TM",
    "└──┐ ┌──┘ │ ┌───┐ │ │ │      │ │      │ │ │ └┐ ┌┘ │ │ ┌───┐ │ │ ┌──┐ └┐",
    "   │ │    │ │   │ │ │ │      │ │      │ │ │  └─┘  │ │ │   │ │ │ │  │ ┌┘",
    "   │ │    │ │   │ │ │ │      │ │      │ │ │ ┌┐ ┌┐ │ │ └───┘ │ │ └──┘┌┘",
    "   │ │    │ │   │ │ │ │      │ │      │ │ │ ││ ││ │ │ ┌───┐ │ │ ┌─┐ └┐",
    "   │ │    │ │   │ │ │ │      │ │      │ │ │ ││ ││ │ │ │   │ │ │ │ └┐ └┐",
    "   │ │    │ └───┘ │ │ └────┐ │ └────┐ │ │ │ ││ ││ │ │ │   │ │ │ │  └┐ │",
    "   └─┘    └───────┘ └──────┘ └──────┘ └─┘ └─┘└─┘└─┘ └─┘   └─┘ └─┘   └─┘",
};

// VANDRELLOCK as 6 by 8 dot glyphs; two dot rows make one text row of
// █ ▀ ▄ cells.
struct Glyph {
  char letter;
  // productLogo indexes these directly, so a glyph needs eight rows of six characters. Only 'X'
  // counts as a set dot.
  std::string_view dots[8];
};

constexpr Glyph glyphs[] = {
    {'V', {"XX..XX", "XX..XX", "XX..XX", "XX..XX", "XX..XX", ".XXXX.", ".XXXX.", "..XX.."}},
    {'A', {".XXXX.", "XX..XX", "XX..XX", "XXXXXX", "XX..XX", "XX..XX", "XX..XX", "XX..XX"}},
    {'N', {"XX..XX", "XXX.XX", "XXX.XX", "XXXXXX", "XX.XXX", "XX.XXX", "XX..XX", "XX..XX"}},
    {'D', {"XXXXX.", "XX..XX", "XX..XX", "XX..XX", "XX..XX", "XX..XX", "XX..XX", "XXXXX."}},
    {'R', {"XXXXX.", "XX..XX", "XX..XX", "XXXXX.", "XX.XX.", "XX..XX", "XX..XX", "XX..XX"}},
    {'E', {"XXXXXX", "XX....", "XX....", "XXXXX.", "XX....", "XX....", "XX....", "XXXXXX"}},
    {'L', {"XX....", "XX....", "XX....", "XX....", "XX....", "XX....", "XX....", "XXXXXX"}},
    {'O', {".XXXX.", "XX..XX", "XX..XX", "XX..XX", "XX..XX", "XX..XX", "XX..XX", ".XXXX."}},
    {'C', {".XXXXX", "XX....", "XX....", "XX....", "XX....", "XX....", "XX....", ".XXXXX"}},
    {'K', {"XX..XX", "XX.XX.", "XXXX..", "XXX...", "XXX...", "XXXX..", "XX.XX.", "XX..XX"}},
};

constexpr uint8_t fullBlock = 219, upperHalf = 223, lowerHalf = 220;

// The match is exact, so a lower-case letter finds nothing. productLogo allows for the null result
// and leaves six blank cells.
const Glyph* glyphOf(char letter) {
  for (const Glyph& g : glyphs)
    if (g.letter == letter) return &g;
  return nullptr;
}

// Places a line of a picture `blockWidth` wide in the middle of the logo's width.
std::string centred(const std::string& line, size_t blockWidth) {
  std::string out;
  // The margin comes from the block, not the line: the brand picture is 74 cells wide, so its rows
  // are all moved in by (79 - 74) / 2 = 2. The test also keeps the unsigned subtraction from
  // wrapping.
  if (blockWidth < static_cast<size_t>(logoWidth)) out.assign((logoWidth - blockWidth) / 2, ' ');
  out += line;
  // Pads a short line and cuts a long one, so the result is exactly logoWidth bytes.
  out.resize(logoWidth, ' ');
  return out;
}

// Handles ASCII and three-byte sequences, the two kinds the drawings contain. A character without
// a place in the code page becomes '?'.
std::string toCp437(std::string_view utf8) {
  std::string out;
  for (size_t i = 0; i < utf8.size();) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    char32_t u = b;
    size_t n = 1;
    // The corner ┌ is E2 94 8C, which gives 0x2000 | 0x500 | 0x0C = 0x250C. The bounds check keeps
    // a cut-off sequence from being read past the end.
    if (b >= 0xE0 && i + 2 < utf8.size()) {
      u = ((b & 0x0Fu) << 12) | ((static_cast<unsigned char>(utf8[i + 1]) & 0x3Fu) << 6) |
          (static_cast<unsigned char>(utf8[i + 2]) & 0x3Fu);
      n = 3;
    }
    i += n;
    out.push_back(static_cast<char>(platform::unicodeToCp437(u).value_or('?')));
  }
  return out;
}

}  // namespace

const std::array<std::string, brandLines>& brandLogo() {
  static const std::array<std::string, brandLines> lines = [] {
    std::array<std::string, brandLines> out;
    size_t width = 0;
    for (int i = 0; i < brandLines; ++i) {
      out[i] = toCp437(brandArt[i]);
      // Measured after conversion, when size() counts cells; in UTF-8 a box character counts as
      // three.
      width = std::max(width, out[i].size());
    }
    for (std::string& line : out) line = centred(line, width);
    return out;
  }();
  return lines;
}

const std::array<std::string, productLines>& productLogo() {
  static const std::array<std::string, productLines> lines = [] {
    std::array<std::string, productLines> out;
    for (int textRow = 0; textRow < productLines; ++textRow) {
      std::string line;
      for (char letter : platform::product::brand) {
        const Glyph* g = glyphOf(letter);
        if (!line.empty()) line.push_back(' ');
        for (int x = 0; x < 6; ++x) {
          // Text row r covers dot rows 2r and 2r + 1. The last row of V, ".XXXX." over "..XX..",
          // becomes blank, ▀, █, █, ▀, blank.
          const bool top = g && g->dots[2 * textRow][x] == 'X';
          const bool bottom = g && g->dots[2 * textRow + 1][x] == 'X';
          const uint8_t cell = top && bottom ? fullBlock : top ? upperHalf : bottom ? lowerHalf : ' ';
          line.push_back(static_cast<char>(cell));
        }
      }
      // The four rows are equally long, so centring each by its own size keeps the letters
      // aligned. Eleven letters make 11 * 6 + 10 = 76 cells and a margin of 1.
      out[textRow] = centred(line, line.size());
    }
    return out;
  }();
  return lines;
}

}  // namespace installer
