#pragma once
#include <cstdint>

namespace screen {

// The sixteen colours of the PC text palette by their names: 0..7 as a
// foreground or background, 8..15 the bright ones (as a background they
// set the blink bit, attributeOf).
namespace colour {
constexpr int16_t black = 0, blue = 1, green = 2, cyan = 3, red = 4, magenta = 5, brown = 6, lightGrey = 7,
                  darkGrey = 8, lightBlue = 9, lightGreen = 10, lightCyan = 11, lightRed = 12, lightMagenta = 13,
                  yellow = 14, white = 15;
}  // namespace colour

// A foreground and background pair of the standard text palette (0..15).
struct ColourPair {
  int16_t fg = 7;
  int16_t bg = 0;
};

// The shell's colour table, named by what each entry colours.
struct ColourScheme {
  int16_t border = 0;
  int16_t screenBackground = 1;
  ColourPair menuHeading{15, 1};
  ColourPair messageBox{15, 4};
  ColourPair editText{15, 5};
  ColourPair screenFrame{9, 3};
  ColourPair columnHeading{0, 7};
  ColourPair plainText{15, 1};
  ColourPair alert{15, 12};
  ColourPair keyboardStatus{10, 0};
  ColourPair listRow{14, 1};
  ColourPair screenTitle{15, 6};
  ColourPair menuItem{14, 1};
  ColourPair highlightBar{4, 7};
  ColourPair spare{15, 4};
  ColourPair loginTitle{14, 1};
  ColourPair shadow{0, 0};
  ColourPair helpLine{15, 4};
  ColourPair clockBox{15, 2};
  ColourPair dateBox{15, 5};
  ColourPair helpMenu{15, 4};
  ColourPair globalMessage{15, 1};
  ColourPair windowFrame{15, 5};
  ColourPair selectionArrow{15, 12};
  ColourPair operatorGrid{15, 5};
};

// The colour values; with colour off every entry but `border` takes its monochrome value.
ColourScheme shellColours(bool colourDisplay);

// The installer's colour table.
struct InstallerColours {
  int16_t background = 0;
  int16_t menuText = 15;
  int16_t unused3 = 14;
  int16_t unused4 = 13;
  int16_t unused5 = 1;
  int16_t promptBackground = 4;
  int16_t menuFrame = 13;
  int16_t unused8 = 13;
  ColourPair title{15, 1};
  int16_t featureText = 15;
  int16_t featureBox1 = 1;
  int16_t featureBox2 = 4;
  int16_t featureBox3 = 2;
};

InstallerColours installerColours(bool colourDisplay);

// (background << 4) | (foreground & 0x7F): a background of 8..15 sets the blink bit.
inline uint8_t attributeOf(int fg, int bg) {
  return static_cast<uint8_t>(((bg << 4) | (fg & 0x7F)) & 0xFF);
}

}  // namespace screen
