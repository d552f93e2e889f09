/*
 * Animates the text page by rewriting cell attributes in column sweeps, row sweeps and passes
 * around a frame, and looks for a key between steps. The sweeps return the key that stopped them,
 * or nothing when they ran to the end. A row sweep runs a frame pass after each finished step. The
 * Installer holds the shared state: runningColour is carried from edge to edge within a pass,
 * sweepColour survives between row sweeps, and lastKeyCheckMs limits the polling. The caller keeps
 * frameColour, which moves on with each pass.
 */
#include "installer/Animation.h"

#include "screen/Keyboard.h"

namespace installer {

namespace {

// Screen rows 4 to 16 (the logo's product-name block) as 0-based rows.
constexpr int sweepTop = 3, sweepBottom = 15;
// Screen columns 2 to 79 as 0-based columns.
constexpr int sweepLeft = 1, sweepRight = 78;

// An empty result can also mean that the check interval has not passed yet, not that no key is
// queued.
std::optional<KeyPress> takeWaitingKey(Installer& in) {
  if (!keyArrived(in)) return std::nullopt;
  return screen::readKeyNoMouse(in.toolkit);
}

// The colour advances along a vertical edge after every cell and along a
// horizontal one after every odd-numbered column.
void layCell(Installer& in, int row, int column, int attributeBase, bool horizontal) {
  // The colour is ORed in, so the base must leave the low four bits clear: 0x10 with colour 10
  // gives 0x1A.
  setCellAttribute(in, row, column, static_cast<uint8_t>(attributeBase | in.runningColour));
  // Going right from column 1, that cell has a colour to itself, then 2 and 3 share the next one,
  // 4 and 5 the one after.
  if (!horizontal || (column & 1)) in.runningColour = nextFrameColour(in.runningColour, in.colourDisplay);
}

void horizontalEdge(Installer& in, int row, int from, int to, int attributeBase) {
  const int step = from <= to ? 1 : -1;
  // The end test follows the drawing, so both ends are laid in either direction, and an edge of
  // one cell still gets its cell.
  for (int c = from;; c += step) {
    layCell(in, row, c, attributeBase, true);
    if (c == to) break;
  }
}

void verticalEdge(Installer& in, int column, int from, int to, int attributeBase) {
  const int step = from <= to ? 1 : -1;
  for (int r = from;; r += step) {
    layCell(in, r, column, attributeBase, false);
    if (r == to) break;
  }
}

}  // namespace

bool keyArrived(Installer& in) {
  platform::Clock& clock = in.machine().clock;
  if (clock.monotonicMs() - in.lastKeyCheckMs < keyCheckIntervalMs) return false;
  const bool waiting = in.machine().console.keyWaiting();
  // The clock is read again because keyWaiting may take time itself; the interval counts from its
  // end.
  in.lastKeyCheckMs = clock.monotonicMs();
  return waiting;
}

int nextSweepColour(int colour) {
  ++colour;
  if (colour > 15) colour = 2;
  // Runs after the wrap and skips 8 and 9: 7 becomes 8 and then 10, while 15 becomes 16 and then
  // 2.
  if (colour == 8 || colour == 9) colour = 10;
  return colour;
}

int nextFrameColour(int colour, bool colourDisplay) {
  if (colourDisplay) return nextSweepColour(colour);
  ++colour;
  if (colour > 11) colour = 6;
  if (colour == 8 || colour == 9) colour = 10;
  return colour;
}

// Unlike the other two cycles this one does not skip 8 and 9: 7 gives 8. framePass corrects that
// at its start, so the pass after 7 begins at 10.
int nextPassColour(int colour, bool colourDisplay) {
  ++colour;
  if (colourDisplay && colour > 15) colour = 2;
  if (!colourDisplay && colour > 11) colour = 6;
  return colour;
}

void setCellAttribute(Installer& in, int row, int column, uint8_t attribute) {
  platform::TextScreen& page = in.machine().console.screen();
  // Cells off the page are ignored, so a rectangle reaching past the edge is clipped.
  if (row < 0 || row >= platform::TextScreen::rows || column < 0 ||
      column >= platform::TextScreen::columns)
    return;
  page.put(row, column, page.cell(row, column).ch, attribute);
}

std::optional<KeyPress> columnSweep(Installer& in, int startColour) {
  int colour = startColour;
  for (int column = sweepRight; column >= sweepLeft; --column) {
    for (int row = sweepTop; row <= sweepBottom; ++row)
      setCellAttribute(in, row, column, static_cast<uint8_t>(colour));
    in.machine().console.pause(1);
    if (auto key = takeWaitingKey(in)) return key;
    colour = nextSweepColour(colour);
  }
  return std::nullopt;
}

std::optional<KeyPress> rowSweep(Installer& in, int firstRow, int lastRow, CellRect frame,
                                 int attributeBase, int& frameColour, int pauseMs) {
  if (in.sweepColour < 2 || in.sweepColour > 15) in.sweepColour = 2;
  for (int pass = 0; pass < 2; ++pass) {
    // Has no start value, so the first pass goes on from the stored colour: from 12 it makes 4
    // steps, from 2 it makes 12. The second pass starts at 2.
    for (; in.sweepColour <= 15; ++in.sweepColour) {
      if (in.sweepColour == 8 || in.sweepColour == 9) continue;
      int colour = in.sweepColour;
      // The bottom row takes the step's colour and each row above the next in the cycle. One step
      // later every row has the colour that was above it, so the bands move down.
      for (int row = lastRow; row >= firstRow; --row) {
        for (int column = sweepLeft; column <= sweepRight; ++column)
          setCellAttribute(in, row, column, static_cast<uint8_t>(colour));
        // Returns before sweepColour advances, so the next call repeats this step from its bottom
        // row.
        if (auto key = takeWaitingKey(in)) return key;
        colour = nextSweepColour(colour);
      }
      in.machine().console.pause(pauseMs);
      framePass(in, frame, attributeBase, frameColour, 0);
    }
    in.sweepColour = 2;
  }
  return std::nullopt;
}

void framePass(Installer& in, CellRect f, int attributeBase, int& frameColour, int direction) {
  if (frameColour == 1 || frameColour == 8 || frameColour == 9)
    frameColour = nextFrameColour(frameColour, in.colourDisplay);
  // The edges advance runningColour only. frameColour moves one step per pass, which shifts the
  // pattern along the border from pass to pass.
  in.runningColour = frameColour;
  // Each edge runs corner to corner, so a corner is laid twice; the later edge shows.
  if (direction == 0) {
    horizontalEdge(in, f.top, f.left, f.right, attributeBase);
    verticalEdge(in, f.right, f.top, f.bottom, attributeBase);
    horizontalEdge(in, f.bottom, f.right, f.left, attributeBase);
    verticalEdge(in, f.left, f.bottom, f.top, attributeBase);
  } else {
    horizontalEdge(in, f.bottom, f.left, f.right, attributeBase);
    verticalEdge(in, f.left, f.top, f.bottom, attributeBase);
    horizontalEdge(in, f.top, f.right, f.left, attributeBase);
    verticalEdge(in, f.right, f.bottom, f.top, attributeBase);
  }
  frameColour = nextPassColour(frameColour, in.colourDisplay);
}

}  // namespace installer
