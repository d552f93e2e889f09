/*
 * Paints the title screen and animates it until a key arrives or the sequence ends. The logo's
 * characters are placed first, and the sweeps then change the colours over them. Each sweep may
 * return a key, which titleScreen passes straight back, skipping the remaining steps.
 */
#include "installer/TitleScreen.h"

#include <string>

#include "installer/Animation.h"
#include "installer/Logo.h"
#include "screen/Colours.h"
#include "screen/Draw.h"

namespace installer {

namespace {

using screen::colour::black;
using screen::colour::white;
constexpr int logoRowsTop = 3, logoRowsBottom = 15;  // screen rows 4 to 16, 0-based

struct FeatureBox {
  int left, right;
  // A pointer to member, because this table is fixed at compile time while the palette is chosen
  // at startup.
  int16_t screen::InstallerColours::*background;
  const char* lines[3];
};

// Boxes in the order they appear; their texts start two columns inside the frame.
constexpr FeatureBox featureBoxes[] = {
    {8, 26, &screen::InstallerColours::featureBox1, {" Custom  Menus ", "   Messaging   ", "Usage  Tracking"}},
    {55, 73, &screen::InstallerColours::featureBox2, {"Only 1 Password", "  To Remember  ", "   Per User!   "}},
    {31, 50, &screen::InstallerColours::featureBox3, {"  Tollimar   ", "Rewards You For ", "    Sharing!    "}},
};
constexpr int featureTop = 18, featureBottom = 22;

std::optional<KeyPress> showFeatureBox(Installer& in, const FeatureBox& box, int& frameColour) {
  screen::Toolkit& t = in.toolkit;
  const int background = t.installer.*box.background;
  screen::drawPanel(t, {featureTop, box.left, featureBottom, box.right}, t.installer.featureText,
                    background);
  for (int i = 0; i < 3; ++i)
    screen::writeAt(t, box.lines[i], featureTop + 1 + i, box.left + 2, t.installer.featureText,
                    background);
  // CellRect takes left, right, top, bottom from 0, unlike the panel's top, left, bottom, right
  // from 1. The first box becomes {7, 25, 17, 21}.
  const CellRect frame{box.left - 1, box.right - 1, featureTop - 1, featureBottom - 1};
  // Times 16 moves the background into the attribute's high four bits: 1 becomes 0x10.
  return rowSweep(in, logoRowsTop, logoRowsBottom, frame, background * 16, frameColour, 125);
}

}  // namespace

void drawLogo(Installer& in, int firstRow, bool withProduct) {
  platform::TextScreen& page = in.machine().console.screen();
  auto put = [&](const std::string& line, int row) {
    // Lines are cut at the screen width. The cast keeps character codes above 127 from turning
    // negative.
    for (int c = 0; c < static_cast<int>(line.size()) && c < platform::TextScreen::columns; ++c)
      page.put(row - 1, c, static_cast<uint8_t>(line[c]), 0x00);
  };
  int row = firstRow;
  for (const std::string& line : brandLogo()) put(line, row++);
  if (!withProduct) return;
  ++row;  // the blank line between the two pictures
  for (const std::string& line : productLogo()) put(line, row++);
}

std::optional<KeyPress> titleScreen(Installer& in) {
  screen::Toolkit& t = in.toolkit;
  screen::clearScreen(t, t.installer.background);
  screen::showCursor(t, false);
  drawLogo(in, 4, true);
  screen::writeCentred(t, titleBanner20, 20, white, black);
  screen::writeCentred(t, titleBanner21, 21, white, black);
  screen::writeCentred(t, titleBanner24, 24, white, t.installer.background);

  for (int pass = 0; pass < 3; ++pass) {
    for (int colour = 2; colour <= 15; ++colour) {
      // Leaves 12 colours a pass, hence 36 sweeps.
      if (colour == 8 || colour == 9) continue;
      if (auto key = columnSweep(in, colour)) return key;
    }
  }

  int frameColour = 2;  // runs on from box to box
  if (auto key = showFeatureBox(in, featureBoxes[0], frameColour)) return key;
  if (auto key = showFeatureBox(in, featureBoxes[1], frameColour)) return key;
  // The third box is 20 columns wide, so the ends of this row's 26-character banner would show on
  // both sides of it.
  screen::writeCentred(t, std::string(26, ' '), 21, white, black);
  if (auto key = showFeatureBox(in, featureBoxes[2], frameColour)) return key;
  return std::nullopt;
}

}  // namespace installer
