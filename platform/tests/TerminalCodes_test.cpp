#include "platform/TerminalCodes.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <optional>
#include <string>

#include "platform/Cp437.h"
#include "platform/Terminfo.h"

namespace platform {
namespace {

// The host's description of a terminal type, as the console reads it.
std::optional<TerminfoDescription> describe(const std::string& type) {
  const int fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
  const bool loaded = terminfo::load(type, fd);
  std::optional<TerminfoDescription> d;
  if (loaded) d = terminfo::description();
  terminfo::unload();
  if (fd >= 0) close(fd);
  return d;
}

// A UTF-8 locale that shows every character of the page in one column.
std::string utf8(char32_t u) {
  std::string out;
  appendUtf8(out, u);
  return out;
}

// The codes of each terminal type the system meets, from the host's own
// descriptions: colours, attributes, cursor, clearing, the erase codes it may
// use and its line characters.
TEST(TerminalCodes, EachTerminalTypeGetsItsDescriptionsCodes) {
  const struct {
    const char* type;
    bool colour, sixteen;
    const char* lightBlue;  // foreground 9
    const char* blueBackground;
    const char* normal;
    const char* clear;
    const char* cursorTo4And9;
    const char* eraseToLineEnd;
    const char* eraseFromLineStart;
    const char* erase12;
    bool clearsInBackground;
    const char* enterPage;
    const char* alternateOn;
    const char* singleLine;  // the glyph of 0xC4 where the locale cannot show it
  } cases[] = {
      {"xterm-256color", true, true, "\x1b[94m", "\x1b[44m", "\x1b(B\x1b[m", "\x1b[H\x1b[2J",
       "\x1b[5;10H", "\x1b[K", "\x1b[1K", "\x1b[12X", true, "\x1b[?1049h\x1b[22;0;0t", "\x1b(0",
       "q"},
      {"xterm", true, false, "\x1b[34m", "\x1b[44m", "\x1b(B\x1b[m", "\x1b[H\x1b[2J", "\x1b[5;10H",
       "\x1b[K", "\x1b[1K", "\x1b[12X", true, "\x1b[?1049h\x1b[22;0;0t", "\x1b(0", "q"},
      // No back-colour erase: erased cells would take the terminal's own colours.
      {"screen", true, false, "\x1b[34m", "\x1b[44m", "\x1b[m\x0f", "\x1b[H\x1b[J", "\x1b[5;10H",
       "", "", "", false, "\x1b[?1049h", "\x0e", "q"},
      {"tmux-256color", true, true, "\x1b[94m", "\x1b[44m", "\x1b[m\x0f", "\x1b[H\x1b[J",
       "\x1b[5;10H", "", "", "", false, "\x1b[?1049h", "\x0e", "q"},
      {"linux", true, false, "\x1b[34m", "\x1b[44m", "\x1b[m\x0f", "\x1b[H\x1b[J", "\x1b[5;10H",
       "\x1b[K", "\x1b[1K", "\x1b[12X", true, "", "\x0e", "q"},
      // No colours: every erased cell looks as a written blank does. The
      // padding of a serial terminal is not written.
      {"vt100", false, false, "", "", "\x1b[m\x0f", "\x1b[H\x1b[J", "\x1b[5;10H", "\x1b[K",
       "\x1b[1K", "", false, "", "\x0e", "q"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    const std::optional<TerminfoDescription> d = describe(c.type);
    ASSERT_TRUE(d.has_value()) << "the host has no description of " << c.type;
    const TerminalCodes k = codesFor(*d, TerminalSetting{});
    EXPECT_EQ(k.colour, c.colour);
    EXPECT_EQ(k.sixteen, c.sixteen);
    EXPECT_EQ(k.foreground[9], c.lightBlue);
    EXPECT_EQ(k.background[1], c.blueBackground);
    if (c.colour) {
      // Black and grey by their own codes, never the terminal's defaults.
      EXPECT_FALSE(k.foreground[7].empty());
      EXPECT_FALSE(k.background[0].empty());
    }
    EXPECT_EQ(k.normal, c.normal);
    EXPECT_EQ(k.clear, c.clear);
    ASSERT_TRUE(k.moveTo);
    EXPECT_EQ(k.moveTo(4, 9), c.cursorTo4And9);
    EXPECT_EQ(k.eraseToLineEnd, c.eraseToLineEnd);
    EXPECT_EQ(k.eraseFromLineStart, c.eraseFromLineStart);
    EXPECT_EQ(k.eraseCharacters ? k.eraseCharacters(12) : "", c.erase12);
    EXPECT_EQ(k.clearsInBackground, c.clearsInBackground);
    EXPECT_FALSE(k.lastCellScrolls);  // each of them wraps late (xenl)
    EXPECT_EQ(k.enterPage, c.enterPage);
    EXPECT_EQ(k.bell, "\a");
    EXPECT_EQ(k.alternateOn, c.alternateOn);
    EXPECT_EQ(k.glyph[0xC4], c.singleLine);
    EXPECT_TRUE(k.alternate[0xC4]);
    EXPECT_EQ(k.glyph['A'], "A");
    EXPECT_FALSE(k.alternate['A']);
    EXPECT_EQ(k.glyph[0x00], " ");  // a control code would move the cursor

    // Where the locale shows the characters they are written as they are.
    TerminalSetting inUtf8;
    inUtf8.narrowCharacter = utf8;
    const TerminalCodes u = codesFor(*d, inUtf8);
    EXPECT_EQ(u.glyph[0xC4], "\u2500");
    EXPECT_FALSE(u.alternate[0xC4]);
    EXPECT_EQ(u.glyph[0x82], "\u00e9");
  }
}

// What the user or the description takes away falls back to what remains.
TEST(TerminalCodes, WithoutColourLineCharactersOrCursorCodesTheRestStands) {
  std::optional<TerminfoDescription> d = describe("screen");
  ASSERT_TRUE(d.has_value());
  // NO_COLOR: no colour codes, and the erase codes are usable, every
  // background being the terminal's own.
  TerminalSetting noColour;
  noColour.colourRefused = true;
  const TerminalCodes plain = codesFor(*d, noColour);
  EXPECT_FALSE(plain.colour);
  EXPECT_EQ(plain.foreground[7], "");
  EXPECT_EQ(plain.eraseToLineEnd, "\x1b[K");

  // No line characters: a plain character for a line, '?' for the rest.
  TerminfoDescription bare = *d;
  bare.strings.erase("smacs");
  const TerminalCodes lines = codesFor(bare, TerminalSetting{});
  EXPECT_EQ(lines.glyph[0xC4], "-");
  EXPECT_EQ(lines.glyph[0xB3], "|");
  EXPECT_EQ(lines.glyph[0xDA], "+");
  EXPECT_EQ(lines.glyph[0x82], "?");
  EXPECT_FALSE(lines.alternate[0xC4]);

  // No clear: the cursor home and an erase of the display.
  bare.strings.erase("clear");
  EXPECT_EQ(codesFor(bare, TerminalSetting{}).clear, "\x1b[1;1H\x1b[J");

  // A cursor code of another form is filled in by the description's rules.
  bare.strings["cup"] = "\x1b[%i%p2%d;%p1%df";
  EXPECT_EQ(codesFor(bare, TerminalSetting{}).moveTo(4, 9), "\x1b[10;5f");

  // The colours of a description with the PC's own numbering (setf, setb).
  TerminfoDescription pc;
  pc.numbers["colors"] = 8;
  pc.strings["setf"] = "<f%p1%d>";
  pc.strings["setb"] = "<b%p1%d>";
  pc.strings["cup"] = "\x1b[%i%p1%d;%p2%dH";
  const TerminalCodes old = codesFor(pc, TerminalSetting{});
  EXPECT_TRUE(old.colour);
  EXPECT_EQ(old.foreground[1], "<f1>");
  EXPECT_EQ(old.foreground[9], "<f1>");  // eight colours: bright is bold
  EXPECT_EQ(old.background[4], "<b4>");
}

}  // namespace
}  // namespace platform
