#pragma once
// The fault sweep: a writer of stored files run once to count its file
// system calls, then once for each call with a full disk from that call on
// (ENOSPC), with an I/O error at that call (EIO), and killed at that call,
// through the host layer's file interface. After each faulted run: every
// stored file is whole and either as it was, as the writer leaves it, or as
// it stood between two of the writer's calls; the operator was told whenever
// the change he made is not on the disk; the next start of the shell reaches
// the log-in screen or the menu; and once the writer has run again no
// temporary file is left anywhere. Each run is a process of its own, so that
// a kill is a real one and every run starts from the same files.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/FileSystem.h"
#include "platform/Headless.h"
#include "platform/HostIo.h"
#include "screen/Colours.h"
#include "screen/Toolkit.h"
#include "shell/MenuFile.h"
#include "shell/SessionLoop.h"
#include "shell/Shell.h"
#include "shell/Startup.h"
#include "shell/UsageFile.h"
#include "tests/support/FaultyFileSystem.h"

namespace sweep {

namespace fs = std::filesystem;

enum class Fault { fullDisk, ioError, crash };
inline const char* faultName(Fault f) {
  return f == Fault::fullDisk ? "ENOSPC" : f == Fault::ioError ? "EIO" : "kill";
}

// The exit status of a run killed by the sweep.
inline constexpr int killedStatus = 77;
// How long a run may take, in seconds of real time: a busy loop fails it.
inline constexpr unsigned runLimitSeconds = 60;

// What a run showed the operator: the screens at each wait for a key, and
// what a command processor wrote.
struct Shown {
  std::vector<std::string> screens;
  std::string output;
  bool has(const std::string& text) const {
    for (const std::string& s : screens)
      if (s.find(text) != std::string::npos) return true;
    return output.find(text) != std::string::npos;
  }
};

// A run of the writer on a headless machine whose drives lie in `root`.
struct Run {
  platform::HeadlessMachine& hm;
  Shown& shown;
  const std::string root;

  // The screen as it is at the next wait for a key.
  void record() {
    hm.call([this](platform::HeadlessMachine& m) { shown.screens.push_back(m.dump()); });
  }
  // Keys, each followed by a look at the screen it leads to.
  Run& type(std::string_view text) {
    for (char c : text) {
      hm.type(std::string(1, c));
      record();
    }
    return *this;
  }
  Run& key(platform::KeyPress k) {
    hm.key(k);
    record();
    return *this;
  }
  std::string host(const std::string& relative) const { return root + "/" + relative; }
};

struct Scenario {
  std::string name;
  // Puts the machine's files in place below the root: the files as they are.
  std::function<void(const std::string& root)> prepare;
  // The writer, on a machine whose file calls are swept.
  std::function<void(Run&)> act;
  // The stored files (relative to the root) that hold the operator's change.
  std::vector<std::string> targets;
  // Whether a run told the operator that his change was not stored (or left
  // the fact for him below the root, to be told at his next menu).
  std::function<bool(const Shown&, const std::string& root)> told;
  // Whether the next start is the shell's (checked wherever the files as they
  // were let it start).
  bool nextStartIsTheShell = true;
};

// What a sweep of one scenario did.
struct Totals {
  int calls = 0;
  int runs = 0, fullDisk = 0, ioError = 0, killed = 0;
  std::vector<std::string> failures;
};

inline std::optional<std::string> bytesOf(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// A file's bytes as a sweep compares them; "-" for no file.
inline std::string versionOf(const std::optional<std::string>& bytes) {
  if (!bytes) return "-";
  return std::to_string(bytes->size()) + ":" + std::to_string(std::hash<std::string>()(*bytes));
}
inline std::string versionOf(const fs::path& p) { return versionOf(bytesOf(p)); }

// Whether the bytes of a stored file are whole by its format, where the
// system's formats tell: the operator table's 64 records, a menu's 193 lines,
// a group's 64 positions, a message's lines, a usage file's records, a
// session log's 7 lines. Other files (batch files, the global message, a
// copy) have no form to tell a half from a whole.
inline bool wholeByFormat(const std::string& name, const std::string& bytes) {
  auto endsInLine = [&] { return bytes.empty() || (bytes.size() >= 2 && bytes.compare(bytes.size() - 2, 2, "\r\n") == 0); };
  auto lines = [&] { return static_cast<size_t>(std::count(bytes.begin(), bytes.end(), '\n')); };
  auto has = [&](std::string_view suffix) {
    return name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
  };
  if (name == "MENU.DAT") return bytes.size() == 4160;
  if (has(".MNU")) return !shell::menuFileDamage(bytes);
  if (has(".GRP")) return bytes.size() == 64;
  if (name.rfind("MESS", 0) == 0) return endsInLine() && lines() >= 3;
  if (name.rfind("USEM", 0) == 0) return endsInLine() && shell::decodeUsageFile(bytes).skippedLines == 0;
  if (name == "MENU.LOG") return endsInLine() && lines() == 7;
  return true;
}

// Names that are no stored file: the host layer's temporaries, the lock file
// of a folder, and the marker of a usage record not written.
inline bool isStoredName(const std::string& name) {
  return !platform::host::isTemporaryName(name) && name != ".locks" && name != "USAGE.ERR";
}

// Every stored file below the root with its version, but those in `busy`.
inline std::map<std::string, std::string> storedFiles(const std::string& root,
                                                      const std::set<std::string>& busy = {}) {
  std::map<std::string, std::string> out;
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(root, error); !error && it != fs::recursive_directory_iterator();
       it.increment(error)) {
    if (!it->is_regular_file(error) || !isStoredName(it->path().filename().string())) continue;
    const std::string path = it->path().string();
    if (busy.count(path)) continue;
    out[fs::relative(it->path(), root).string()] = versionOf(it->path());
  }
  return out;
}

// The temporary files left below the root, but those of the process `own`:
// the session files a run replaces wait under its process id until the next
// run's tidy, by design.
inline std::vector<std::string> temporariesIn(const std::string& root, pid_t own = -1) {
  std::vector<std::string> out;
  const std::string mine = "-" + std::to_string(own) + "-";
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(root, error); !error && it != fs::recursive_directory_iterator();
       it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (platform::host::isTemporaryName(name) && (own < 0 || name.find(mine) == std::string::npos))
      out.push_back(fs::relative(it->path(), root).string());
  }
  return out;
}

// The report a run's process hands back: lines of "key value".
struct Report {
  int calls = 0;
  std::vector<char> kinds;  // per call: 's' takes space, 'c' changes, '.' neither
  std::vector<std::string> trace;  // per call: its name and the last part of its path
  std::map<std::string, std::set<std::string>> versions;  // path -> versions between calls
  bool told = false;
  bool diskErrorShown = false;  // the program's critical-error handler was given a disk error
  int bells = 0;
  std::string screen;  // the last screen (the next start's verdict)
  std::string problem;
};

inline std::string encode(const Report& r) {
  std::ostringstream out;
  out << "calls " << r.calls << "\n";
  out << "kinds " << std::string(r.kinds.begin(), r.kinds.end()) << "\n";
  out << "told " << (r.told ? 1 : 0) << "\n";
  out << "diskError " << (r.diskErrorShown ? 1 : 0) << "\n";
  out << "bells " << r.bells << "\n";
  for (const std::string& t : r.trace) out << "trace " << t << "\n";
  for (const auto& [path, versions] : r.versions)
    for (const std::string& v : versions) out << "version " << v << " " << path << "\n";
  std::string screen = r.screen;
  std::replace(screen.begin(), screen.end(), '\n', '\x1f');
  out << "screen " << screen << "\n";
  out << "problem " << r.problem << "\n";
  return out.str();
}

inline Report decode(const std::string& text) {
  Report r;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    const size_t blank = line.find(' ');
    const std::string key = line.substr(0, blank), value = blank == std::string::npos ? "" : line.substr(blank + 1);
    if (key == "calls") r.calls = std::atoi(value.c_str());
    if (key == "kinds") r.kinds.assign(value.begin(), value.end());
    if (key == "told") r.told = value == "1";
    if (key == "diskError") r.diskErrorShown = value == "1";
    if (key == "bells") r.bells = std::atoi(value.c_str());
    if (key == "trace") r.trace.push_back(value);
    if (key == "version") {
      const size_t at = value.find(' ');
      r.versions[value.substr(at + 1)].insert(value.substr(0, at));
    }
    if (key == "screen") {
      r.screen = value;
      std::replace(r.screen.begin(), r.screen.end(), '\x1f', '\n');
    }
    if (key == "problem") r.problem = value;
  }
  return r;
}

// Looks at the stored files between the writer's calls: after a call that
// changed the disk, before the next one. A file open for writing is between
// versions then and is not looked at; it is looked at when it is closed.
// `whole` also takes only versions whole by their format.
struct Watcher {
  const std::string& root;
  Report& report;
  bool wholeOnly = false;
  std::map<int, std::string> writing;  // descriptor -> host path, while open for writing
  bool changed = false;

  void before() {
    if (!changed) return;
    changed = false;
    std::set<std::string> busy;
    for (const auto& [fd, path] : writing) busy.insert(path);
    for (const auto& [path, version] : storedFiles(root, busy)) {
      if (wholeOnly && version != "-") {
        const std::optional<std::string> bytes = bytesOf(fs::path(root) / path);
        if (!bytes || versionOf(bytes) != version || !wholeByFormat(fs::path(path).filename().string(), *bytes))
          continue;
      }
      report.versions[path].insert(version);
    }
  }
  void after(const platformtest::CallInfo& c, long result) {
    if (c.call == platformtest::Call::open && result >= 0 && (c.flags & (O_WRONLY | O_RDWR)))
      writing[static_cast<int>(result)] = c.path;
    // A file closed after writing is whole again: it is looked at then.
    if (c.call == platformtest::Call::close && writing.erase(c.fd)) changed = true;
    // A stored file the writer removed is gone whole.
    if (c.call == platformtest::Call::unlink && result == 0 && c.path.rfind(root + "/", 0) == 0 &&
        isStoredName(fs::path(c.path).filename().string()))
      report.versions[fs::relative(c.path, root).string()].insert("-");
    changed = changed || c.changes;
  }
};

// Runs `work` in a child process and gives back its report and its exit
// status (killedStatus when the sweep killed it, -1 when it did not end).
struct Ended {
  Report report;
  int status = -1;
  pid_t pid = -1;
};
inline Ended inChild(const std::function<Report()>& work) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    close(pipeFds[0]);
    alarm(runLimitSeconds);
    Report r;
    try {
      r = work();
    } catch (const std::exception& e) {
      r.problem = std::string("exception: ") + e.what();
    }
    const std::string text = encode(r);
    (void)platform::host::writeAll(pipeFds[1], text);
    _exit(0);
  }
  close(pipeFds[1]);
  std::string text;
  char buffer[65536];
  for (;;) {
    const ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(buffer, static_cast<size_t>(n));
  }
  close(pipeFds[0]);
  int status = 0;
  Ended ended;
  ended.pid = pid;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) return ended;
  ended.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  ended.report = decode(text);
  return ended;
}

// The machine every run and start uses: the swept root under one session name.
inline constexpr const char* sessionName = "sweep";

// One run of the writer with `files` between the machine and the kernel.
inline Report runWriter(const Scenario& s, const std::string& root, platform::host::FileSystem& files,
                        Report& report) {
  platform::HeadlessMachine hm(root, sessionName);
  hm.setIdleLimit(10LL * 60 * 1000);
  Shown shown;
  Run run{hm, shown, root};
  hm.setFileSystem(files);
  s.act(run);
  hm.setFileSystem(platform::host::kernel());
  report.told = s.told && s.told(shown, root);
  report.diskErrorShown = hm.machine().criticalErrors.handled() > 0;
  report.bells = hm.bells();
  return report;
}

// The next start of the shell on the machine: where it waits.
inline Report nextStart(const std::string& root) {
  platform::HeadlessMachine hm(root, sessionName);
  hm.setIdleLimit(5000);
  screen::Toolkit ui{hm.machine()};
  ui.colours = screen::shellColours(true);
  shell::Shell s{ui};
  int status = -1;
  auto stop = hm.run([&] { status = shell::startShell(s, {"C:\\MENUDIR\\", ""}, shell::SessionScreens{}); });
  Report r;
  r.screen = hm.dump();
  if (!stop || stop->why != platform::HeadlessStop::Why::idle)
    r.problem = "the shell ended (status " + std::to_string(stop ? stop->status : status) + ")";
  return r;
}

inline bool atLogInOrMenu(const std::string& screen) {
  return screen.find("Please enter your password for access") != std::string::npos ||
         screen.find("Press F10 key for Help-Menu") != std::string::npos;
}

inline void copyTree(const std::string& from, const std::string& to) {
  std::error_code error;
  fs::remove_all(to, error);
  fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::copy_symlinks, error);
}

// Which calls a sweep faults: every call in the full sweep (ZARVEK_SWEEP=full);
// in the sample every call that changes the disk and a spread of the others,
// so that each scenario stays within a few seconds.
inline bool fullSweep() {
  const char* mode = std::getenv("ZARVEK_SWEEP");
  return mode && std::string(mode) == "full";
}
inline std::vector<int> sampledCalls(const std::vector<char>& kinds, size_t budget) {
  std::vector<int> changing, others;
  for (size_t i = 0; i < kinds.size(); ++i) (kinds[i] == '.' ? others : changing).push_back(static_cast<int>(i));
  std::vector<int> out;
  if (fullSweep() || kinds.size() <= budget) {
    for (size_t i = 0; i < kinds.size(); ++i) out.push_back(static_cast<int>(i));
    return out;
  }
  const size_t keepChanging = std::min(changing.size(), budget * 2 / 3);
  for (size_t k = 0; k < keepChanging; ++k) out.push_back(changing[k * changing.size() / keepChanging]);
  const size_t keepOthers = std::min(others.size(), budget - keepChanging);
  for (size_t k = 0; k < keepOthers; ++k) out.push_back(others[k * others.size() / keepOthers]);
  std::sort(out.begin(), out.end());
  return out;
}

// Sweeps one scenario; the failures name the call, the fault and what broke.
inline Totals sweepScenario(const Scenario& s, size_t budget = 60) {
  Totals totals;
  char pattern[] = "/tmp/zarvek-sweep-XXXXXX";
  if (!mkdtemp(pattern)) {
    totals.failures.push_back("cannot make a folder for the sweep");
    return totals;
  }
  const std::string work = pattern, before = work + "/before", root = work + "/machine";
  fs::create_directories(before);
  s.prepare(before);
  const std::map<std::string, std::string> old = storedFiles(before);

  // The run that counts: every call, what each may do, and the versions the
  // stored files take between the writer's calls (files open for writing
  // are between versions then, and are not looked at).
  copyTree(before, root);
  Ended counted = inChild([&] {
    Report r;
    Watcher watch{root, r, false, {}, false};
    platformtest::FaultyFileSystem files;
    files.hook = [&](const platformtest::CallInfo& c) {
      watch.before();
      ++r.calls;
      r.kinds.push_back(c.takesSpace ? 's' : c.changes ? 'c' : '.');
      const std::string& path = c.path2.empty() ? c.path : c.path2;
      r.trace.push_back(std::string(platformtest::callName(c.call)) + " " +
                        (path.empty() ? "fd " + std::to_string(c.fd) : path.substr(path.rfind('/') + 1)));
      return platformtest::Verdict::proceed();
    };
    files.after = [&](const platformtest::CallInfo& c, long result) { watch.after(c, result); };
    return runWriter(s, root, files, r);
  });
  if (counted.status != 0 || !counted.report.problem.empty()) {
    totals.failures.push_back("the run without a fault did not end: " + counted.report.problem);
    return totals;
  }
  const std::map<std::string, std::string> fresh = storedFiles(root);
  totals.calls = counted.report.calls;
  std::map<std::string, std::set<std::string>> allowed = counted.report.versions;
  for (const auto& [path, v] : old) allowed[path].insert(v);
  for (const auto& [path, v] : fresh) allowed[path].insert(v);
  std::set<std::string> everyPath;
  for (const auto& [path, versions] : allowed) everyPath.insert(path);
  // A file that was not there before or after the writer may be absent.
  for (const std::string& path : everyPath) {
    if (!old.count(path)) allowed[path].insert("-");
    if (!fresh.count(path)) allowed[path].insert("-");
  }

  // Where a failure happened: the scenario, the call and its kind, the fault.
  auto place = [&](int call, Fault fault) {
    const size_t k = static_cast<size_t>(call);
    return s.name + " at call " + std::to_string(call) + " (" + std::string(1, counted.report.kinds[k]) + " " +
           (k < counted.report.trace.size() ? counted.report.trace[k] : "") + ") with " + faultName(fault);
  };
  // The next start is checked where the files as they were let the shell start.
  const bool checkStart = s.nextStartIsTheShell && [&] {
    copyTree(before, root);
    Ended start = inChild([&] { return nextStart(root); });
    return start.status == 0 && start.report.problem.empty() && atLogInOrMenu(start.report.screen);
  }();

  for (int call : sampledCalls(counted.report.kinds, budget)) {
    const bool takesSpace = counted.report.kinds[static_cast<size_t>(call)] == 's';
    for (Fault fault : {Fault::fullDisk, Fault::ioError, Fault::crash}) {
      if (fault == Fault::fullDisk && !takesSpace) continue;  // no call but these can find the disk full
      const std::string where = place(call, fault);
      copyTree(before, root);
      Ended ran = inChild([&] {
        Report r;
        // A run that goes another way than the counted one (a read failed, a
        // message box took a key) may leave other versions: those that were
        // whole, by their moment and their format, count as whole.
        Watcher watch{root, r, true, {}, false};
        int calls = 0;
        bool full = false;
        platformtest::FaultyFileSystem files;
        files.hook = [&](const platformtest::CallInfo& c) {
          watch.before();
          const int at = calls++;
          if (fault == Fault::crash && at == call) _exit(killedStatus);
          if (fault == Fault::ioError && at == call) return platformtest::Verdict::fail(EIO);
          if (fault == Fault::fullDisk && at >= call && c.takesSpace) {
            // The disk is full from this call on: the call fails (a write
            // that finds the disk full goes out in part, as on a real one),
            // and so does every later one that needs a block for data. A name
            // still fits where the folder has room for it.
            const bool first = !full;
            full = true;
            const bool data = c.call == platformtest::Call::write || c.call == platformtest::Call::fsync ||
                              c.call == platformtest::Call::ftruncate;
            if (!first && !data) return platformtest::Verdict::proceed();
            if (first && c.call == platformtest::Call::write && c.size > 1) {
              platformtest::Verdict v;
              v.writeOnly = c.size / 2;
              return v;
            }
            return platformtest::Verdict::fail(ENOSPC);
          }
          return platformtest::Verdict::proceed();
        };
        files.after = [&](const platformtest::CallInfo& c, long result) { watch.after(c, result); };
        runWriter(s, root, files, r);
        watch.before();
        return r;
      });
      ++totals.runs;
      ++(fault == Fault::fullDisk ? totals.fullDisk : fault == Fault::ioError ? totals.ioError : totals.killed);
      if (ran.status != 0 && !(fault == Fault::crash && ran.status == killedStatus)) {
        totals.failures.push_back(where + ": the run ended with status " + std::to_string(ran.status) + " " +
                                  ran.report.problem);
        continue;
      }
      // Every stored file whole: as it was, as the writer leaves it, or as it stood between two calls.
      const std::map<std::string, std::string> now = storedFiles(root);
      std::set<std::string> paths = everyPath;
      for (const auto& [path, v] : now) paths.insert(path);
      for (const std::string& path : paths) {
        const auto it = now.find(path);
        const std::string v = it == now.end() ? "-" : it->second;
        const auto wholeHere = ran.report.versions.find(path);
        if (!allowed[path].count(v) && (wholeHere == ran.report.versions.end() || !wholeHere->second.count(v)))
          totals.failures.push_back(where + ": " + path + " is torn or unknown (" + v + ")");
      }
      // Told whenever his change is not on the disk (a killed program tells nobody).
      if (fault != Fault::crash) {
        bool stored = true;
        for (const std::string& t : s.targets) {
          const auto want = fresh.find(t);
          const auto have = now.find(t);
          stored = stored && (want == fresh.end() ? have == now.end() : have != now.end() && have->second == want->second);
        }
        // A read that failed is told as every disk error is (the shell's
        // line on row 25), or by the bell of a refused key (INSTALL's drive
        // that cannot be looked at): the operator never got to make his change.
        const bool readFailed = counted.report.kinds[static_cast<size_t>(call)] == '.' &&
                                (ran.report.diskErrorShown || ran.report.bells > counted.report.bells);
        if (!stored && !ran.report.told && !readFailed)
          totals.failures.push_back(where + ": the change was not stored and nobody was told");
      }
      // The next start reaches the log-in screen or the menu.
      if (checkStart) {
        Ended start = inChild([&] { return nextStart(root); });
        if (start.status != 0 || !start.report.problem.empty() || !atLogInOrMenu(start.report.screen))
          totals.failures.push_back(where + ": the next start waits elsewhere: " + start.report.problem + "\n" +
                                    start.report.screen);
      }
      // The writer once more, as the next one; then nothing temporary is left.
      Ended again = inChild([&] {
        Report r;
        return runWriter(s, root, platform::host::kernel(), r);
      });
      if (again.status != 0) totals.failures.push_back(where + ": the writer after it did not end");
      for (const std::string& t : temporariesIn(root, again.pid))
        totals.failures.push_back(where + ": " + t + " is left after the next writer");
    }
  }
  std::error_code ignored;
  fs::remove_all(work, ignored);
  return totals;
}

// A line for the log: the counts of a sweep.
inline std::string summary(const Scenario& s, const Totals& t) {
  char line[256];
  std::snprintf(line, sizeof line, "sweep %-28s %5d calls, %5d runs (ENOSPC %d, EIO %d, kill %d), %zu failures",
                s.name.c_str(), t.calls, t.runs, t.fullDisk, t.ioError, t.killed, t.failures.size());
  return line;
}

}  // namespace sweep
