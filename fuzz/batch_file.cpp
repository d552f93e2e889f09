// Whole batch files through COMMAND.COM's processor on a headless machine:
// labels, GOTO, IF, FOR, CALL, SHIFT, redirection and COPY's text reading on
// any bytes end (within a line budget) without reading out of bounds. And a
// bracket answer joined into an item's line, whatever its bytes and whatever
// the line form (IF, FOR, GOTO, CALL, SET, a program's arguments), never
// reaches COMMAND nor redirects: COMMAND.BAT, which would mark the way out,
// never runs and no file but the ones the line names is written.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "command/CommandProcessor.h"
#include "platform/Dos.h"
#include "platform/Headless.h"
#include "shell/RunItem.h"

namespace {

struct Machine {
  platform::HeadlessMachine hm;
  int nul = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  Machine() {
    hm.dos().makeDirectory("C:\\BIN");
    hm.dos().makeDirectory("C:\\MENUDIR");
    reset();
  }
  // The machine's own files as they were, and no other file in C:\.
  void reset() {
    platform::Dos& dos = hm.dos();
    std::vector<std::string> names;
    platform::FindState state;
    platform::FindData found;
    for (bool more = dos.findFirst("C:\\*.*", 0, state, found); more; more = dos.findNext(state, found))
      names.push_back(found.name);
    for (const std::string& n : names)
      if (n != "DATA.TXT") dos.remove("C:\\" + n);
    keep("C:\\BIN\\COMMAND.BAT", "@ECHO out > C:\\ESCAPED.TXT\r\n");
    keep("C:\\BIN\\X.BAT", "@ECHO X %1 %2\r\n@IF %1==YES ECHO yes\r\n");
    keep("C:\\DATA.TXT", "text\r\nmore\x1a" "after");
  }
  void keep(const std::string& name, std::string_view bytes) {
    if (hm.dos().readFile(name) != bytes) put(name, bytes);
  }
  // Straight to the host file: the whole-file writes of the system sync the disk.
  void put(const std::string& name, std::string_view bytes) {
    std::optional<std::string> host = hm.dos().hostPath(name);
    if (!host) abort();
    int fd = ::open(host->c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) abort();
    if (::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) abort();
    ::close(fd);
  }
  void run(const std::string& line, const std::vector<std::pair<std::string, std::string>>& files) {
    platform::Dos& dos = hm.dos();
    for (const auto& [name, bytes] : files) put(name, bytes);
    command::CommandProcessor::Options o;
    o.inputFd = o.outputFd = o.errorFd = nul;
    o.batchLineLimit = 200;
    command::CommandProcessor cp(dos, o);
    cp.loadEnvironment({"ZARVEK_DOS_PATH=C:\\BIN"});
    dos.setCurrentDrive('C');
    dos.changeDirectory("C:\\");
    cp.runLine(line);
    for (const auto& [name, bytes] : files) dos.remove(name);
  }
};

Machine& machine() {
  static Machine m;
  return m;
}

constexpr const char* lineForms[] = {
    "IF [X]==YES ECHO yes",        "IF NOT [X]==YES GOTO A",     "IF EXIST [X] ECHO there",
    "FOR %%A IN ([X]) DO ECHO %%A", "FOR %%A IN (a [X] b) DO CALL X %%A", "GOTO [X]",
    "CALL X [X]",                   "X [X] end",                  "SET V=[X]",
    "ECHO [X]",                     "TYPE [X]",                   "COPY [X] C:\\OUT.TXT",
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  Machine& m = machine();
  std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  if (data[0] & 1) {
    // A bracket answer in one of the line forms, then a use of what SET made.
    std::string form = lineForms[(data[0] >> 1) % (sizeof lineForms / sizeof *lineForms)];
    auto parts = shell::splitBracket(form);
    if (!parts) abort();
    std::string line = shell::joinBracketAnswer(*parts, rest);
    std::string batch = "@ECHO OFF\r\n" + line + "\r\nIF %V%==YES ECHO v\r\nX %V%\r\nGOTO END\r\n:A\r\nECHO a\r\n:END\r\n";
    m.run("C:\\MENUDIR\\ITEM", {{"C:\\MENUDIR\\ITEM.BAT", batch}});
    platform::Dos& dos = m.hm.dos();
    if (dos.exists("C:\\ESCAPED.TXT")) abort();  // the answer reached COMMAND
    // Only COPY's own target may appear: an answer redirects nothing.
    platform::FindState state;
    platform::FindData found;
    for (bool more = dos.findFirst("C:\\*.*", 0, state, found); more; more = dos.findNext(state, found))
      if (found.name != "DATA.TXT" && found.name != "OUT.TXT") abort();
    dos.remove("C:\\OUT.TXT");
    return 0;
  }
  // Whole batch files: the input split at NUL bytes into a main batch file,
  // a second one it may CALL or chain to, and a text file.
  std::vector<std::string> pieces(3);
  size_t k = 0;
  for (char c : rest) {
    if (c == '\0' && k + 1 < pieces.size()) {
      ++k;
      continue;
    }
    pieces[k] += c;
  }
  m.run("C:\\MAIN A B \"C D\"", {{"C:\\MAIN.BAT", pieces[0]}, {"C:\\SUB.BAT", pieces[1]}, {"C:\\T.TXT", pieces[2]}});
  m.reset();
  return 0;
}
