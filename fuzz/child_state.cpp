// What a child hands back (its state-return file) and what a parent hands
// down (ZARVEK_CWD_x, ZARVEK_CUR_DRIVE): any bytes leave the machine on an
// existing drive and directories that exist, and the state it hands on comes
// back unchanged.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/Headless.h"

namespace {

struct Fixture {
  platform::HeadlessMachine hm;
  Fixture() {
    hm.addDrive('D');
    hm.dos().makeDirectory("C:\\MENUDIR");
    hm.dos().makeDirectory("C:\\MENUDIR\\SUB");
    hm.dos().makeDirectory("D:\\WORK");
  }
};

void checkSound(platform::Dos& dos) {
  if (!dos.driveExists(dos.currentDrive())) abort();
  for (char d : {'A', 'C', 'D'}) {
    std::string dir = dos.currentDirectory(d);
    if (dir.empty() || dir[0] != '\\') abort();
    if (dir.find("\\..") != std::string::npos || dir.find("\\\\") != std::string::npos) abort();
    if (dos.driveExists(d) && !dos.changeDirectory(std::string(1, d) + ":" + dir)) abort();
  }
}

std::string stateText(const platform::Dos& dos) {
  std::string text;
  for (const auto& [key, value] : dos.stateForChild())
    if (key == "ZARVEK_CUR_DRIVE" || key.rfind("ZARVEK_CWD_", 0) == 0) text += key + "=" + value + "\n";
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Fixture f;
  platform::Dos& dos = f.hm.dos();
  std::string_view input(reinterpret_cast<const char*>(data), size);
  dos.setCurrentDrive('C');
  dos.changeDirectory("C:\\");
  dos.changeDirectory("D:\\");

  // As a state-return file.
  dos.takeStateFromChild(input);
  checkSound(dos);
  std::string handed = stateText(dos);
  dos.takeStateFromChild(handed);
  if (stateText(dos) != handed) abort();  // what is handed on comes back as it was

  // As the environment a parent hands down.
  for (char d = 'A'; d <= 'Z'; ++d) unsetenv((std::string("ZARVEK_CWD_") + d).c_str());
  unsetenv("ZARVEK_CUR_DRIVE");
  size_t i = 0;
  while (i < input.size()) {
    size_t j = input.find('\n', i);
    if (j == std::string_view::npos) j = input.size();
    std::string line(input.substr(i, j - i));
    i = j + 1;
    size_t eq = line.find('=');
    if (eq == std::string::npos || eq == 0 || line.find('\0') != std::string::npos) continue;
    std::string key = line.substr(0, eq);
    if (key == "ZARVEK_CUR_DRIVE" || key.rfind("ZARVEK_CWD_", 0) == 0) setenv(key.c_str(), line.c_str() + eq + 1, 1);
  }
  platform::CriticalErrorHook quiet;
  quiet.install([](const platform::CriticalError&) {});
  platform::Dos::Options o = dos.options();
  o.adoptEnvironment = true;
  platform::Dos child(o, quiet);
  checkSound(child);
  return 0;
}
