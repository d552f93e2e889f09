#pragma once
#include <optional>

#include "installer/Installer.h"

// The colour animations of the title screen, the main menu and the farewell
// banner. They change attribute bytes of the text page only, never characters.
// Rows and columns here are 0-based, as video memory is addressed.

namespace installer {

// A rectangle of cells, 0-based and inclusive.
struct CellRect {
  int left = 0, right = 0, top = 0, bottom = 0;
};

// The full cycle: 2, 3, 4, 5, 6, 7, 10, 11, 12, 13, 14, 15, 2, ...
int nextSweepColour(int colour);
// The cycle a frame pass lays down: the full cycle in colour, 6, 7, 10, 11, 6, ... without.
int nextFrameColour(int colour, bool colourDisplay);
// What a frame pass leaves for the next one: one further, wrapping after 15 to
// 2 (after 11 to 6 without colour).
int nextPassColour(int colour, bool colourDisplay);

// Whether a key is waiting, asked at most every keyCheckIntervalMs of the
// clock (the test brings the display up to date, which between the rows of a
// step would be a write to the terminal a row); keys typed meanwhile stay
// queued and are found at the next check.
inline constexpr int keyCheckIntervalMs = 50;
bool keyArrived(Installer& in);

// Sets the attribute of one cell, keeping its character.
void setCellAttribute(Installer& in, int row, int column, uint8_t attribute);

// One column sweep over screen rows 4 to 16, from column 78 down to 1, one
// colour a column from `startColour` on, 1 ms a column. A key found waiting
// (keyArrived) stops it and is returned (read).
std::optional<KeyPress> columnSweep(Installer& in, int startColour);

// Two passes of row sweeps over rows firstRow..lastRow (columns 1 to 78), each
// step followed by the pause and a clockwise frame pass around `frame` with
// attribute base `attributeBase` and the running `frameColour`. A key found
// waiting (keyArrived) stops it and is returned (read); the sweep colour then
// stays where it was, and the next sweep goes on from there.
std::optional<KeyPress> rowSweep(Installer& in, int firstRow, int lastRow, CellRect frame,
                                 int attributeBase, int& frameColour, int pauseMs);

// One pass of cycling colour around the border cells of `frame`, each cell
// given attributeBase | the running colour. Direction 0 (clockwise): top edge
// left to right, right edge down, bottom edge right to left, left edge up.
// Direction 1: bottom edge left to right, left edge down, top edge right to
// left, right edge up. The frame's characters must already be on the page.
// Afterwards frameColour has moved on by nextPassColour.
void framePass(Installer& in, CellRect frame, int attributeBase, int& frameColour, int direction);

}  // namespace installer
