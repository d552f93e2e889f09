#include "platform/ScanCodes.h"

namespace platform {

namespace {

// The character keys of the US keyboard: scan code, character alone, with Shift.
struct CharacterKey {
  uint8_t scan;
  char plain;
  char shifted;
};

constexpr CharacterKey characterKeys[] = {
    {2, '1', '!'},  {3, '2', '@'},   {4, '3', '#'},  {5, '4', '$'},  {6, '5', '%'},
    {7, '6', '^'},  {8, '7', '&'},   {9, '8', '*'},  {10, '9', '('}, {11, '0', ')'},
    {12, '-', '_'}, {13, '=', '+'},  {16, 'q', 'Q'}, {17, 'w', 'W'}, {18, 'e', 'E'},
    {19, 'r', 'R'}, {20, 't', 'T'},  {21, 'y', 'Y'}, {22, 'u', 'U'}, {23, 'i', 'I'},
    {24, 'o', 'O'}, {25, 'p', 'P'},  {26, '[', '{'}, {27, ']', '}'}, {30, 'a', 'A'},
    {31, 's', 'S'}, {32, 'd', 'D'},  {33, 'f', 'F'}, {34, 'g', 'G'}, {35, 'h', 'H'},
    {36, 'j', 'J'}, {37, 'k', 'K'},  {38, 'l', 'L'}, {39, ';', ':'}, {40, '\'', '"'},
    {41, '`', '~'}, {43, '\\', '|'}, {44, 'z', 'Z'}, {45, 'x', 'X'}, {46, 'c', 'C'},
    {47, 'v', 'V'}, {48, 'b', 'B'},  {49, 'n', 'N'}, {50, 'm', 'M'}, {51, ',', '<'},
    {52, '.', '>'}, {53, '/', '?'},  {57, ' ', ' '},
};

// Control codes that have a key of their own; the others are Ctrl with the key
// of the character 64 above them (Ctrl+D is 4 on the D key).
constexpr KeyPress controlKeys[] = {
    {14, 8},    // Backspace
    {15, 9},    // Tab
    {28, 13},   // Enter
    {1, 27},    // Esc
    {14, 127},  // Ctrl+Backspace
};

}  // namespace

std::optional<KeyPress> pcKeyOfCharacter(uint8_t ch) {
  for (const KeyPress& k : controlKeys)
    if (k.ch == ch) return k;
  if (ch >= 0x80) return KeyPress{0, ch};
  if (ch < 0x20) {
    // Ctrl+@ (Ctrl+2) gives 0 on the 2 key; Ctrl+^ and Ctrl+_ sit on 6 and -.
    const uint8_t base = ch == 0    ? '2'
                         : ch == 30 ? '6'
                         : ch == 31 ? '-'
                                    : static_cast<uint8_t>(ch + 96);
    for (const CharacterKey& k : characterKeys)
      if (static_cast<uint8_t>(k.plain) == base || static_cast<uint8_t>(k.shifted) == base)
        return KeyPress{k.scan, ch};
    return std::nullopt;
  }
  for (const CharacterKey& k : characterKeys)
    if (k.plain == static_cast<char>(ch) || k.shifted == static_cast<char>(ch))
      return KeyPress{k.scan, ch};
  return std::nullopt;
}

}  // namespace platform
