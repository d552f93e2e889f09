// Every #include of the tree against the README's layer table ("How it fits
// together"): layers only look down (platform -> screen -> shell -> messages
// -> admin), installer uses screen and shell, command uses platform alone,
// the programs may use every library, and only platform/ includes the host's
// headers. A folder's tests may use what the folder may, the test helpers of
// those folders and the test harness (tests/support); the end-to-end tests and
// the benchmarks may use every library and the harness. A wrong include fails
// here, named with its file and line.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path source = ZARVEK_SOURCE_DIR;
// The headers the build writes (platform/Product.h), included as the tree's own.
const fs::path generated = fs::path(ZARVEK_BINARY_DIR) / "generated";

// The libraries, each with the folders it may include (itself among them).
const std::map<std::string, std::set<std::string>> libraries = {
    {"platform", {"platform"}},
    {"command", {"command", "platform"}},
    {"screen", {"screen", "platform"}},
    {"shell", {"shell", "screen", "platform"}},
    {"messages", {"messages", "shell", "screen", "platform"}},
    {"admin", {"admin", "messages", "shell", "screen", "platform"}},
    {"installer", {"installer", "shell", "screen", "platform"}},
};

const std::set<std::string> allLibraries = {"platform", "command", "screen", "shell", "messages", "admin", "installer"};

std::set<std::string> with(std::set<std::string> folders, std::initializer_list<std::string> more) {
  folders.insert(more);
  return folders;
}

// A part of the tree ("shell", "shell/tests", "tests/support") and what it may include.
struct Part {
  std::string folder;
  std::set<std::string> mayInclude;  // parts: "shell", "tests/support", "command/tests"
  bool mayUseTheHost;
};

std::vector<Part> parts() {
  std::vector<Part> out;
  for (const auto& [name, uses] : libraries) {
    out.push_back({name, uses, name == "platform"});
    // A folder's tests may use the test helpers of the folders below it too.
    std::set<std::string> tests = with(uses, {"tests/support"});
    for (const std::string& u : uses) tests.insert(u + "/tests");
    // The run cycle's tests hand the batch files the shell writes to the real
    // processor (shell/CMakeLists.txt links it).
    if (name == "shell") tests.insert({"command", "command/tests"});
    out.push_back({name + "/tests", tests, true});
  }
  out.push_back({"programs", with(allLibraries, {}), false});
  // The harness: the host, and MENU.DAT with a test's operators (shell's format).
  out.push_back({"tests/support", {"tests/support", "shell", "screen", "platform"}, true});
  out.push_back({"tests", with(allLibraries, {"tests/support"}), true});
  out.push_back({"bench", with(allLibraries, {"bench", "tests/support"}), true});
  out.push_back({"fuzz", with(allLibraries, {"fuzz", "fuzz/support", "fuzz/seeds"}), true});
  return out;
}

// The part a file of the tree (relative to the source) belongs to: the longest
// folder of `all` it lies in.
const Part* partOf(const fs::path& file, const std::vector<Part>& all) {
  const Part* best = nullptr;
  const std::string path = file.generic_string();
  for (const Part& p : all)
    if (path.rfind(p.folder + "/", 0) == 0 && (!best || p.folder.size() > best->folder.size())) best = &p;
  return best;
}

// The part an included file of the tree belongs to: its folder, or its folder's
// tests/support/seeds folder ("shell/tests", "tests/support").
std::string partOfIncluded(const fs::path& included) {
  auto it = included.begin();
  std::string first = it->string();
  if (++it == included.end()) return first;
  std::string second = it->string();
  if (++it == included.end()) return first;  // "shell/MenuFile.h"
  if (second == "tests" || second == "support" || second == "seeds") return first + "/" + second;
  return first;
}

// The host's headers: POSIX, the terminal library, Linux's own.
bool isHostHeader(const std::string& header) {
  static const std::set<std::string> posix = {
      "unistd.h", "fcntl.h",  "signal.h",  "syslog.h",  "termios.h", "term.h",   "curses.h", "ncurses.h",
      "ncursesw/curses.h",    "ncursesw/term.h",        "pwd.h",     "grp.h",    "poll.h",   "dirent.h",
      "spawn.h",  "sched.h",  "pthread.h", "dlfcn.h",   "netdb.h",   "utmp.h",   "utmpx.h",  "pty.h",
      "glob.h",   "fnmatch.h", "wordexp.h", "semaphore.h", "mqueue.h", "aio.h",  "libgen.h", "langinfo.h"};
  if (posix.count(header)) return true;
  for (const char* prefix : {"sys/", "arpa/", "netinet/", "linux/", "asm/", "bits/"})
    if (header.rfind(prefix, 0) == 0) return true;
  return false;
}

struct Include {
  fs::path file;  // relative to the source
  int line;
  std::string text;  // as written, with its quotes or brackets
  bool system;
  std::string target;  // the header named, relative to the source for the tree's own
};

std::vector<Include> includesOf(const fs::path& file) {
  static const std::regex include(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])");
  std::vector<Include> out;
  std::ifstream in(file);
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    std::smatch m;
    if (!std::regex_search(line, m, include)) continue;
    Include inc{fs::relative(file, source), number, m[0].str(), m[1].str() == "<", m[2].str()};
    if (!inc.system) {
      // Beside the including file ("ShellFixture.h"), else from the source root.
      const fs::path beside = file.parent_path() / inc.target;
      if (fs::exists(beside)) inc.target = fs::relative(beside, source).generic_string();
    }
    out.push_back(inc);
  }
  return out;
}

// Every C++ file of the tree outside the builds and the fuzz corpus.
std::vector<fs::path> sourceFiles() {
  std::vector<fs::path> out;
  for (auto it = fs::recursive_directory_iterator(source); it != fs::recursive_directory_iterator(); ++it) {
    const std::string name = it->path().filename().string();
    if (it->is_directory()) {
      const fs::path rel = fs::relative(it->path(), source);
      if (name[0] == '.' || name.rfind("build", 0) == 0 || rel == "fuzz/corpus" || fs::exists(it->path() / "CMakeCache.txt"))
        it.disable_recursion_pending();
      continue;
    }
    const std::string ext = it->path().extension().string();
    if (ext == ".cpp" || ext == ".h") out.push_back(it->path());
  }
  return out;
}

TEST(IncludeLayers, EveryIncludeOfTheTreeFollowsTheLayerTable) {
  const std::vector<Part> all = parts();
  const std::vector<fs::path> files = sourceFiles();
  ASSERT_FALSE(files.empty()) << source;
  std::vector<std::string> wrong;
  for (const fs::path& file : files) {
    const fs::path rel = fs::relative(file, source);
    const Part* part = partOf(rel, all);
    if (!part) {
      wrong.push_back(rel.string() + ": in no folder of the layer table");
      continue;
    }
    for (const Include& inc : includesOf(file)) {
      const std::string where = inc.file.string() + ":" + std::to_string(inc.line) + ": " + inc.text;
      if (inc.system) {
        if (isHostHeader(inc.target) && !part->mayUseTheHost) wrong.push_back(where + " (only platform/ uses the host)");
        continue;
      }
      if (!fs::exists(source / inc.target) && !fs::exists(generated / inc.target)) {
        wrong.push_back(where + " (no such file of the tree)");
        continue;
      }
      const std::string included = partOfIncluded(inc.target);
      if (!part->mayInclude.count(included)) wrong.push_back(where + " (" + part->folder + " may not use " + included + ")");
    }
  }
  EXPECT_TRUE(wrong.empty()) << wrong.size() << " includes against the layer table:\n"
                             << testing::PrintToString(wrong);
}

// The check itself: a file of each kind of wrong include is caught, a right one passes.
TEST(IncludeLayers, TheTableCatchesAnUpwardIncludeAHostHeaderAndAnUnknownFolder) {
  const std::vector<Part> all = parts();
  const struct {
    const char* file;
    const char* included;
    bool system;
    bool allowed;
  } cases[] = {
      {"screen/Draw.cpp", "platform/Dos.h", false, true},
      {"screen/Draw.cpp", "shell/MenuFile.h", false, false},
      {"shell/MenuScreen.cpp", "messages/MessageFile.h", false, false},
      {"installer/Pager.cpp", "shell/MenuFile.h", false, true},
      {"installer/Pager.cpp", "admin/BarList.h", false, false},
      {"command/BatchFile.cpp", "screen/Draw.h", false, false},
      {"command/CommandProcessor.cpp", "termios.h", true, false},
      {"command/tests/BootChain_test.cpp", "termios.h", true, true},
      {"platform/Dos.cpp", "screen/Draw.h", false, false},
      {"shell/tests/RunCycle_test.cpp", "command/tests/ProcessorFixture.h", false, true},
      {"admin/tests/BarList_test.cpp", "command/CommandProcessor.h", false, false},
      {"admin/tests/BarList_test.cpp", "tests/support/Tmux.h", false, true},
      {"admin/tests/BarList_test.cpp", "shell/tests/ShellFixture.h", false, true},
      {"shell/tests/MenuFile_test.cpp", "admin/tests/AccessFixture.h", false, false},
      {"tests/support/Operators.h", "admin/OperatorGrid.h", false, false},
      {"tests/support/Tmux.h", "messages/MessageFile.h", false, false},
      {"bench/cycle.cpp", "tests/support/Tmux.h", false, true},
      {"programs/zarvek.cpp", "tests/support/Tmux.h", false, false},
      {"shell/MenuScreen.cpp", "unistd.h", true, false},
      {"shell/MenuScreen.cpp", "sys/stat.h", true, false},
      {"shell/MenuScreen.cpp", "string", true, true},
      {"platform/Dos.cpp", "sys/stat.h", true, true},
      {"programs/zarvek.cpp", "term.h", true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " -> " + c.included);
    const Part* part = partOf(c.file, all);
    ASSERT_NE(part, nullptr);
    const bool allowed = c.system ? (!isHostHeader(c.included) || part->mayUseTheHost)
                                  : part->mayInclude.count(partOfIncluded(c.included)) > 0;
    EXPECT_EQ(allowed, c.allowed);
  }
  EXPECT_EQ(partOf("cmake/Other.cpp", all), nullptr);
}

}  // namespace
