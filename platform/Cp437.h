#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Code page 437, the character set of the text page, and Unicode.

// The glyph a cell shows for a code page 437 byte (0 and 255 show as blanks).
char32_t cp437ToUnicode(uint8_t ch);
// The glyphs of code page 437 bytes as UTF-8.
std::string cp437ToUtf8(std::string_view bytes);
// The code page 437 byte of a character typed or pasted as Unicode, if it has
// one. ASCII maps to itself; the glyphs of the control codes map to them.
std::optional<uint8_t> unicodeToCp437(char32_t u);
// Appends the UTF-8 bytes of one code point.
void appendUtf8(std::string& out, char32_t u);

}  // namespace platform
