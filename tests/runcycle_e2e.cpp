// The run cycle in a real terminal (tmux): the machine that scripts/run boots,
// an item whose host program runs through MENU.BAT and MTMP.BAT, the menu
// coming back without a password, and F8 to the DOS prompt.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "installer/MenuBat.h"
#include "platform/Clock.h"
#include "shell/MenuFile.h"
#include "shell/OperatorFile.h"

namespace {

namespace fs = std::filesystem;

// The status stays -1 when no pipe could be made or when the program did not exit normally, for
// instance when a signal ended it. 127 means that it could not be started.
struct Result {
  int status = -1;
  std::string text;
};

// Runs a program without a shell, with extra environment, and gives its output.
Result runProgram(const std::vector<std::string>& argv, const std::vector<std::string>& env = {}) {
  Result out;
  int fds[2];
  if (pipe(fds) != 0) return out;
  pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], 1);
    // Errors go into the same pipe as the output, so text also holds the messages a failed
    // assertion prints.
    dup2(fds[1], 2);
    close(fds[0]);
    close(fds[1]);
    // putenv keeps the pointer instead of copying. That holds here because the caller's strings
    // live until execvp replaces the child.
    for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  // The parent has to give up its own write end, or read would never see the end of the output and
  // the loop below would hang.
  close(fds[1]);
  char buffer[4096];
  ssize_t n;
  while ((n = read(fds[0], buffer, sizeof buffer)) > 0) out.text.append(buffer, static_cast<size_t>(n));
  close(fds[0]);
  int status = 0;
  // Waiting comes only after the pipe is drained. A program that writes more than the pipe holds
  // would otherwise block while we wait for it.
  waitpid(pid, &status, 0);
  out.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return out;
}

// Makes one word for sh. A single quote inside closes the word, adds an escaped quote and opens
// the word again, so it's becomes 'it'\''s'. An empty string gives ''.
std::string quoted(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// An unreadable file gives nullopt and an empty one gives "". Comparing the result with an
// expected string therefore fails when the file is missing.
std::optional<std::string> fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

const std::string dist = ZARVEK_DIST_DIR;
const std::string makeMachine = std::string(ZARVEK_SOURCE_DIR) + "/scripts/make-machine";

// Stops at the first program that is absent or not executable and leaves its name in missing for
// the skip message. When all are there, missing is untouched.
bool distributionReady(std::string& missing) {
  for (const char* p : {"COMMAND.COM", "ZARVEK.EXE", "INSTALL.EXE"}) {
    if (access((dist + "/" + p).c_str(), X_OK) != 0) {
      missing = p;
      return false;
    }
  }
  return true;
}

// Each test gets a temporary root of its own. The order is make(), then any files the test puts on
// drive C, then boot(), so that the menu finds those files when it starts.
class RunCycleMachine : public ::testing::Test {
 protected:
  std::string root, socket;

  void SetUp() override {
    std::string missing;
    // Skipping here keeps the test body from running and leaves root empty, so TearDown has
    // nothing to remove.
    if (!distributionReady(missing)) GTEST_SKIP() << missing << " is not in " << dist << " yet";
    char pattern[] = "/tmp/zarvek-cycle-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root = pattern;
  }
  void TearDown() override {
    // The server goes before the folder, because programs in the pane work on files below root.
    // The socket name is set only by boot(), so a test that never booted kills nothing.
    if (!socket.empty()) runProgram({"tmux", "-L", socket, "kill-server"});
    if (!root.empty()) fs::remove_all(root);
  }

  std::vector<std::string> machineEnvironment() const {
    return {"ZARVEK_ROOT=" + root + "/machine", "ZARVEK_DIST_DIR=" + dist};
  }
  std::string drive(char d) const { return root + "/machine/" + d; }

  Result make() { return runProgram({makeMachine}, machineEnvironment()); }

  void boot() {
    socket = "zarvek-cycle-" + std::to_string(getpid());
    // tmux hands this string to a shell, hence the quoting of the paths. The root and distribution
    // match machineEnvironment(), so this boots the machine that make() made. The echo and sleep
    // keep the pane open after an early end, so that dump() can still show the exit status.
    std::string command = "env ZARVEK_ROOT=" + quoted(root + "/machine") + " ZARVEK_DIST_DIR=" + quoted(dist) +
                          " ZARVEK_SESSION=cycle " + quoted(makeMachine) + " --boot; echo \"BOOT ENDED $?\"; sleep 60";
    ASSERT_EQ(runProgram({"tmux", "-L", socket, "-f", "/dev/null", "new-session", "-d", "-x", "80", "-y", "25",
                          command})
                  .status,
              0);
  }

  std::vector<std::string> screen() {
    std::vector<std::string> rows;
    std::istringstream in(runProgram({"tmux", "-L", socket, "capture-pane", "-p"}).text);
    for (std::string line; std::getline(in, line);) rows.push_back(line);
    // Always 25 rows, the height given in boot(): missing rows become empty strings.
    rows.resize(25);
    return rows;
  }
  std::string dump() {
    std::string out;
    for (const auto& r : screen()) out += r + "\n";
    return out;
  }
  bool waitFor(const std::function<bool(const std::string&)>& shown, int ms = 10000) {
    // Looks every 50 ms, plus the time one capture takes, until ms have passed. A condition may
    // ignore the screen text and watch a file instead, as some tests do.
    for (auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
         std::chrono::steady_clock::now() < until; std::this_thread::sleep_for(std::chrono::milliseconds(50)))
      if (shown(dump())) return true;
    return false;
  }
  bool waitForText(const std::string& text, int ms = 10000) {
    // The rows are searched joined by newlines, so a text that wraps onto the next row is not
    // found.
    return waitFor([&](const std::string& s) { return s.find(text) != std::string::npos; }, ms);
  }
  // A key password, so that a password is asked once at the start.
  void keyPassword() {
    // A file of zero bytes in which only the first record, the key operator's, is filled in. It
    // needs the MENUDIR folder, so make() must have run.
    std::string bytes(shell::operatorFileSize, '\0');
    shell::OperatorRecord key;
    key.password = "KEY";
    key.name = "Boss";
    bytes.replace(0, shell::operatorRecordSize, shell::encodeOperatorRecord(key, platform::DateTime{1993, 1, 2}));
    std::ofstream(drive('C') + "/MENUDIR/MENU.DAT", std::ios::binary) << bytes;
  }
  void keys(const std::string& key) { runProgram({"tmux", "-L", socket, "send-keys", key}); }
  // With -l tmux types the characters as they stand, while keys() lets it read names such as Enter
  // or F8.
  void literal(const std::string& text) { runProgram({"tmux", "-L", socket, "send-keys", "-l", text}); }
};

TEST_F(RunCycleMachine, TheMachineHoldsWhatInstallWrites) {
  Result r = make();
  ASSERT_EQ(r.status, 0) << r.text;
  std::string dir = installer::installDirectoryOf('C');
  // The expected bytes come from the installer's own functions, so the script is held to what the
  // installer would write.
  EXPECT_EQ(fileBytes(drive('C') + "/MENU.BAT"),
            installer::menuBatBytes(dir, installer::shellOptionText(true, true)));
  EXPECT_EQ(fileBytes(drive('C') + "/AUTOEXEC.BAT"), installer::editAutoexec(std::nullopt, 'C').bytes);
  EXPECT_EQ(fileBytes(drive('C') + "/COMMAND.COM"), fileBytes(dist + "/COMMAND.COM"));
  for (const char* f : {"INSTALL.EXE", "ZARVEK.EXE"})
    EXPECT_EQ(fileBytes(drive('C') + "/MENUDIR/" + f), fileBytes(dist + "/" + f)) << f;

  // Made once: a second run leaves the operators' files alone.
  std::ofstream(drive('C') + "/MENUDIR/MENU.DAT") << "kept";
  ASSERT_EQ(make().status, 0);
  EXPECT_EQ(fileBytes(drive('C') + "/MENUDIR/MENU.DAT"), "kept");
}

TEST_F(RunCycleMachine, BootsIntoTheFirstUseMenu) {
  // Checked in each test that boots, not in SetUp, since the test of the made files runs without
  // tmux.
  if (runProgram({"tmux", "-V"}).status != 0) GTEST_SKIP() << "tmux is not installed";
  // No make() before this: the script has to make the machine and boot it in one go.
  boot();
  ASSERT_TRUE(waitForText("Add Passwords first")) << dump();
}

TEST_F(RunCycleMachine, AnItemRunsAHostProgramAndTheMenuComesBack) {
  if (runProgram({"tmux", "-V"}).status != 0) GTEST_SKIP() << "tmux is not installed";
  ASSERT_EQ(make().status, 0);
  keyPassword();
  // Two items
  // whose commands are host programs: a script on drive C and the host's touch.
  shell::MenuPage page;
  page.items[0] = shell::MenuItem{'A', "Touch A File", std::string(64, 'X'), {"touch C:\\MENUDIR\\TOUCHED.TXT"}};
  page.items[1] = shell::MenuItem{'B', "Mark The Run", std::string(64, 'X'),
                                  {"C:\\BIN\\MARK C:\\MARKS.TXT [Word:]", "ECHO ; done"}};
  std::ofstream(drive('C') + "/MENUDIR/MAIN.MNU", std::ios::binary) << shell::encodeMenuPage(page);
  fs::create_directories(drive('C') + "/BIN");
  // MARK takes a file and words, and appends the words as one line. "MARK C:\LOGIN.TXT in" adds
  // "in" and a newline. Since printf gets the words as data, they land in the file unchanged.
  std::ofstream(drive('C') + "/BIN/MARK") << "#!/bin/sh\nf=\"$1\"; shift; printf '%s\\n' \"$*\" >> \"$f\"\n";
  chmod((drive('C') + "/BIN/MARK").c_str(), 0755);
  // The key operator's log-in batch file, run through COMMAND.COM at his log-in.
  std::ofstream(drive('C') + "/MENUDIR/MENU00.BAT", std::ios::binary) << "@ECHO OFF\r\nC:\\BIN\\MARK C:\\LOGIN.TXT in\r\n";

  boot();
  ASSERT_TRUE(waitForText("Please enter your password")) << dump();
  literal("KEY");
  keys("Enter");
  ASSERT_TRUE(waitForText("Mark The Run")) << dump();
  // Read once without waiting, so the log-in batch file must have finished by the time the menu
  // shows.
  EXPECT_EQ(fileBytes(drive('C') + "/LOGIN.TXT"), "in\n");

  // B runs the second item; its bracket answer tries to start a command.
  keys("B");
  ASSERT_TRUE(waitForText("Word:")) << dump();
  // If a shell read this answer as code, the semicolon would start touch and $(id) would be
  // replaced by its output.
  literal("one;touch /tmp/zarvek-cycle-pwned $(id)");
  keys("Enter");
  // The file shows that the program ran. Waiting for it first helps keep the menu from before the
  // run from passing for its return.
  ASSERT_TRUE(waitFor([&](const std::string&) { return fileBytes(drive('C') + "/MARKS.TXT").has_value(); }))
      << dump();
  ASSERT_TRUE(waitForText("Mark The Run")) << dump();
  EXPECT_EQ(dump().find("Please enter your password"), std::string::npos) << dump();

  // The bar came back on the same item: Enter runs it again.
  keys("Enter");
  ASSERT_TRUE(waitForText("Word:")) << dump();
  literal("two");
  keys("Enter");
  // MARKS.TXT is already there from the first run, so this waits for the new word and not for the
  // file.
  ASSERT_TRUE(waitFor([&](const std::string&) {
    auto m = fileBytes(drive('C') + "/MARKS.TXT");
    return m && m->find("two") != std::string::npos;
  })) << dump();
  // Exactly two lines in order: the first answer came through unexpanded, and each run marked
  // once.
  EXPECT_EQ(fileBytes(drive('C') + "/MARKS.TXT"), "one;touch /tmp/zarvek-cycle-pwned $(id)\ntwo\n");
  EXPECT_FALSE(fs::exists("/tmp/zarvek-cycle-pwned"));

  // The host's own program, given a host path for its DOS path.
  ASSERT_TRUE(waitForText("Touch A File")) << dump();
  keys("A");
  // The item named a DOS path. The file turning up below the host folder of drive C shows that
  // touch got the translated path.
  ASSERT_TRUE(waitFor([&](const std::string&) { return fs::exists(drive('C') + "/MENUDIR/TOUCHED.TXT"); }))
      << dump();
  ASSERT_TRUE(waitForText("Touch A File")) << dump();

  // F8: the DOS prompt, where MENU asks for the password again.
  keys("F8");
  ASSERT_TRUE(waitForText("Welcome to DOS.  To return to menu type: MENU")) << dump();
  ASSERT_TRUE(waitForText("C:\\>")) << dump();
  literal("MENU");
  keys("Enter");
  ASSERT_TRUE(waitForText("Please enter your password")) << dump();
}

TEST_F(RunCycleMachine, TheInstallerLeadsBackToTheLogInScreen) {
  if (runProgram({"tmux", "-V"}).status != 0) GTEST_SKIP() << "tmux is not installed";
  ASSERT_EQ(make().status, 0);
  keyPassword();
  boot();
  ASSERT_TRUE(waitForText("Please enter your password")) << dump();
  literal("KEY");
  keys("Enter");
  // Unlike the previous test, this one writes no MAIN.MNU, and the menu shows this text after the
  // log-in.
  ASSERT_TRUE(waitForText("Add Menu Items Next")) << dump();
  literal("?");
  ASSERT_TRUE(waitForText("Press any key to continue.")) << dump();
  keys("x");
  // Seeing the installer's own screen first matters, because the last wait looks for the same
  // password text as the first log-in.
  ASSERT_TRUE(waitForText("SELECT ONE:")) << dump();
  keys("6");
  // INSTALL ends, MENU.BAT goes on with MTMP.BAT, whose way back starts the
  // menu again: the hand-over logged the key operator off.
  ASSERT_TRUE(waitForText("Please enter your password")) << dump();
}

}  // namespace
