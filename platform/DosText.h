#pragma once
#include <cstdint>
#include <string>
#include <string_view>

// The words of DOS text that every part of the system speaks: capitals as DOS
// makes them (ASCII only, whatever locale the terminal sets), the characters
// of DOS names, the 8.3 rule and blanks. One copy, so that the check that
// guards file paths and every other name check can never drift apart.
namespace platform::dostext {

inline constexpr std::string_view productName = "ZARVEK";

constexpr char asciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
constexpr char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
// The same for a byte of the page or of a key: bytes past ASCII stay as they are.
constexpr uint8_t asciiUpper(uint8_t c) { return c >= 'a' && c <= 'z' ? static_cast<uint8_t>(c - 'a' + 'A') : c; }
constexpr uint8_t asciiLower(uint8_t c) { return c >= 'A' && c <= 'Z' ? static_cast<uint8_t>(c - 'A' + 'a') : c; }
std::string upperCased(std::string_view text);

// Letters and digits of ASCII, whatever the locale (std::isalpha takes the
// letters of a Latin-1 locale too).
constexpr bool isAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
constexpr bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }

// Blank as DOS's command line and its files take it: space or tab.
constexpr bool isBlank(char c) { return c == ' ' || c == '\t'; }
std::string_view trimBlanks(std::string_view text);
std::string_view trimTrailingBlanks(std::string_view text);

// Characters DOS allows in a file name, after upper-casing. Bytes above 127 are
// left out on purpose: host names are UTF-8, so such names get an alias.
bool isDosNameChar(char c);
// A valid 8.3 name, upper-cased or not: 1-8 name characters, optionally a dot
// and 1-3 more. "." and ".." are none.
bool isValid83(std::string_view name);
// A plain name of 1 to maxLength name characters, no dot, no path.
bool isPlainName(std::string_view name, size_t maxLength = 8);

}  // namespace platform::dostext
