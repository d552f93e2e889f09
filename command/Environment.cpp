// The command processor's DOS environment (its variables, what a child gets)
// and the prompt's text.
#include "command/CommandProcessor.h"

#include <cstdio>

#include "platform/Clock.h"
#include "platform/Dos.h"
#include "platform/DosText.h"
#include "platform/HostClock.h"

namespace command {

using namespace platform;
using dostext::asciiUpper;

namespace {

// Keeps the DOS variables as an ordered list of name and value pairs, and translates between it
// and the host's environment. Loading sets the host's PATH aside in hostSearchPath_ and stores
// ZARVEK_DOS_PATH as the DOS PATH; building a child's environment reverses that, so a child
// command processor loads the same two paths again. The machine variables recognised here are
// dropped on loading, and dos_ supplies the current state for children. The prompt text is
// expanded from the PROMPT variable in the same list.
bool isMachineVariable(std::string_view key) {
  return key == "ZARVEK_CUR_DRIVE" || key == "ZARVEK_STATE_RETURN" || key == "ZARVEK_ROOT" ||
         key == "ZARVEK_SESSION" || key.rfind("ZARVEK_CWD_", 0) == 0 ||
         key.rfind("ZARVEK_DRIVE_", 0) == 0;
}

std::string twoDigits(int n) {
  char b[8];
  std::snprintf(b, sizeof b, "%02d", n % 100);
  return b;
}

}  // namespace

void CommandProcessor::loadEnvironment(const std::vector<std::string>& hostEnvironment) {
  env_.clear();
  std::string dosPath;
  for (const std::string& entry : hostEnvironment) {
    size_t eq = entry.find('=');
    // An entry without "=" or with nothing before it is dropped; the first "=" splits, so A=B=C
    // gives A the value B=C.
    if (eq == std::string::npos || eq == 0) continue;
    std::string key = entry.substr(0, eq), value = entry.substr(eq + 1);
    if (key == "PATH") {
      hostSearchPath_ = value;
    } else if (key == "ZARVEK_DOS_PATH") {
      // Held back until the loop ends, so that it replaces a host variable spelled "Path" wherever
      // that stood in the list.
      dosPath = value;
    } else if (!isMachineVariable(key)) {
      env_.emplace_back(key, value);
    }
  }
  if (!dosPath.empty()) setVariable("PATH", dosPath);
  // An inherited COMSPEC wins; otherwise it is the DOS path of this program, or its host path when
  // no drive covers it.
  if (!variable("COMSPEC") && !options_.selfFile.empty()) {
    std::optional<std::string> dosName = dos_.dosPathOfHost(options_.selfFile);
    setVariable("COMSPEC", dosName ? *dosName : options_.selfFile);
  }
}

std::optional<std::string> CommandProcessor::variable(std::string_view name) const {
  // The exact spelling goes first because names from the host keep their case, and two may differ
  // in case alone.
  for (const auto& [k, v] : env_)
    if (k == name) return v;
  for (const auto& [k, v] : env_)
    if (equalNoCase(k, name)) return v;
  return std::nullopt;
}

void CommandProcessor::setVariable(std::string_view name, std::string_view value) {
  std::string key = upperCase(name);
  for (size_t i = 0; i < env_.size(); ++i) {
    if (!equalNoCase(env_[i].first, key)) continue;
    if (value.empty())
      env_.erase(env_.begin() + static_cast<long>(i));
    else
      env_[i] = {key, std::string(value)};
    return;
  }
  if (!value.empty()) env_.emplace_back(key, std::string(value));
}

std::vector<std::string> CommandProcessor::childEnvironment(const std::string& stateFile) const {
  std::vector<std::string> out;
  for (const auto& [k, v] : env_) {
    if (equalNoCase(k, "PATH"))
      out.push_back("ZARVEK_DOS_PATH=" + v);
    else
      out.push_back(k + "=" + v);
  }
  // Written even when empty, under the name that the DOS PATH gave up above.
  out.push_back("PATH=" + hostSearchPath_);
  for (const auto& [k, v] : dos_.stateForChild()) out.push_back(k + "=" + v);
  if (!stateFile.empty()) out.push_back("ZARVEK_STATE_RETURN=" + stateFile);
  return out;
}

std::string CommandProcessor::currentDirectoryText(char drive) const {
  return std::string(1, drive) + ":" + dos_.currentDirectory(drive);
}

std::string CommandProcessor::versionText() {
  return std::string(platform::dostext::productName) + " command processor 1.0";
}

std::string CommandProcessor::promptText() const {
  std::string format = variable("PROMPT").value_or("$P$G");
  std::string out;
  // Read once, so that $D and $T in one prompt show the same moment.
  const DateTime now = HostClock().now();
  for (size_t i = 0; i < format.size(); ++i) {
    // A "$" at the very end has no code after it and is copied as it is.
    if (format[i] != '$' || i + 1 >= format.size()) {
      out += format[i];
      continue;
    }
    switch (asciiUpper(format[++i])) {
      case 'P': out += currentDirectoryText(dos_.currentDrive()); break;
      case 'N': out += dos_.currentDrive(); break;
      case 'G': out += '>'; break;
      case 'L': out += '<'; break;
      case 'B': out += '|'; break;
      case 'Q': out += '='; break;
      case '$': out += '$'; break;
      case '_': out += '\n'; break;
      case 'E': out += '\x1b'; break;
      case 'H': out += '\b'; break;
      case 'V':
        out += versionText();
        break;
      case 'D':
        out += twoDigits(now.month) + "-" + twoDigits(now.day) + "-" + std::to_string(now.year);
        break;
      case 'T':
        out += twoDigits(now.hour) + ":" + twoDigits(now.minute) + ":" + twoDigits(now.second);
        break;
      // An unknown code vanishes together with its "$".
      default: break;
    }
  }
  return out;
}

}  // namespace command
