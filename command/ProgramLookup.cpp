// Where the command processor finds a program: as .COM, .EXE, .BAT or
// executable in the current directory, then along the DOS PATH, then on the
// host's PATH.
#include "command/CommandProcessor.h"

#include <algorithm>

#include "platform/Dos.h"
#include "platform/DosText.h"
#include "platform/FileFacts.h"
#include "platform/FileSystem.h"

namespace command {

using namespace platform;

namespace {

bool isExecutableFile(host::FileSystem& fs, const std::string& path) {
  std::optional<host::FileFacts> file = host::look(fs, path);
  return file && file->isRegular() && host::mayExecute(path);
}

bool isRegularFile(host::FileSystem& fs, const std::string& path) {
  std::optional<host::FileFacts> file = host::look(fs, path);
  return file && file->isRegular();
}

}  // namespace

std::optional<CommandProcessor::Program> CommandProcessor::tryProgramName(const std::string& dosName) {
  // The batch file the menu handed over is there even where this account
  // cannot see it (a shared machine's session folder).
  if (handedFd_) {
    std::string full = dos_.fullDosPath(dosName);
    if (equalNoCase(full, handedPath_) || equalNoCase(full + ".BAT", handedPath_))
      return Program{Program::Kind::batch, handedPath_, {}};
  }
  auto hostFileOf = [this](const std::string& name) -> std::optional<std::string> {
    std::optional<std::string> host = dos_.hostPath(name);
    if (!host || !isRegularFile(dos_.fileSystem(), *host)) return std::nullopt;
    return host;
  };
  std::string ext = extensionOf(dosName);
  // One listing of the folder tells which of NAME.COM, NAME.EXE, NAME.BAT and
  // NAME are there; looking each up in turn lists the folder again for every
  // miss. Only for a plain 8.3 name: an alias or a long name is looked up as ever.
  std::optional<std::vector<std::string>> present;
  const std::string base = fileNameOf(dosName);
  if (ext.empty() && !base.empty() && dostext::isValid83(base) &&
      base.find_first_of("~?*") == std::string::npos)
    present = dos_.findNames(dosName + ".*");
  auto mayBeThere = [&](const std::string& name) {
    return !present || std::find(present->begin(), present->end(), name) != present->end();
  };
  if (ext.empty()) {
    for (std::string_view e : {".COM", ".EXE", ".BAT"}) {
      std::string candidate = dosName + std::string(e);
      if (!mayBeThere(base + std::string(e))) continue;
      if (std::optional<std::string> host = hostFileOf(candidate)) {
        Program p{e == ".BAT" ? Program::Kind::batch : Program::Kind::system,
                  dos_.fullDosPath(candidate), *host};
        return p;
      }
    }
  }
  if (ext.empty() && !mayBeThere(base)) return std::nullopt;
  std::optional<std::string> host = hostFileOf(dosName);
  if (!host) return std::nullopt;
  if (ext == "BAT") return Program{Program::Kind::batch, dos_.fullDosPath(dosName), *host};
  if (ext == "COM" || ext == "EXE") return Program{Program::Kind::system, dos_.fullDosPath(dosName), *host};
  if (isExecutableFile(dos_.fileSystem(), *host)) return Program{Program::Kind::host, dos_.fullDosPath(dosName), *host};
  return std::nullopt;
}

std::optional<CommandProcessor::Program> CommandProcessor::findProgram(std::string_view name) {
  std::string n(name);
  if (n.empty() || n.find('\0') != std::string::npos) return std::nullopt;
  bool hasPlace = n.find_first_of(":\\") != std::string::npos;
  if (std::optional<Program> p = tryProgramName(n)) return p;
  if (hasPlace) return std::nullopt;
  std::string dosPath = variable("PATH").value_or("");
  size_t i = 0;
  while (i < dosPath.size()) {
    size_t j = dosPath.find(';', i);
    if (j == std::string::npos) j = dosPath.size();
    std::string dir(trimBlanks(std::string_view(dosPath).substr(i, j - i)));
    i = j + 1;
    if (dir.empty()) continue;
    if (dir.back() != '\\' && dir.back() != ':') dir += '\\';
    if (std::optional<Program> p = tryProgramName(dir + n)) return p;
  }
  // The host's PATH last: programs of the host (an editor, a monitor) by their
  // host names, as typed or in small letters.
  if (n.find('/') != std::string::npos) return std::nullopt;
  std::string lower = n;
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  i = 0;
  while (i <= hostSearchPath_.size()) {
    size_t j = hostSearchPath_.find(':', i);
    if (j == std::string::npos) j = hostSearchPath_.size();
    std::string dir = hostSearchPath_.substr(i, j - i);
    i = j + 1;
    if (dir.empty() || dir[0] != '/') continue;  // never the working directory by accident
    if (isExecutableFile(dos_.fileSystem(), dir + "/" + n)) return Program{Program::Kind::host, {}, dir + "/" + n};
    if (lower != n && isExecutableFile(dos_.fileSystem(), dir + "/" + lower)) return Program{Program::Kind::host, {}, dir + "/" + lower};
  }
  return std::nullopt;
}

}  // namespace command
