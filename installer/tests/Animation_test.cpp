#include "installer/Animation.h"

#include "installer/Logo.h"
#include "installer/MainMenu.h"
#include "installer/TitleScreen.h"
#include "installer/tests/InstallerFixture.h"
#include "platform/Product.h"
#include "screen/Draw.h"

namespace installer {
namespace {

using namespace platform::scan;

std::vector<int> cycle(int (*next)(int, bool), int from, bool colour, int count) {
  std::vector<int> out{from};
  while (static_cast<int>(out.size()) < count) out.push_back(next(out.back(), colour));
  return out;
}

int sweep(int c, bool) { return nextSweepColour(c); }

TEST(ColourCycle, SweepsSkipTheDarkColours) {
  EXPECT_EQ(cycle(sweep, 2, true, 13), (std::vector<int>{2, 3, 4, 5, 6, 7, 10, 11, 12, 13, 14, 15, 2}));
}

TEST(ColourCycle, FramePassesWithAndWithoutColour) {
  EXPECT_EQ(cycle(nextFrameColour, 14, true, 5), (std::vector<int>{14, 15, 2, 3, 4}));
  EXPECT_EQ(cycle(nextFrameColour, 2, false, 10), (std::vector<int>{2, 3, 4, 5, 6, 7, 10, 11, 6, 7}));
  EXPECT_EQ(cycle(nextPassColour, 14, true, 4), (std::vector<int>{14, 15, 2, 3}));
  EXPECT_EQ(cycle(nextPassColour, 10, false, 4), (std::vector<int>{10, 11, 6, 7}));
  EXPECT_EQ(nextPassColour(7, true), 8);  // the next pass advances it past 8 first
}

class Animation : public InstallerTest {
 protected:
  uint8_t attr0(int row, int column) { return m.screen().cell(row, column).attr; }
};

TEST_F(Animation, ClockwiseFramePassLaysTheCycleAroundTheBorder) {
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c) m.screen().put(r, c, 'x', 0x00);
  int frameColour = 2;
  framePass(in, CellRect{0, 3, 0, 2}, 0x10, frameColour, 0);
  // Top: 2 2 3 3 (advancing after the odd columns); right edge down: 4 5 6,
  // over the corner; bottom right to left: 7 10 10 11; left edge up: 11 12 13.
  const uint8_t expected[3][4] = {{0x1D, 0x12, 0x13, 0x14}, {0x1C, 0x00, 0x00, 0x15}, {0x1B, 0x1A, 0x1A, 0x17}};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_EQ(attr0(r, c), expected[r][c]) << r << "," << c;
  EXPECT_EQ(frameColour, 3);
  EXPECT_EQ(m.screen().cell(0, 0).ch, 'x');  // characters are never changed
}

TEST_F(Animation, DirectionOneStartsAtTheBottomLeft) {
  int frameColour = 8;  // advanced before the pass
  framePass(in, CellRect{10, 13, 5, 7}, 0, frameColour, 1);
  // Bottom left to right: 10 10 11 11; left edge down: 12 13 14; top right to
  // left: 15 2 2 3 (over the corner); right edge up: 3 4 5.
  EXPECT_EQ(attr0(7, 11), 10);
  EXPECT_EQ(attr0(6, 10), 13);
  EXPECT_EQ(attr0(5, 12), 2);
  EXPECT_EQ(attr0(5, 10), 3);
  EXPECT_EQ(attr0(5, 13), 5);
  EXPECT_EQ(attr0(7, 13), 3);
  EXPECT_EQ(frameColour, 11);
}

TEST_F(Animation, MonochromeFramePassSettlesIntoItsFourColours) {
  in.colourDisplay = false;
  int frameColour = 2;
  for (int i = 0; i < 12; ++i) framePass(in, CellRect{0, 79, 0, 24}, 0, frameColour, 0);
  for (int c = 0; c < 80; ++c) {
    const int a = attr0(0, c);
    EXPECT_TRUE(a == 6 || a == 7 || a == 10 || a == 11) << c << ": " << a;
  }
}

TEST_F(Animation, KeyDuringTheFirstColumnSweepEndsTheTitleScreen) {
  m.after(20).key(30, 'a');
  std::optional<KeyPress> key;
  ASSERT_FALSE(run([&] { key = titleScreen(in); }));
  ASSERT_TRUE(key);
  EXPECT_EQ(key->ch, 'a');
  EXPECT_EQ(m.keysQueued(), 0u);  // consumed
  // The sweep began at column 79 with colour 2 and never reached column 2.
  EXPECT_EQ(m.attrAt(4, 79), 2);
  EXPECT_EQ(m.attrAt(16, 79), 2);
  EXPECT_EQ(m.attrAt(4, 78), 3);
  EXPECT_EQ(m.attrAt(4, 2), 0);
  // No feature box was drawn.
  EXPECT_EQ(m.charAt(18, 8), ' ');
  EXPECT_NE(m.row(21).find(titleBanner21), std::string::npos);
}

TEST_F(Animation, TitleScreenRunsToItsEnd) {
  std::optional<KeyPress> key{KeyPress{}};
  ASSERT_FALSE(run([&] { key = titleScreen(in); }));
  EXPECT_FALSE(key);
  // The logo is there in black on black, coloured only by the sweeps.
  EXPECT_EQ(m.textAt(4, 1, 79), platform::cp437ToUtf8(brandLogo()[0]));
  EXPECT_EQ(m.textAt(16, 1, 79), platform::cp437ToUtf8(productLogo()[3]));
  // The three boxes with their texts and double frames; row 21's banner blanked.
  expectAt(19, 10, " Custom  Menus ");
  expectAt(21, 57, "   Per User!   ");
  expectAt(20, 33, "Rewards You For ");
  EXPECT_EQ(m.charAt(18, 8), 201);
  EXPECT_EQ(m.charAt(22, 73), 188);
  EXPECT_EQ(m.row(21).find("Press any key"), std::string::npos);
  EXPECT_EQ(m.attrAt(19, 10), 0x1F);  // feature text on the first box's blue
  // The box frames carry the frame pass colours on their own backgrounds.
  EXPECT_EQ(m.attrAt(18, 8) & 0xF0, 0x10);
  EXPECT_EQ(m.attrAt(18, 31) & 0xF0, 0x20);
  EXPECT_NE(m.attrAt(18, 31) & 0x0F, 0);
  expectAt(24, 41 - 23, titleBanner24);
  EXPECT_EQ(in.sweepColour, 2);
  EXPECT_FALSE(m.screen().cursorVisible());
}

TEST_F(Animation, MonochromeTitleUsesTheMonochromeTable) {
  startInstaller(in, "A:\\INSTALL.EXE", StartOptions{true, false});
  ASSERT_FALSE(run([&] { titleScreen(in); }));
  EXPECT_EQ(m.attrAt(19, 10), 0x70);  // black on light grey
  // Frame passes in the four monochrome colours on the boxes' grey.
  for (int c = 8; c <= 26; ++c) {
    const int fg = m.attrAt(18, c) & 0x0F;
    EXPECT_TRUE(fg == 6 || fg == 7 || fg == 10 || fg == 11) << c << ": " << fg;
    EXPECT_EQ(m.attrAt(18, c) & 0xF0, 0x70);
  }
}

class MainMenu : public InstallerTest {};

TEST_F(MainMenu, ScreenAndSelectionFrame) {
  m.after(1000).key(28, 13);
  int choice = 0;
  ASSERT_FALSE(run([&] { choice = mainMenu(in); }));
  EXPECT_EQ(choice, '4');
  expectAt(17, 27, "4) Read / Print Manual");
  expectAt(19, 27, "5) Install / Configure");
  expectAt(21, 27, "6) Quit Installation Program");
  expectAt(23, 27, "SELECT ONE:");
  EXPECT_EQ(m.attrAt(17, 27), 0x0F);
  EXPECT_EQ(m.charAt(1, 1), 201);
  EXPECT_EQ(m.attrAt(2, 1), 0x0D);  // the frame in menuFrame on black
  EXPECT_NE(m.row(25).find(platform::product::version), std::string::npos);
  // The logo under the frame's left edge.
  EXPECT_EQ(m.textAt(2, 2, 78), platform::cp437ToUtf8(brandLogo()[0].substr(1)));
  // The selection frame around the first entry, coloured by the passes.
  EXPECT_EQ(m.charAt(16, 25), 201);
  EXPECT_EQ(m.charAt(18, 56), 188);
  EXPECT_NE(m.attrAt(16, 30), 0);
  EXPECT_EQ(m.attrAt(16, 30) & 0xF0, 0);
}

TEST_F(MainMenu, UpFromTheFirstEntryGoesToTheLastAndDownComesBack) {
  uint8_t oldFrameAttr = 0xFF, newCorner = 0;
  m.after(500).key(up, 0).after(1500).call([&](platform::HeadlessMachine& h) {
    oldFrameAttr = h.attrAt(16, 30);
    newCorner = h.charAt(20, 25);
  });
  m.key(28, 13);
  int choice = 0;
  ASSERT_FALSE(run([&] { choice = mainMenu(in); }));
  EXPECT_EQ(oldFrameAttr, 0);  // hidden, black on black
  EXPECT_EQ(newCorner, 201);
  EXPECT_EQ(choice, '6');
  EXPECT_EQ(in.menuEntry, 2);

  // The frame stays on the entry chosen last; Down from the last entry wraps.
  m.after(500).key(down, 0).after(500).key(28, 13);
  ASSERT_FALSE(run([&] { choice = mainMenu(in); }));
  EXPECT_EQ(choice, '4');
}

TEST_F(MainMenu, KeysThatChooseAndKeysThatDoNothing) {
  struct Case {
    KeyPress key;
    int choice;
  };
  const Case cases[] = {
      {{6, '5'}, '5'}, {{7, '6'}, '6'}, {{5, '4'}, '4'}, {{f5, 0}, '5'}, {{f6, 0}, '6'},
      {{f4, 0}, '4'},  {{1, 27}, 27},
  };
  for (const Case& c : cases) {
    // "P" and "H" (whose code is that of Up's scan code) do nothing.
    m.after(300).key(25, 'P').after(300).key(35, 'H').after(300).key(c.key);
    int choice = 0;
    ASSERT_FALSE(run([&] { choice = mainMenu(in); }));
    EXPECT_EQ(choice, c.choice) << int(c.key.scan) << "/" << int(c.key.ch);
  }
  m.after(300).key(35, 'H').after(300).key(28, 13);
  int choice = 0;
  in.menuEntry = 0;
  ASSERT_FALSE(run([&] { choice = mainMenu(in); }));
  EXPECT_EQ(choice, '4');
}

TEST_F(MainMenu, FarewellBannerAndAKeyThatEndsIt) {
  std::string row13;
  uint8_t outer = 0, inner = 0;
  m.after(300).call([&](platform::HeadlessMachine& h) {
    row13 = h.row(13);
    outer = h.charAt(1, 1);
    inner = h.charAt(12, 23);
  });
  m.after(100).key(30, 'a');
  const int64_t start = m.elapsedMs();
  ASSERT_FALSE(run([&] { farewellBanner(in, "TOLLIMAR-ONWARD!!", 15); }));
  EXPECT_NE(row13.find("TOLLIMAR-ONWARD!!"), std::string::npos);
  EXPECT_EQ(outer, 201);
  EXPECT_EQ(inner, 201);
  EXPECT_EQ(m.keysQueued(), 0u);
  EXPECT_LT(m.elapsedMs() - start, 1000);  // far less than 15 passes
  // Frame passes never lay the dark colours.
  for (int c = 1; c <= 80; ++c) {
    const int fg = m.attrAt(1, c) & 0x0F;
    EXPECT_TRUE(fg != 1 && fg != 8 && fg != 9) << c;
  }
}

}  // namespace
}  // namespace installer
