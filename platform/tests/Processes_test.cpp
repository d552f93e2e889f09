/*
 * Runs real programs, mostly small shell scripts, from a temporary tree that stands for drives C
 * and D, and checks what they received, what they left behind and what came back. Drive state
 * travels to a child in environment variables and returns through a file whose path is in
 * ZARVEK_STATE_RETURN. The same protocol is tested from the other side, with this program acting
 * as the child that exits or replaces itself. Those calls end the process, so they run in a fork
 * and are judged by exit status and files.
 */
#include "platform/HostProcesses.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

#include <gtest/gtest.h>

#include "platform/Dos.h"
#include "platform/tests/ScopedEnv.h"
#include "platform/tests/TempRoot.h"

namespace fs = std::filesystem;
using platform::CriticalErrorHook;
using platform::Dos;
using platform::HostProcesses;

namespace {

using platformtest::readHost;
using platformtest::ScopedEnv;
using platformtest::writeHost;

// Drives C and D on a temporary root; C:\MENUDIR is the current directory.
class ProcessesTest : public ::testing::Test {
 protected:
  // The folder is MenuDir on the host and MENUDIR in the DOS path, so each test also depends on
  // names matching without regard to case.
  void SetUp() override {
    fs::create_directories(root_ / "C" / "MenuDir");
    fs::create_directories(root_ / "D" / "INSTALL");
    dos_ = std::make_unique<Dos>(Dos::Options{root_.string(), {}, "pts-9"}, hook_);
    ASSERT_TRUE(dos_->changeDirectory("C:\\MENUDIR"));
    processes_ = std::make_unique<HostProcesses>(*dos_);
  }
  // The process runner was built on *dos_, so it goes first.
  void TearDown() override {
    processes_.reset();
    dos_.reset();
  }
  // Declared first and so destroyed last, after the objects that work inside the folder.
  platformtest::TempRoot root_{"zarvek-proc"};
  CriticalErrorHook hook_;
  std::unique_ptr<Dos> dos_;
  std::unique_ptr<HostProcesses> processes_;
  // This test program is no child of a ZARVEK program.
  ScopedEnv noStateReturn_{"ZARVEK_STATE_RETURN", std::nullopt};
};

TEST_F(ProcessesTest, RunsADosProgramWithItsArgumentsAsTheyAre) {
  writeHost(root_ / "C" / "TOOLS" / "ARGS.COM", "#!/bin/sh\nprintf '%s\\n' \"$@\" > args.txt\npwd > pwd.txt\nexit 7\n", true);
  // A shell would split, expand or act on each of these except the last. The empty one has to
  // arrive as an argument too: it is the lone newline at the end of the expected text.
  std::vector<std::string> args = {"a b", "$HOME", ";", "`id`", "*", "&&", "x|y", ""};
  EXPECT_EQ(processes_->run("C:\\tools\\args.com", args), 7);
  // It ran in the host folder of the current directory, C:\MENUDIR.
  fs::path here = root_ / "C" / "MenuDir";
  EXPECT_EQ(readHost(here / "args.txt"), "a b\n$HOME\n;\n`id`\n*\n&&\nx|y\n\n");
  // Drops the newline that pwd prints. The expected side is canonical because the temporary folder
  // may be reached through a symbolic link.
  EXPECT_EQ(fs::path(readHost(here / "pwd.txt").substr(0, readHost(here / "pwd.txt").size() - 1)), fs::canonical(here));
}

TEST_F(ProcessesTest, ProgramsThatCannotStartGiveMinusOne) {
  writeHost(root_ / "C" / "DATA.TXT", "not a program");
  // Executable but no valid program: never handed to a shell instead.
  writeHost(root_ / "C" / "NOSHELL.COM", "touch PWNED\n", true);
  // The file exists and may be executed, but exec fails since its interpreter is missing; that
  // failure in the child still has to reach the caller as -1.
  writeHost(root_ / "C" / "ELSEWHERE.COM", "#!/nonexistent/interpreter\n", true);
  for (const char* p : {"C:\\NOFILE.EXE", "C:\\DATA.TXT", "C:\\NOSHELL.COM", "C:\\ELSEWHERE.COM", "C:\\MENUDIR",
                        "Q:\\X.EXE", "", "/nonexistent/bin/tool"})
    EXPECT_EQ(processes_->run(p, {}), -1) << p;
  // Run by a shell, NOSHELL.COM would have made this file in the current directory.
  EXPECT_FALSE(fs::exists(root_ / "C" / "MenuDir" / "PWNED"));
  // A successful replace would not return, so false is the only answer a caller can see.
  EXPECT_FALSE(processes_->replace("C:\\NOFILE.EXE", {}));
}

TEST_F(ProcessesTest, DriveStateGoesToTheChildAndComesBack) {
  // The backslashes are unescaped twice, by C++ and then by printf in the script: four in the
  // source end up as the single one in \INSTALL.
  writeHost(root_ / "C" / "INSTALL.EXE",
            "#!/bin/sh\n"
            "env | grep -E '^ZARVEK_(CUR_DRIVE|CWD_|ROOT|SESSION)' | sort > env.txt\n"
            "test -f \"$ZARVEK_STATE_RETURN\" && echo ok > return.txt\n"
            "printf 'ZARVEK_CUR_DRIVE=D\\nZARVEK_CWD_D=\\\\INSTALL\\n' > \"$ZARVEK_STATE_RETURN\"\n",
            true);
  {
    // A stale value from our own parent does not pass on.
    ScopedEnv stale("ZARVEK_CWD_Q", "\\STALE");
    EXPECT_EQ(processes_->run("C:\\INSTALL.EXE", {}), 0);
  }
  fs::path here = root_ / "C" / "MenuDir";
  // There is no line for Q, although the variable was set in this process, and none for D, which
  // has not been moved yet.
  EXPECT_EQ(readHost(here / "env.txt"),
            "ZARVEK_CUR_DRIVE=C\nZARVEK_CWD_C=\\MENUDIR\nZARVEK_ROOT=" + root_.string() + "\nZARVEK_SESSION=pts-9\n");
  EXPECT_EQ(readHost(here / "return.txt"), "ok\n");
  EXPECT_EQ(dos_->currentDrive(), 'D');
  EXPECT_EQ(dos_->currentDirectory('D'), "\\INSTALL");
  // The child reported only drive D, so C keeps its directory.
  EXPECT_EQ(dos_->currentDirectory('C'), "\\MENUDIR");

  // A host program that says nothing leaves the state as it was, and no state
  // file behind but the one kept, empty, for the next child until the end.
  fs::path tmp = root_ / "tmp";
  fs::create_directory(tmp);
  {
    ScopedEnv tmpDir("TMPDIR", tmp.string());
    // The current directory is now D:\INSTALL, taken over from the first child, so the output
    // files land there.
    EXPECT_EQ(processes_->run("/bin/sh", {"-c", "ls \"$TMPDIR\" > tmp.txt; echo \"$ZARVEK_STATE_RETURN\" > state.txt"}), 0);
  }
  EXPECT_EQ(dos_->currentDrive(), 'D');
  EXPECT_TRUE(fs::is_empty(tmp));
  // The state file lives in this session's own folder, never in TMPDIR.
  EXPECT_EQ(readHost(root_ / "D" / "INSTALL" / "tmp.txt"), "");
  // rfind with position 0 tests whether the text starts with the given prefix.
  EXPECT_EQ(readHost(root_ / "D" / "INSTALL" / "state.txt").rfind((root_ / ".session" / "pts-9" / "zvstate-").string(), 0), 0u);
  std::vector<fs::path> kept;
  for (const auto& e : fs::directory_iterator(root_ / ".session" / "pts-9")) kept.push_back(e.path());
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(fs::file_size(kept[0]), 0u);
  // Destroying the runner is what removes the kept file.
  processes_.reset();
  EXPECT_TRUE(fs::is_empty(root_ / ".session" / "pts-9"));
}

// Ignored signals stay ignored across exec, so a child of a program that ignores Ctrl-C could not
// be interrupted unless they are reset before it starts.
TEST_F(ProcessesTest, TheChildStartsWithDefaultSignalsAndTheHooksRunAroundIt) {
  struct sigaction ign {}, oldInt, oldQuit;
  ign.sa_handler = SIG_IGN;
  sigaction(SIGINT, &ign, &oldInt);
  sigaction(SIGQUIT, &ign, &oldQuit);
  std::vector<std::string> calls;
  processes_->beforeRun = [&] { calls.push_back("before"); };
  processes_->afterRun = [&] { calls.push_back("after"); };
  // The shell first records its own mask of ignored signals, then interrupts itself. Death by a
  // signal is reported as 128 plus its number, here 128 + 2 = 130.
  int status = processes_->run("/bin/sh", {"-c", "grep SigIgn /proc/self/status > sig.txt; kill -INT $$"});
  sigaction(SIGINT, &oldInt, nullptr);
  sigaction(SIGQUIT, &oldQuit, nullptr);
  EXPECT_EQ(status, 128 + SIGINT);
  EXPECT_EQ(readHost(root_ / "C" / "MenuDir" / "sig.txt"), "SigIgn:\t0000000000000000\n");
  EXPECT_EQ(calls, (std::vector<std::string>{"before", "after"}));
}

// exit and replace end the process, so they run in a forked copy of the test.
int inChildProcess(const std::function<void()>& body) {
  // The child gets a copy of the fixture, so whatever the body changes in memory or in the
  // environment is unknown to the parent.
  pid_t pid = fork();
  if (pid == 0) {
    body();
    // Reached only when the body returns; 99 then tells that apart from the statuses the tests
    // expect. _exit skips destructors, so the copy does not delete the temporary folder the parent
    // still uses.
    _exit(99);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(ProcessesTest, AChildStoppedByCtrlZIsContinuedSoTheWaitEnds) {
  // The stop signal a terminal sends for Ctrl-Z; without continuing the
  // child the caller would wait for ever.
  EXPECT_EQ(processes_->run("/bin/sh", {"-c", "kill -TSTP $$; exit 3"}), 3);
}

TEST_F(ProcessesTest, ExitHandsTheStateToTheParentAndCallsTheHook) {
  fs::path state = root_ / "state";
  // The file must be there beforehand, as a parent would have made it; the end of this test shows
  // that a missing one is not created.
  writeHost(state, "");
  fs::path marker = root_ / "marker";
  int status = inChildProcess([&] {
    setenv("ZARVEK_STATE_RETURN", state.c_str(), 1);
    EXPECT_TRUE(dos_->setCurrentDrive('D'));
    EXPECT_TRUE(dos_->changeDirectory("D:\\INSTALL"));
    processes_->beforeExit = [&] { writeHost(marker, "terminal handed back"); };
    processes_->exit(3);
  });
  EXPECT_EQ(status, 3);
  EXPECT_EQ(readHost(marker), "terminal handed back");
  EXPECT_EQ(readHost(state), "ZARVEK_CUR_DRIVE=D\nZARVEK_CWD_C=\\MENUDIR\nZARVEK_CWD_D=\\INSTALL\n");
  // The parent is still on C, since the drive was changed in the fork. Feeding it the written text
  // closes the circle: what exit writes, takeStateFromChild can read.
  dos_->takeStateFromChild(readHost(state));
  EXPECT_EQ(dos_->currentDrive(), 'D');
  EXPECT_EQ(dos_->currentDirectory('D'), "\\INSTALL");

  // With no file made by a parent, nothing is created.
  fs::path nowhere = root_ / "never-made";
  EXPECT_EQ(inChildProcess([&] {
              setenv("ZARVEK_STATE_RETURN", nowhere.c_str(), 1);
              processes_->exit(0);
            }),
            0);
  EXPECT_FALSE(fs::exists(nowhere));
}

TEST_F(ProcessesTest, ReplaceExecsTheProgramWithTheState) {
  writeHost(root_ / "D" / "INSTALL" / "INSTALL.EXE",
            "#!/bin/sh\necho \"$ZARVEK_CUR_DRIVE $ZARVEK_CWD_C $1\" > replaced.txt\nexit 5\n", true);
  fs::path marker = root_ / "marker";
  int status = inChildProcess([&] {
    processes_->beforeExec = [&] { writeHost(marker, "x"); };
    processes_->replace("D:\\INSTALL\\INSTALL.EXE", {"/M"});
  });
  // 5 comes from the script, which runs in the place of the forked copy; 99 would mean that
  // replace had returned.
  EXPECT_EQ(status, 5);
  EXPECT_TRUE(fs::exists(marker));
  // The output is in C:\MENUDIR: the program runs in the current directory, not in the folder it
  // was loaded from.
  EXPECT_EQ(readHost(root_ / "C" / "MenuDir" / "replaced.txt"), "C \\MENUDIR /M\n");
}

TEST(HostSpawn, SplitsWordsAndFindsPrograms) {
  EXPECT_EQ(platform::host::splitWords("  lpr  -P\toffice "), (std::vector<std::string>{"lpr", "-P", "office"}));
  EXPECT_EQ(platform::host::splitWords(""), std::vector<std::string>{});
  EXPECT_TRUE(platform::host::findProgram("sh"));
  EXPECT_FALSE(platform::host::findProgram("no-such-program-zq"));
  // The file exists but is not executable, so a full path alone does not make a program.
  EXPECT_FALSE(platform::host::findProgram("/etc/passwd"));
}

}  // namespace
