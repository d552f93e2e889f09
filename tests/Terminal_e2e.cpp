// The real terminal machine in tmux: the toolkit demo drawn on a real
// terminal, its keys, signals, resizes and every way out.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/Cp437.h"
#include "tests/support/TmuxTest.h"

namespace {

using harness::lines;
using harness::shellWord;

const std::string demo = std::string(ZARVEK_BINARY_DIR) + "/programs/toolkit_demo";

// One cell of a captured pane: its character (UTF-8) and SGR state.
struct Cell {
  std::string ch = " ";
  int fg = -1, bg = -1;  // 0..15, -1 the terminal's default
  bool bold = false, blink = false, reverse = false;
};

// The screen of a pane from `capture-pane -e -p`.
std::vector<std::vector<Cell>> parseCapture(const std::string& text) {
  std::vector<std::vector<Cell>> rows;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    std::vector<Cell> row;
    Cell pen;
    for (size_t i = 0; i < line.size();) {
      const unsigned char b = static_cast<unsigned char>(line[i]);
      if (b == 0x1b && i + 1 < line.size() && line[i + 1] == '[') {
        size_t j = i + 2;
        while (j < line.size() && line[j] != 'm') ++j;
        std::vector<int> params;
        std::stringstream ps(line.substr(i + 2, j - i - 2));
        std::string p;
        while (std::getline(ps, p, ';')) params.push_back(p.empty() ? 0 : std::atoi(p.c_str()));
        if (params.empty()) params.push_back(0);
        for (size_t k = 0; k < params.size(); ++k) {
          const int v = params[k];
          if (v == 0) pen = Cell{};
          else if (v == 1) pen.bold = true;
          else if (v == 5) pen.blink = true;
          else if (v == 7) pen.reverse = true;
          else if (v == 22) pen.bold = false;
          else if (v == 25) pen.blink = false;
          else if (v == 27) pen.reverse = false;
          else if (v >= 30 && v <= 37) pen.fg = v - 30;
          else if (v == 39) pen.fg = -1;
          else if (v >= 40 && v <= 47) pen.bg = v - 40;
          else if (v == 49) pen.bg = -1;
          else if (v >= 90 && v <= 97) pen.fg = v - 90 + 8;
          else if (v >= 100 && v <= 107) pen.bg = v - 100 + 8;
          else if ((v == 38 || v == 48) && k + 2 < params.size() && params[k + 1] == 5) {
            (v == 38 ? pen.fg : pen.bg) = params[k + 2];
            k += 2;
          }
        }
        i = j + 1;
        continue;
      }
      if (b == 0x0e || b == 0x0f) {  // charset shifts
        ++i;
        continue;
      }
      size_t length = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
      Cell c = pen;
      c.ch = line.substr(i, length);
      row.push_back(c);
      i += length;
    }
    rows.push_back(row);
  }
  return rows;
}

// PC colours as the terminal shows them (ANSI order) and back.
constexpr int ansiOfPc[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};

// The exit status a shell wrote to `file`, once it is there; -1 after `waitMs`.
int statusIn(const std::string& file, int waitMs) {
  int status = -1;
  harness::waitUntil(
      [&] {
        std::ifstream in(file);
        int written = -1;
        if (!(in >> written)) return false;
        status = written;
        return true;
      },
      std::chrono::milliseconds(waitMs));
  return status;
}

// A tmux server of its own whose pane runs the demo, or any command.
class DemoPane : public harness::Tmux {
 public:
  explicit DemoPane(const std::string& name)
      : Tmux("e2e-" + name),
        files_(testing::TempDir() + "/zarvek-e2e-" + name + "-" + std::to_string(getpid())) {}
  ~DemoPane() {
    stop();
    if (!statusFile_.empty()) {
      demoStatus(1000);  // the shell writes it when the hang-up has ended the demo
      unlink(statusFile_.c_str());
    }
    if (!root_.empty()) rmdir(root_.c_str());
  }

  // Starts `command` (run by sh) in a detached session of the given size; the
  // pane stays when it ends.
  void start(const std::string& command, int width = 80, int height = 25) {
    setenv("LANG", "C.UTF-8", 1);
    Tmux::start(command, width, height);
    tmux({"set-option", "-t", session(), "remain-on-exit", "on"});
  }

  // The demo with its environment; its status is written to `statusFile` when it ends.
  void startDemo(const std::string& env = "", int width = 80, int height = 25,
                 const std::string& args = "") {
    statusFile_ = files_ + ".status";
    unlink(statusFile_.c_str());
    root_ = files_ + ".root";
    mkdir(root_.c_str(), 0700);
    const std::string command = "ulimit -c 0; trap '' HUP; env TERM=xterm-256color LANG=C.UTF-8 "
                                "ZARVEK_ROOT=" + shellWord(root_) + " " + env + " " +
                                shellWord(demo) + " " + args + "; echo $? > " +
                                shellWord(statusFile_) + "; trap - HUP; read x";
    start(command, width, height);
  }

  std::vector<std::vector<Cell>> cells() { return parseCapture(screenWithAttributes()); }

  // The demo's process (the shell's child).
  pid_t demoPid() {
    const std::string shellPid = std::to_string(panePid());
    std::ifstream children("/proc/" + shellPid + "/task/" + shellPid + "/children");
    pid_t pid = 0;
    children >> pid;
    return pid;
  }

  // The demo's exit status as the shell saw it, once it has ended (-1 while running).
  int demoStatus(int waitMs = 5000) { return statusIn(statusFile_, waitMs); }

 private:
  std::string files_;  // the start of the names of its files
  std::string statusFile_;
  std::string root_;
};

// The characters of a captured row from a 1-based column, as UTF-8.
std::string textAt(const std::vector<std::vector<Cell>>& cells, int row1, int column1, int count) {
  std::string s;
  if (row1 < 1 || row1 > static_cast<int>(cells.size())) return s;
  const auto& row = cells[row1 - 1];
  for (int c = column1; c < column1 + count && c <= static_cast<int>(row.size()); ++c)
    s += row[c - 1].ch;
  return s;
}

std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

char processState(pid_t pid) {
  const auto stat = harness::processStat(pid);
  return stat ? stat->state : '?';
}

TEST(TerminalE2e, DrawsFrameShadowedPanelShadesAndColours) {
  REQUIRE_TMUX();
  DemoPane t("draw");
  t.startDemo();
  ASSERT_TRUE(t.waitForText("TOOLKIT DEMO")) << t.screen();
  const auto c = t.cells();
  ASSERT_GE(c.size(), 25u);
  // The frame round the page and the title on it.
  EXPECT_EQ(textAt(c, 1, 1, 1), "┌");
  EXPECT_EQ(textAt(c, 1, 80, 1), "┐");
  EXPECT_EQ(textAt(c, 25, 1, 1), "└");
  EXPECT_EQ(textAt(c, 25, 80, 1), "┘");
  EXPECT_EQ(textAt(c, 13, 1, 1), "│");
  EXPECT_EQ(textAt(c, 1, 33, 14), " TOOLKIT DEMO ");
  // The panel, columns 20..60 and rows 4..9, with its shadow.
  EXPECT_EQ(textAt(c, 4, 20, 41), "┌" + repeat("─", 39) + "┐");
  EXPECT_EQ(textAt(c, 5, 20, 43), "│" + std::string(39, ' ') + "│░░");
  EXPECT_EQ(textAt(c, 9, 20, 43), "└" + repeat("─", 39) + "┘░░");
  EXPECT_EQ(textAt(c, 10, 22, 41), repeat("░", 41));
  EXPECT_EQ(textAt(c, 4, 61, 2), "  ");  // no shadow beside the top row
  EXPECT_EQ(textAt(c, 10, 20, 2), "  ");
  EXPECT_EQ(textAt(c, 12, 14, 24), repeat("░", 6) + repeat("▒", 6) + repeat("▓", 6) + repeat("█", 6));

  // Colours: the frame 9 on 3, the panel 15 on 5, the shadow black on black.
  EXPECT_EQ(c[0][0].fg, ansiOfPc[9]);
  EXPECT_EQ(c[0][0].bg, ansiOfPc[3]);
  EXPECT_EQ(c[3][19].fg, ansiOfPc[15]);
  EXPECT_EQ(c[3][19].bg, ansiOfPc[5]);
  EXPECT_EQ(c[4][60].fg, 0);
  EXPECT_EQ(c[4][60].bg, 0);
  EXPECT_EQ(c[1][1].bg, ansiOfPc[1]);  // the blue background of the page
  for (int fg = 0; fg < 16; ++fg) {
    const Cell& swatch = c[13][13 + fg * 3];
    EXPECT_EQ(swatch.ch, "█") << fg;
    EXPECT_EQ(swatch.fg, ansiOfPc[fg]) << fg;
  }
  for (int bg = 0; bg < 8; ++bg) EXPECT_EQ(c[14][14 + bg * 5].bg, ansiOfPc[bg]) << bg;
  // The alert: background 12 is red with the blink bit.
  const Cell& alert = c[16][14];
  EXPECT_EQ(alert.ch, "P");
  EXPECT_TRUE(alert.blink);
  EXPECT_EQ(alert.bg, ansiOfPc[4]);
  EXPECT_EQ(alert.fg, ansiOfPc[15]);
  EXPECT_FALSE(c[16][30].blink);  // the highlight bar, 4 on 7
  EXPECT_EQ(c[16][30].fg, ansiOfPc[4]);
  EXPECT_EQ(c[16][30].bg, ansiOfPc[7]);
  // The cursor is hidden, as the demo asked.
  EXPECT_EQ(t.format("#{cursor_flag}"), "0");
  EXPECT_EQ(t.format("#{alternate_on}"), "1");
}

TEST(TerminalE2e, EveryCodePage437CharacterShowsAsItsGlyph) {
  REQUIRE_TMUX();
  DemoPane t("glyphs");
  t.startDemo("", 80, 25, "--glyphs");
  ASSERT_TRUE(t.waitForText("All 256 characters")) << t.screen();
  const auto c = t.cells();
  ASSERT_GE(c.size(), 10u);
  for (int ch = 0; ch < 256; ++ch) {
    const std::string expected = platform::cp437ToUtf8(std::string(1, static_cast<char>(ch)));
    // Row 3 on, 32 a row from column 5; every glyph takes one column.
    std::string shown = textAt(c, 3 + ch / 32, 5 + ch % 32, 1);
    if (shown.empty()) shown = " ";  // a blank at a row's end is not captured
    EXPECT_EQ(shown, expected) << "byte " << ch;
  }
}

TEST(TerminalE2e, EightColourTerminalShowsBrightColoursAsBold) {
  REQUIRE_TMUX();
  DemoPane t("eight");
  t.startDemo("TERM=screen");
  ASSERT_TRUE(t.waitForText("TOOLKIT DEMO")) << t.screen();
  const auto c = t.cells();
  EXPECT_EQ(c[0][0].fg, ansiOfPc[1]);  // 9 is bright blue: blue in bold
  EXPECT_TRUE(c[0][0].bold);
  EXPECT_EQ(c[13][13 + 2 * 3].fg, ansiOfPc[2]);
  EXPECT_FALSE(c[13][13 + 2 * 3].bold);
  EXPECT_TRUE(c[16][14].blink);
}

TEST(TerminalE2e, NoColorGivesMonochromeMode) {
  REQUIRE_TMUX();
  DemoPane t("mono");
  t.startDemo("NO_COLOR=1");
  ASSERT_TRUE(t.waitForText("TOOLKIT DEMO")) << t.screen();
  const auto c = t.cells();
  for (const auto& row : c)
    for (const Cell& cell : row) {
      EXPECT_EQ(cell.fg, -1);
      EXPECT_EQ(cell.bg, -1);
    }
  // The monochrome scheme's bar is 0 on 7: reverse video; its alert blinks.
  EXPECT_TRUE(c[16][30].reverse);
  EXPECT_TRUE(c[16][14].blink);
  EXPECT_TRUE(c[16][14].reverse);
}

TEST(TerminalE2e, LocaleWithoutUtf8UsesTheTerminalsLineCharacters) {
  REQUIRE_TMUX();
  DemoPane t("ascii");
  t.startDemo("LANG=C LC_ALL=C");
  ASSERT_TRUE(t.waitForText("TOOLKIT DEMO")) << t.screen();
  // tmux keeps the terminal's alternate characters by their letters:
  // l q k for the corners and lines, x for the sides, a for the shades.
  const auto rows = lines(t.screen());
  ASSERT_GE(rows.size(), 25u);
  EXPECT_EQ(rows[0].substr(0, 4), "lqqq");
  EXPECT_EQ(rows[0].substr(79, 1), "k");
  EXPECT_EQ(rows[4].substr(59, 3), "xaa");
  EXPECT_EQ(rows[11].substr(13, 6), "aaaaaa");
}

TEST(TerminalE2e, LargerTerminalShowsThePageAtTheTopLeft) {
  REQUIRE_TMUX();
  DemoPane t("large");
  t.startDemo("", 120, 40);
  ASSERT_TRUE(t.waitForText("TOOLKIT DEMO")) << t.screen();
  const auto rows = lines(t.screen());
  ASSERT_GE(rows.size(), 25u);
  const auto c = t.cells();
  EXPECT_EQ(textAt(c, 1, 1, 1), "┌");
  EXPECT_EQ(textAt(c, 1, 80, 1), "┐");
  EXPECT_EQ(textAt(c, 25, 80, 1), "┘");
  for (size_t r = 25; r < rows.size(); ++r)
    EXPECT_EQ(rows[r].find_first_not_of(' '), std::string::npos) << r;
  for (int r = 1; r <= 25; ++r)
    EXPECT_EQ(textAt(c, r, 81, 40).find_first_not_of(' '), std::string::npos) << r;
}

TEST(TerminalE2e, KeysArriveDecoded) {
  REQUIRE_TMUX();
  DemoPane t("keys");
  t.startDemo();
  ASSERT_TRUE(t.waitForText("TOOLKIT DEMO"));
  struct Case {
    std::vector<std::string> keys;
    std::string shown;
  };
  const Case cases[] = {
      {{"F1"}, "scan  59 char   0"},   {{"F10"}, "scan  68 char   0"},
      {{"M-F1"}, "scan 104 char   0"}, {{"Up"}, "scan  72 char   0"},
      {{"Home"}, "scan  71 char   0"}, {{"NPage"}, "scan  81 char   0"},
      {{"DC"}, "scan  83 char   0"},   {{"a"}, "scan  30 char  97"},
      {{"C-d"}, "scan  32 char   4"},  {{"Tab"}, "scan  15 char   9"},
      {{"Enter"}, "scan  28 char  13"}, {{"BSpace"}, "scan  14 char   8"},
  };
  int count = 0;
  for (const Case& c : cases) {
    t.keys(c.keys);
    ++count;
    const std::string expected = c.shown + "  keys " + std::to_string(count);
    EXPECT_TRUE(t.waitForText(expected)) << c.keys[0] << "\n" << t.screen();
  }
}

TEST(TerminalE2e, InterruptQuitAndSuspendKeysDoNotStopTheProgram) {
  REQUIRE_TMUX();
  DemoPane t("signals");
  t.startDemo();
  ASSERT_TRUE(t.waitForText("TOOLKIT DEMO"));
  const pid_t pid = t.demoPid();
  ASSERT_GT(pid, 0);
  t.keys("C-c");
  EXPECT_TRUE(t.waitForText("scan  46 char   3  keys 1")) << t.screen();
  t.keys("C-\\");
  EXPECT_TRUE(t.waitForText("scan  43 char  28  keys 2")) << t.screen();
  t.keys("C-z");
  EXPECT_TRUE(t.waitForText("scan  44 char  26  keys 3")) << t.screen();
  // The signals themselves, sent from outside, are ignored too.
  kill(pid, SIGINT);
  kill(pid, SIGQUIT);
  kill(pid, SIGTSTP);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_NE(processState(pid), 'T');
  t.keys("x");
  EXPECT_TRUE(t.waitForText("scan  45 char 120  keys 4")) << t.screen();
  // Stopped from outside and continued, it takes the terminal back and goes on.
  kill(pid, SIGSTOP);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  kill(pid, SIGCONT);
  t.keys("C-c");
  EXPECT_TRUE(t.waitForText("scan  46 char   3  keys 5")) << t.screen();
  EXPECT_EQ(t.demoStatus(100), -1);  // still running
}

TEST(TerminalE2e, SmallTerminalAsksToBeEnlargedThenDrawsAfterResize) {
  REQUIRE_TMUX();
  DemoPane t("small");
  t.startDemo("", 60, 20);
  ASSERT_TRUE(t.waitForText("enlarge")) << t.screen();
  const std::string shown = t.screen();
  EXPECT_NE(shown.find("at least 80 columns by 24 rows"), std::string::npos);
  EXPECT_NE(shown.find("60 columns by 20 rows"), std::string::npos);
  EXPECT_EQ(shown.find("TOOLKIT"), std::string::npos);
  EXPECT_EQ(shown.find("┌"), std::string::npos);  // nothing of the page is drawn
  t.tmux({"resize-window", "-t", t.session(), "-x", "80", "-y", "25"});
  ASSERT_TRUE(t.waitForText("TOOLKIT DEMO")) << t.screen();
  EXPECT_EQ(t.screen().find("enlarge"), std::string::npos);
  t.tmux({"resize-window", "-t", t.session(), "-x", "70", "-y", "25"});
  EXPECT_TRUE(t.waitForText("70 columns by 25 rows")) << t.screen();
}

TEST(TerminalE2e, EscEndsAndHandsTheTerminalBack) {
  REQUIRE_TMUX();
  DemoPane t("esc");
  const std::string before = testing::TempDir() + "/zarvek-e2e-stty-before";
  const std::string after = testing::TempDir() + "/zarvek-e2e-stty-after";
  t.start("stty -g > " + shellWord(before) + "; env TERM=xterm-256color " + shellWord(demo) +
          " --mouse; stty -g > " + shellWord(after) + "; echo ENDED $?; read x");
  ASSERT_TRUE(t.waitForText("TOOLKIT DEMO"));
  EXPECT_EQ(t.format("#{mouse_any_flag}"), "1");
  t.keys("Escape");
  ASSERT_TRUE(t.waitForText("ENDED 0")) << t.screen();
  EXPECT_EQ(t.format("#{alternate_on}"), "0");
  EXPECT_EQ(t.format("#{cursor_flag}"), "1");
  EXPECT_EQ(t.format("#{mouse_any_flag}"), "0");
  EXPECT_EQ(t.format("#{keypad_cursor_flag}"), "0");
  std::ifstream b(before), a(after);
  std::string sb, sa;
  std::getline(b, sb);
  std::getline(a, sa);
  EXPECT_FALSE(sb.empty());
  EXPECT_EQ(sb, sa);
  unlink(before.c_str());
  unlink(after.c_str());
}

TEST(TerminalE2e, ExitThroughTheProcessServiceHandsTheTerminalBack) {
  REQUIRE_TMUX();
  DemoPane t("exit");
  t.startDemo();
  ASSERT_TRUE(t.waitForText("TOOLKIT DEMO"));
  t.keys("q");
  EXPECT_EQ(t.demoStatus(), 0);
  EXPECT_EQ(t.format("#{alternate_on}"), "0");
  EXPECT_EQ(t.format("#{cursor_flag}"), "1");
}

TEST(TerminalE2e, FatalSignalHandsTheTerminalBack) {
  REQUIRE_TMUX();
  for (int sig : {SIGSEGV, SIGUSR1}) {
    DemoPane t("fatal" + std::to_string(sig));
    t.startDemo("", 80, 25, "--mouse");
    ASSERT_TRUE(t.waitForText("TOOLKIT DEMO"));
    const pid_t pid = t.demoPid();
    ASSERT_GT(pid, 0);
    kill(pid, sig);
    EXPECT_EQ(t.demoStatus(), 128 + sig);  // ended by the signal itself
    EXPECT_EQ(t.format("#{alternate_on}"), "0") << sig;
    EXPECT_EQ(t.format("#{cursor_flag}"), "1") << sig;
    EXPECT_EQ(t.format("#{mouse_any_flag}"), "0") << sig;
  }
}

TEST(TerminalE2e, HangUpEndsTheProgramCleanly) {
  REQUIRE_TMUX();
  // SIGTERM, as systemd, sshd and an administrator end a session, is a hang-up.
  for (int sig : {SIGHUP, SIGTERM}) {
    DemoPane t("hangup" + std::to_string(sig));
    t.startDemo("", 80, 25, "--mouse");
    ASSERT_TRUE(t.waitForText("TOOLKIT DEMO"));
    const pid_t pid = t.demoPid();
    ASSERT_GT(pid, 0);
    kill(pid, sig);
    EXPECT_EQ(t.demoStatus(), 129) << sig;  // a normal exit, no crash
    EXPECT_EQ(t.format("#{alternate_on}"), "0") << sig;
    EXPECT_EQ(t.format("#{cursor_flag}"), "1") << sig;
    EXPECT_EQ(t.format("#{mouse_any_flag}"), "0") << sig;
  }
}

TEST(TerminalE2e, KillingThePaneEndsTheProgram) {
  REQUIRE_TMUX();
  DemoPane t("killpane");
  t.start("sleep 30");
  const std::string statusFile =
      testing::TempDir() + "/zarvek-e2e-killpane-" + std::to_string(getpid());
  unlink(statusFile.c_str());
  // The demo in a second window, under a shell that outlives the hang-up to tell its status.
  t.tmux({"new-window", "-d", "-t", t.session(), "-n", "demo",
          "ulimit -c 0; trap '' HUP; env TERM=xterm-256color " + shellWord(demo) +
              "; echo $? > " + shellWord(statusFile)});
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  t.tmux({"kill-pane", "-t", t.session() + ":demo"});
  const int status = statusIn(statusFile, 5000);
  EXPECT_EQ(status, 129);  // ended by its own exit, not by a crash
  unlink(statusFile.c_str());
}

TEST(TerminalE2e, ChildProgramGetsTheTerminalAndThePageComesBack) {
  REQUIRE_TMUX();
  DemoPane t("child");
  t.startDemo();
  ASSERT_TRUE(t.waitForText("TOOLKIT DEMO"));
  t.keys("r");
  ASSERT_TRUE(t.waitForText("CHILD RUNNING")) << t.screen();
  EXPECT_EQ(t.format("#{alternate_on}"), "0");
  EXPECT_EQ(t.format("#{cursor_flag}"), "1");
  t.literal("typed line");
  t.keys("Enter");
  ASSERT_TRUE(t.waitForText("child ended")) << t.screen();
  EXPECT_TRUE(t.waitForText("TOOLKIT DEMO"));
  EXPECT_EQ(t.format("#{alternate_on}"), "1");
  // Ctrl-C in a child ends the child, not the program.
  t.keys("r");
  ASSERT_TRUE(t.waitForText("CHILD RUNNING")) << t.screen();
  t.keys("C-c");
  ASSERT_TRUE(t.waitForText("TOOLKIT DEMO")) << t.screen();
  t.keys("F2");
  EXPECT_TRUE(t.waitForText("scan  60 char   0")) << t.screen();
}

TEST(TerminalE2e, MouseReportsMoveAndPressButtons) {
  REQUIRE_TMUX();
  DemoPane t("mouse");
  t.startDemo("", 80, 25, "--mouse");
  ASSERT_TRUE(t.waitForText("mouse driver: 3 buttons")) << t.screen();
  t.literal("\x1b[<35;10;5M");
  t.literal("\x1b[<35;13;7M");
  EXPECT_TRUE(t.waitForText("mouse buttons 0 motion 24,32")) << t.screen();
  t.literal("\x1b[<2;13;7M");
  EXPECT_TRUE(t.waitForText("mouse buttons 2 motion 24,32")) << t.screen();
  t.literal("\x1b[<2;13;7m");
  EXPECT_TRUE(t.waitForText("mouse buttons 0 motion 24,32")) << t.screen();
}

}  // namespace
