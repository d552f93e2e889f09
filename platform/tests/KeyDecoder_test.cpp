/*
 * Feeds raw terminal bytes to the key decoder and checks the keys, mouse reports and rejections
 * that come out. Each decode call answers for the front of the input and says how many bytes it
 * used; the caller drops those and calls again. An unfinished sequence answers needMore until the
 * caller sets the final flag, after which the decoder has to settle on something. One large table
 * of key sequences serves two tests, one for the result and one for answering without waiting.
 */
#include "platform/KeyDecoder.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>
#include "platform/ScanCodes.h"

namespace platform {
namespace {

using Outcome = KeyDecoder::Outcome;

// One row of the key table: the input, the expected scan code and character, and the shift flags
// in force. The flags come last with a default, so only the NumLock rows need to give them.
struct KeyCase {
  const char* name;
  // A std::string and not a char pointer, so that a row can hold a NUL byte: Ctrl+Space is built
  // as std::string(1, '\0'), where a plain literal would end before its first byte.
  std::string bytes;
  uint8_t scan, ch;
  uint8_t flags = 0;
};

// Decodes the whole input as the terminal reader does: needMore is answered
// by calling again with `final` set.
std::vector<KeyDecoder::Result> decodeAll(std::string_view bytes, uint8_t flags = 0) {
  KeyDecoder d;
  std::vector<KeyDecoder::Result> out;
  while (!bytes.empty()) {
    auto r = d.decode(bytes, false, flags);
    // The retry passes the same bytes, since needMore takes nothing off the input; only the final
    // flag differs.
    if (r.outcome == Outcome::needMore) r = d.decode(bytes, true, flags);
    EXPECT_NE(r.outcome, Outcome::needMore);
    EXPECT_GE(r.consumed, 1u);
    EXPECT_LE(r.consumed, bytes.size());
    // The checks above record a failure but do not stop the loop. Without this break a result that
    // consumed nothing would loop for ever, and one that consumed too much would make
    // remove_prefix undefined.
    if (r.consumed == 0 || r.consumed > bytes.size()) break;
    out.push_back(r);
    bytes.remove_prefix(r.consumed);
  }
  return out;
}

// Keeps the key presses alone, in input order; mouse reports and rejected sequences leave no trace
// here. Tests that care about those go through decodeAll.
std::vector<KeyPress> keysOf(std::string_view bytes, uint8_t flags = 0) {
  std::vector<KeyPress> keys;
  for (const auto& r : decodeAll(bytes, flags))
    if (r.outcome == Outcome::key) keys.push_back(r.key);
  return keys;
}

// A short name for the rows below, which pass it as the shift flags of the call.
constexpr uint8_t numLock = shiftFlag::numLock;

// The modifier number in a sequence is 1 plus a sum of bits: Shift 1, Alt 2, Ctrl 4, Meta 8. So 3
// in "[1;3P" is Alt and turns F1 from scan code 59 into 104, and 9 is Meta, which has to give the
// same 104. In the CSI u form 129 is 1 + 128, NumLock reported by the terminal itself, so that
// keypad row yields '8' with no flag passed in. Keys that type nothing have character 0, and
// characters without a US key have scan code 0.
const KeyCase keyCases[] = {
    // Function keys: xterm (SS3 P..S, CSI 15~..21~), VT220 (CSI 11~..14~), the Linux console.
    {"F1 SS3", "\x1bOP", 59, 0},        {"F2 SS3", "\x1bOQ", 60, 0},
    {"F3 SS3", "\x1bOR", 61, 0},        {"F4 SS3", "\x1bOS", 62, 0},
    {"F1 vt220", "\x1b[11~", 59, 0},    {"F2 vt220", "\x1b[12~", 60, 0},
    {"F3 vt220", "\x1b[13~", 61, 0},    {"F4 vt220", "\x1b[14~", 62, 0},
    {"F5", "\x1b[15~", 63, 0},          {"F6", "\x1b[17~", 64, 0},
    {"F7", "\x1b[18~", 65, 0},          {"F8", "\x1b[19~", 66, 0},
    {"F9", "\x1b[20~", 67, 0},          {"F10", "\x1b[21~", 68, 0},
    {"F1 linux", "\x1b[[A", 59, 0},     {"F2 linux", "\x1b[[B", 60, 0},
    {"F3 linux", "\x1b[[C", 61, 0},     {"F4 linux", "\x1b[[D", 62, 0},
    {"F5 linux", "\x1b[[E", 63, 0},     {"F1 CSI", "\x1b[P", 59, 0},
    {"F11", "\x1b[23~", 133, 0},        {"F12", "\x1b[24~", 134, 0},
    // Alt+F1..F10: xterm modifier 3, and ESC before the plain form.
    {"Alt+F1 xterm", "\x1b[1;3P", 104, 0},   {"Alt+F2 xterm", "\x1b[1;3Q", 105, 0},
    {"Alt+F3 xterm", "\x1b[1;3R", 106, 0},   {"Alt+F4 xterm", "\x1b[1;3S", 107, 0},
    {"Alt+F5 xterm", "\x1b[15;3~", 108, 0},  {"Alt+F6 xterm", "\x1b[17;3~", 109, 0},
    {"Alt+F7 xterm", "\x1b[18;3~", 110, 0},  {"Alt+F8 xterm", "\x1b[19;3~", 111, 0},
    {"Alt+F9 xterm", "\x1b[20;3~", 112, 0},  {"Alt+F10 xterm", "\x1b[21;3~", 113, 0},
    {"Alt+F1 meta", "\x1b[1;9P", 104, 0},    {"Alt+F1 esc ss3", "\x1b\x1bOP", 104, 0},
    {"Alt+F5 esc csi", "\x1b\x1b[15~", 108, 0}, {"Alt+F10 esc csi", "\x1b\x1b[21~", 113, 0},
    {"Alt+F1 esc linux", "\x1b\x1b[[A", 104, 0},
    {"Shift+F1", "\x1b[1;2P", 84, 0},        {"Ctrl+F10", "\x1b[21;5~", 103, 0},
    {"Ctrl+F1 rxvt", "\x1b[11^", 94, 0},
    // Arrows and the navigation block in CSI, SS3 and ~ forms.
    {"Up csi", "\x1b[A", 72, 0},        {"Down csi", "\x1b[B", 80, 0},
    {"Right csi", "\x1b[C", 77, 0},     {"Left csi", "\x1b[D", 75, 0},
    {"Up ss3", "\x1bOA", 72, 0},        {"Down ss3", "\x1bOB", 80, 0},
    {"Right ss3", "\x1bOC", 77, 0},     {"Left ss3", "\x1bOD", 75, 0},
    {"Home csi", "\x1b[H", 71, 0},      {"End csi", "\x1b[F", 79, 0},
    {"Home ss3", "\x1bOH", 71, 0},      {"End ss3", "\x1bOF", 79, 0},
    {"Home 1~", "\x1b[1~", 71, 0},      {"Ins 2~", "\x1b[2~", 82, 0},
    {"Del 3~", "\x1b[3~", 83, 0},       {"End 4~", "\x1b[4~", 79, 0},
    {"PgUp 5~", "\x1b[5~", 73, 0},      {"PgDn 6~", "\x1b[6~", 81, 0},
    {"Home 7~ rxvt", "\x1b[7~", 71, 0}, {"End 8~ rxvt", "\x1b[8~", 79, 0},
    {"Shift+Up", "\x1b[1;2A", 72, 0},   {"Ctrl+Left", "\x1b[1;5D", 115, 0},
    {"Ctrl+Right", "\x1b[1;5C", 116, 0}, {"Alt+Up", "\x1b[1;3A", 152, 0},
    {"Ctrl+PgDn", "\x1b[6;5~", 118, 0}, {"Shift+Tab", "\x1b[Z", 15, 0},
    {"Keypad 5 linux", "\x1b[G", 76, 0},
    // The keypad in application mode: the navigation key, with its digit under NumLock.
    {"kp8 numlock off", "\x1bOx", 72, 0},          {"kp8 numlock on", "\x1bOx", 72, '8', numLock},
    {"kp7 numlock on", "\x1bOw", 71, '7', numLock}, {"kp9 numlock on", "\x1bOy", 73, '9', numLock},
    {"kp4 numlock on", "\x1bOt", 75, '4', numLock}, {"kp6 numlock on", "\x1bOv", 77, '6', numLock},
    {"kp1 numlock on", "\x1bOq", 79, '1', numLock}, {"kp2 numlock on", "\x1bOr", 80, '2', numLock},
    {"kp3 numlock on", "\x1bOs", 81, '3', numLock}, {"kp0 numlock on", "\x1bOp", 82, '0', numLock},
    {"kp. numlock on", "\x1bOn", 83, '.', numLock}, {"kp0 numlock off", "\x1bOp", 82, 0},
    {"kp. numlock off", "\x1bOn", 83, 0},           {"kp5 numlock on", "\x1bOu", 76, '5', numLock},
    {"kp enter", "\x1bOM", 28, 13},                 {"kp plus", "\x1bOk", 78, '+'},
    {"kp plus linux", "\x1bOl", 78, '+'},           {"kp minus", "\x1bOm", 74, '-'},
    {"kp times", "\x1bOj", 55, '*'},                {"kp divide", "\x1bOo", 53, '/'},
    {"kp8 csi-u numlock", "\x1b[57407;129u", 72, '8'},
    {"kp up csi-u", "\x1b[57419u", 72, 0},
    // Ctrl+I told from Tab where the terminal reports modified keys.
    {"Tab", "\t", 15, 9},
    {"Ctrl+I csi-u", "\x1b[105;5u", 23, 9},
    {"Ctrl+I modifyOtherKeys", "\x1b[27;5;105~", 23, 9},
    {"Ctrl+Shift+I modifyOtherKeys", "\x1b[27;6;73~", 23, 9},
    {"Ctrl+Tab csi-u", "\x1b[9;5u", 148, 0},
    {"Ctrl+D csi-u", "\x1b[100;5u", 32, 4},
    {"Ctrl+C modifyOtherKeys", "\x1b[27;5;99~", 46, 3},
    {"Ctrl+M csi-u", "\x1b[109;5u", 50, 13},
    {"Esc csi-u", "\x1b[27u", 1, 27},
    {"Enter csi-u shift", "\x1b[13;2u", 28, 13},
    {"Alt+x csi-u", "\x1b[120;3u", 45, 0},
    {"Shift+a csi-u", "\x1b[97;2u", 30, 'A'},
    {"e acute csi-u", "\x1b[233u", 0, 0x82},
    // Single bytes: control keys, Ctrl letters, printable characters with US scan codes.
    {"Enter CR", "\r", 28, 13},         {"Enter LF", "\n", 28, 13},
    {"Backspace DEL", "\x7f", 14, 8},   {"Backspace BS", "\x08", 14, 8},
    {"Space", " ", 57, 32},             {"Ctrl+A", "\x01", 30, 1},
    {"Ctrl+C", "\x03", 46, 3},          {"Ctrl+D", "\x04", 32, 4},
    {"Ctrl+Z", "\x1a", 44, 26},         {"Ctrl+backslash", "\x1c", 43, 28},
    {"Ctrl+Space NUL", std::string(1, '\0'), 3, 0},
    {"a", "a", 30, 'a'},                {"A", "A", 30, 'A'},
    {"z", "z", 44, 'z'},                {"M", "M", 50, 'M'},
    {"1", "1", 2, '1'},                 {"0", "0", 11, '0'},
    {"8", "8", 9, '8'},                 {"exclam", "!", 2, '!'},
    {"slash", "/", 53, '/'},            {"tilde", "~", 41, '~'},
    {"equals", "=", 13, '='},           {"quote", "'", 40, '\''},
    // Alt with a character key: scan code, no character; the digit row at 120..
    {"Alt+a", "\x1b" "a", 30, 0},       {"Alt+1", "\x1b" "1", 120, 0},
    {"Alt+0", "\x1b" "0", 129, 0},
    // UTF-8 characters typed or pasted: their code page 437 byte, scan code 0.
    {"e acute", "\xc3\xa9", 0, 0x82},   {"u umlaut", "\xc3\xbc", 0, 0x81},
    {"pound", "\xc2\xa3", 0, 0x9c},     {"box corner", "\xe2\x94\x8c", 0, 0xda},
    {"light shade", "\xe2\x96\x91", 0, 0xb0},
};

// Has no state of its own; it only carries the table row to the test.
class KeyTable : public testing::TestWithParam<KeyCase> {};

TEST_P(KeyTable, DecodesToOneKey) {
  const KeyCase& c = GetParam();
  auto results = decodeAll(c.bytes, c.flags);
  // Has to be an ASSERT, because the lines below index the first result. One result also means
  // that no tail of the sequence came out as extra typed keys.
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].outcome, Outcome::key);
  EXPECT_EQ(results[0].consumed, c.bytes.size());
  EXPECT_EQ(results[0].key, (KeyPress{c.scan, c.ch}))
      << "got " << int(results[0].key.scan) << "/" << int(results[0].key.ch);
}

// Makes a test name out of a row name. Test names may hold only letters, digits and underscores
// and must be unique, so other characters become underscores and the row index is added: "F1 SS3"
// in row 0 becomes "F1_SS3_0".
std::string caseName(const testing::TestParamInfo<KeyCase>& info) {
  std::string n;
  for (const char* p = info.param.name; *p; ++p)
    n += (std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_');
  return n + "_" + std::to_string(info.index);
}

INSTANTIATE_TEST_SUITE_P(Keys, KeyTable, testing::ValuesIn(keyCases), caseName);

// Goes through the same rows without the final flag. A complete sequence answered with needMore
// would still pass the table test, where decodeAll asks again, but would hold the key back from
// the user.
TEST(KeyDecoder, CompleteSequencesDoNotWaitForMore) {
  // One decoder serves all rows, so a row also has to come out right after the calls made for the
  // rows before it.
  KeyDecoder d;
  for (const KeyCase& c : keyCases) {
    auto r = d.decode(c.bytes, false, c.flags);
    EXPECT_EQ(r.outcome, Outcome::key) << c.name;
  }
}

TEST(KeyDecoder, LoneEscWaitsThenIsTheEscKey) {
  KeyDecoder d;
  // A single ESC may be the Esc key or the start of a longer sequence, and only the final flag
  // tells them apart.
  auto r = d.decode("\x1b", false, 0);
  EXPECT_EQ(r.outcome, Outcome::needMore);
  r = d.decode("\x1b", true, 0);
  ASSERT_EQ(r.outcome, Outcome::key);
  EXPECT_EQ(r.key, (KeyPress{1, 27}));
  EXPECT_EQ(r.consumed, 1u);
}

// Each prefix stops one step short of an ending: inside a number, after the introducer, in the old
// mouse form with two of its three bytes after M, or inside a UTF-8 character.
TEST(KeyDecoder, PrefixesOfSequencesNeedMore) {
  KeyDecoder d;
  for (std::string_view prefix : {"\x1b[", "\x1b[1", "\x1b[1;", "\x1b[1;3", "\x1bO", "\x1b[[",
                                  "\x1b\x1b", "\x1b\x1b[", "\x1b[<0;10", "\x1b[M !", "\xe2\x94",
                                  "\xc3", "\x1b[27;5;105"}) {
    EXPECT_EQ(d.decode(prefix, false, 0).outcome, Outcome::needMore)
        << testing::PrintToString(std::string(prefix));
  }
}

TEST(KeyDecoder, TwoEscapesAreTwoEscKeys) {
  // ESC ESC could also begin an Alt sequence such as "\x1b\x1bOP". When nothing follows, the first
  // ESC is taken alone and the second goes through the same wait again.
  EXPECT_EQ(keysOf("\x1b\x1b"), (std::vector<KeyPress>{{1, 27}, {1, 27}}));
}

// Four keys in one buffer: each result must consume exactly its own bytes, or the start of the
// next key is lost or misread.
TEST(KeyDecoder, KeysFollowingEachOtherInOneReadAllArrive) {
  EXPECT_EQ(keysOf("a\x1b[A\x1bOP\r"),
            (std::vector<KeyPress>{{30, 'a'}, {72, 0}, {59, 0}, {28, 13}}));
}

// A sequence that is not understood is dropped as a whole, because its leftover bytes would
// otherwise show up as typed text. Bytes that do not belong to it still count as input.
TEST(KeyDecoder, UnknownAndMalformedSequencesProduceNoKey) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<KeyPress> keys;  // what follows the dropped sequence
  };
  // In "\x1b[1;\x01" the control byte ends the broken sequence but is not swallowed; it arrives as
  // Ctrl+A, {30, 1}. The paste markers vanish while the "hi" between them is typed. A UTF-8
  // character broken off by "a" likewise loses its two bytes and keeps the 'a'. The overlong form
  // C0 AF must not turn into the '/' it would spell if decoded loosely.
  const Case cases[] = {
      {"unknown tilde number", "\x1b[99~", {}},
      {"unknown CSI final", "\x1b[1;5y", {}},
      {"private CSI", "\x1b[?1;2c", {}},
      {"focus report", "\x1b[I", {}},
      {"unknown SS3", "\x1bOz", {}},
      {"unknown linux console", "\x1b[[Z", {}},
      {"CSI broken by a control byte", "\x1b[1;\x01", {{30, 1}}},
      {"bracketed paste markers", "\x1b[200~hi\x1b[201~", {{35, 'h'}, {23, 'i'}}},
      {"huge parameter", "\x1b[99999999999999999999~", {}},
      {"too many parameters", "\x1b[1;2;3;4;5;6;7;8;9;10~", {}},
      {"truncated at the end of input", "\x1b[15;", {}},
      {"kitty key release", "\x1b[97;1:3u", {}},
      {"invalid UTF-8 lead", "\xff", {}},
      {"stray continuation byte", "\x80" "a", {{30, 'a'}}},
      {"overlong UTF-8", "\xc0\xaf", {}},
      {"UTF-8 surrogate", "\xed\xa0\x80", {}},
      {"UTF-8 without a code page 437 glyph", "\xe2\x82\xac", {}},
      {"UTF-8 broken off", "\xe2\x94" "a", {{30, 'a'}}},
      {"Ctrl with a key that types nothing", "\x1b[27;5;49~", {}},
  };
  for (const Case& c : cases) {
    auto results = decodeAll(c.bytes);
    std::vector<KeyPress> keys;
    for (const auto& r : results) {
      // Damaged input must not be taken for a mouse report either, which a comparison of keys
      // alone would miss.
      EXPECT_NE(r.outcome, Outcome::mouse) << c.name;
      if (r.outcome == Outcome::key) keys.push_back(r.key);
    }
    EXPECT_EQ(keys, c.keys) << c.name;
  }
}

// The digits never reach a final byte, and the caller has not said that the input is complete.
// Answering needMore here would make a reader collect bytes without limit, so past some length the
// decoder has to give up.
TEST(KeyDecoder, RunawaySequenceIsDroppedNotBuffered) {
  KeyDecoder d;
  std::string s = "\x1b[" + std::string(200, '1');
  auto r = d.decode(s, false, 0);
  EXPECT_EQ(r.outcome, Outcome::rejected);
  // At least 3 means that more than the ESC [ introducer goes.
  EXPECT_GE(r.consumed, 3u);
}

// Covers the SGR form and also the older X10 and urxvt forms, which all have to end in the same
// kind of report.
TEST(KeyDecoder, SgrMouseReports) {
  using Kind = MouseReport::Kind;
  struct Case {
    const char* name;
    std::string bytes;
    MouseReport report;
  };
  // In a report the first number is the mask of buttons down afterwards and the last the mask of
  // buttons concerned: left 1, right 2, middle 4. The wire numbers differ: 0 left, 1 middle, 2
  // right, 3 none, plus 16 for Ctrl, 32 for motion and 64 for the wheel, so 35 is motion with no
  // button. The old form adds 32 to each value: char(33 + 9) is 42, column 10. Its release does
  // not say which button went up, so the mask is 7, all three.
  const Case cases[] = {
      {"left press", "\x1b[<0;10;5M", {1, 10, 5, Kind::press, 1}},
      {"left release", "\x1b[<0;10;5m", {0, 10, 5, Kind::release, 1}},
      {"middle press", "\x1b[<1;1;1M", {4, 1, 1, Kind::press, 4}},
      {"right press", "\x1b[<2;80;25M", {2, 80, 25, Kind::press, 2}},
      {"right release", "\x1b[<2;80;25m", {0, 80, 25, Kind::release, 2}},
      {"motion no button", "\x1b[<35;40;12M", {0, 40, 12, Kind::motion, 0}},
      {"drag with left", "\x1b[<32;41;12M", {1, 41, 12, Kind::motion, 1}},
      {"ctrl left press", "\x1b[<16;3;4M", {1, 3, 4, Kind::press, 1}},
      {"wheel is a position only", "\x1b[<64;7;8M", {0, 7, 8, Kind::motion, 0}},
      {"beyond 223 columns", "\x1b[<0;300;100M", {1, 300, 100, Kind::press, 1}},
      {"old form press", std::string("\x1b[M") + char(32) + char(33 + 9) + char(33 + 4),
       {1, 10, 5, Kind::press, 1}},
      {"old form release", std::string("\x1b[M") + char(35) + char(33 + 9) + char(33 + 4),
       {0, 10, 5, Kind::release, 7}},
      {"urxvt form", "\x1b[32;10;5M", {1, 10, 5, Kind::press, 1}},
      {"alt prefixed", "\x1b\x1b[<0;2;3M", {1, 2, 3, Kind::press, 1}},
  };
  for (const Case& c : cases) {
    auto results = decodeAll(c.bytes);
    // A report split into several results would leak its digits as keys, so the count is checked
    // before the first result is read.
    ASSERT_EQ(results.size(), 1u) << c.name;
    EXPECT_EQ(results[0].outcome, Outcome::mouse) << c.name;
    EXPECT_EQ(results[0].consumed, c.bytes.size()) << c.name;
    EXPECT_EQ(results[0].mouse, c.report) << c.name;
  }
}

// Too few fields, too many fields, and a wrong final byte. Each is rejected as one piece, so
// nothing of the coordinates is typed.
TEST(KeyDecoder, MalformedMouseReportsAreDropped) {
  for (std::string s : {"\x1b[<0;10M", "\x1b[<0;10;5;7M", "\x1b[<0;10;5x"}) {
    auto results = decodeAll(s);
    ASSERT_EQ(results.size(), 1u) << s;
    EXPECT_EQ(results[0].outcome, Outcome::rejected) << s;
  }
}

TEST(KeyDecoder, EveryByteResolvesWhenFinal) {
  // Each single byte and each ESC + byte pair decodes to something, consuming
  // at least one byte and never more than given.
  KeyDecoder d;
  // An int counter, since an unsigned 8-bit one would wrap from 255 to 0 and never end the loop.
  for (int a = 0; a < 256; ++a) {
    std::string one(1, char(a));
    auto r = d.decode(one, true, 0);
    EXPECT_NE(r.outcome, Outcome::needMore) << a;
    EXPECT_EQ(r.consumed, 1u) << a;
    std::string two = "\x1b" + one;
    r = d.decode(two, true, 0);
    EXPECT_NE(r.outcome, Outcome::needMore) << a;
    EXPECT_GE(r.consumed, 1u) << a;
    // Both counts are right for a pair: Alt with a character takes two bytes, while ESC ESC takes
    // one and leaves the second for the next call.
    EXPECT_LE(r.consumed, 2u) << a;
  }
}

// Calls the two lookups directly, without a decoder. A character missing from code page 437 gives
// no value rather than a substitute; the euro sign is the one whose UTF-8 bytes are rejected
// above.
TEST(KeyDecoder, CharacterKeysOfTheUsLayout) {
  EXPECT_EQ(KeyDecoder::keyOfCharacter('a'), (KeyPress{30, 'a'}));
  EXPECT_EQ(KeyDecoder::keyOfCharacter(0x7F), (KeyPress{14, 8}));
  EXPECT_EQ(KeyDecoder::keyOfCharacter('\n'), (KeyPress{28, 13}));
  EXPECT_EQ(KeyDecoder::cp437OfUnicode(U'\u2591'), std::optional<uint8_t>(0xB0));
  EXPECT_EQ(KeyDecoder::cp437OfUnicode(U'\u20AC'), std::nullopt);
}

}  // namespace
}  // namespace platform

// Foreign
// parameter values in mouse reports and modifier fields.

namespace {

using platform::KeyDecoder;
using platform::MouseReport;

// Column or row 0 (sent by some terminals for the first cell, or damaged)
// is never a cell outside the screen.
TEST(KeyDecoderFields, MouseCellsAreNeverBelowOne) {
  // Only the coordinate that is 0 is raised to 1: "0;7;0" gives column 7, row 1. Presses, a
  // release and a motion are all covered.
  struct {
    const char* bytes;
    int column, row;
  } cases[] = {
      {"\x1b[<0;0;5M", 1, 5}, {"\x1b[<0;7;0M", 7, 1}, {"\x1b[<0;0;0m", 1, 1}, {"\x1b[<35;0;9M", 1, 9},
  };
  KeyDecoder d;
  for (const auto& c : cases) {
    KeyDecoder::Result r = d.decode(c.bytes, true, 0);
    // The message starts after the ESC byte, so that a failure does not send a live escape
    // sequence to the terminal showing it.
    ASSERT_EQ(r.outcome, KeyDecoder::Outcome::mouse) << c.bytes + 1;
    EXPECT_EQ(r.mouse.column, c.column) << c.bytes + 1;
    EXPECT_EQ(r.mouse.row, c.row) << c.bytes + 1;
  }
}

// A modifier field out of range (over 256) is no modifier at all: the key
// is the plain one, not some combination read from stray high bits.
TEST(KeyDecoderFields, AnOutOfRangeModifierFieldMeansNoModifier) {
  // Less 1, the field holds 8 bits, so 256 is the largest valid value and 257 the first beyond it.
  // Cut to 8 bits, 261 would leave 260 - 256 = 4, which is Ctrl, and the key would be Ctrl+Up
  // (scan code 141 on a PC) instead of plain Up.
  struct {
    std::string bytes;
    uint8_t scan, ch;
  } cases[] = {
      {"\x1b[1;999P", platform::scan::f1, 0},
      {"\x1b[1;261A", platform::scan::up, 0},
      {"\x1b[1;257P", platform::scan::f1, 0},
  };
  KeyDecoder d;
  for (const auto& c : cases) {
    KeyDecoder::Result r = d.decode(c.bytes, true, 0);
    ASSERT_EQ(r.outcome, KeyDecoder::Outcome::key) << c.bytes.substr(1);
    EXPECT_EQ(r.key.scan, c.scan) << c.bytes.substr(1);
    EXPECT_EQ(r.key.ch, c.ch) << c.bytes.substr(1);
  }
}

}  // namespace
