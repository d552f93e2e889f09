/*
 * Builds the colour tables of the shell and of the installer for a colour or a monochrome display.
 * Constant tables pair a member pointer with its two values, and the two functions walk them and
 * write the chosen value through the pointer. The results are returned by value, so no state is
 * shared between calls. A member that is not set here keeps the default from its declaration on
 * both displays, so a new entry needs a row to change with the display.
 */
#include "screen/Colours.h"

namespace screen {

namespace {

// Every entry of the shell's table with its colour and its monochrome value.
// `border` is missing on purpose: it keeps its value on a monochrome display.
struct SingleEntry {
  int16_t ColourScheme::*entry;
  int16_t colour, monochrome;
};
struct PairEntry {
  ColourPair ColourScheme::*entry;
  ColourPair colour, monochrome;
};

constexpr SingleEntry shellSingles[] = {
    {&ColourScheme::screenBackground, 1, 0},
};

// Every monochrome pair is 15 or 7 on 0, or 0 on 7 or 15, so entries that differ in colour can
// look alike: menuHeading {15, 1} and listRow {14, 1} both become {15, 0}.
constexpr PairEntry shellPairs[] = {
    {&ColourScheme::menuHeading, {15, 1}, {15, 0}},
    {&ColourScheme::messageBox, {15, 4}, {0, 7}},
    {&ColourScheme::editText, {15, 5}, {0, 7}},
    {&ColourScheme::screenFrame, {9, 3}, {7, 0}},
    {&ColourScheme::columnHeading, {0, 7}, {0, 7}},
    {&ColourScheme::plainText, {15, 1}, {15, 0}},
    {&ColourScheme::alert, {15, 12}, {0, 15}},
    {&ColourScheme::keyboardStatus, {10, 0}, {15, 0}},
    {&ColourScheme::listRow, {14, 1}, {15, 0}},
    {&ColourScheme::screenTitle, {15, 6}, {15, 0}},
    {&ColourScheme::menuItem, {14, 1}, {15, 0}},
    {&ColourScheme::highlightBar, {4, 7}, {0, 7}},
    {&ColourScheme::spare, {15, 4}, {0, 7}},
    {&ColourScheme::loginTitle, {14, 1}, {15, 0}},
    {&ColourScheme::shadow, {0, 0}, {7, 0}},
    {&ColourScheme::helpLine, {15, 4}, {0, 7}},
    {&ColourScheme::clockBox, {15, 2}, {0, 7}},
    {&ColourScheme::dateBox, {15, 5}, {0, 7}},
    {&ColourScheme::helpMenu, {15, 4}, {0, 7}},
    {&ColourScheme::globalMessage, {15, 1}, {15, 0}},
    {&ColourScheme::windowFrame, {15, 5}, {0, 7}},
    {&ColourScheme::selectionArrow, {15, 12}, {0, 15}},
    {&ColourScheme::operatorGrid, {15, 5}, {15, 0}},
};

struct InstallerSingle {
  int16_t InstallerColours::*entry;
  int16_t colour, monochrome;
};

constexpr InstallerSingle installerSingles[] = {
    {&InstallerColours::background, 0, 0},   {&InstallerColours::menuText, 15, 15},
    {&InstallerColours::unused3, 14, 7},     {&InstallerColours::unused4, 13, 7},
    {&InstallerColours::unused5, 1, 7},      {&InstallerColours::promptBackground, 4, 0},
    {&InstallerColours::menuFrame, 13, 7},   {&InstallerColours::unused8, 13, 7},
    {&InstallerColours::featureText, 15, 0}, {&InstallerColours::featureBox1, 1, 7},
    {&InstallerColours::featureBox2, 4, 7},  {&InstallerColours::featureBox3, 2, 7},
};

constexpr ColourPair installerTitleColour{15, 1}, installerTitleMonochrome{0, 7};

}  // namespace

ColourScheme shellColours(bool colourDisplay) {
  ColourScheme s;
  s.border = 0;
  // Member access binds before .*, so this reads s.*(e.entry).
  for (const auto& e : shellSingles) s.*e.entry = colourDisplay ? e.colour : e.monochrome;
  for (const auto& e : shellPairs) s.*e.entry = colourDisplay ? e.colour : e.monochrome;
  return s;
}

InstallerColours installerColours(bool colourDisplay) {
  InstallerColours c;
  for (const auto& e : installerSingles) c.*e.entry = colourDisplay ? e.colour : e.monochrome;
  // The title is a pair, which the int16_t member pointers of the table cannot reach, so it is
  // chosen apart.
  c.title = colourDisplay ? installerTitleColour : installerTitleMonochrome;
  return c;
}

}  // namespace screen
