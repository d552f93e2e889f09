// Figures of one data directory read through a network mount (a local sshfs
// mount to a local sshd, as root) beside the same folder read directly: the
// waiting-message count of an operator with 451 messages, the menu drawn with
// it, and the folder's names read alone; the status screen of an operator who
// sent none of them, which must open each, beside the files read alone.
// Without root, sshfs or FUSE it says why and measures nothing.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/FolderPeers.h"
#include "messages/MessageFile.h"
#include "messages/MessageStatus.h"
#include "platform/Headless.h"
#include "screen/Colours.h"
#include "shell/MenuScreen.h"
#include "tests/support/LocalSshfs.h"
#include "tests/support/Timing.h"

namespace {

void measure(const char* label, const std::string& root, int rounds) {
  platform::HeadlessMachine m(root, "bench");
  screen::Toolkit ui{m.machine(), screen::shellColours(true)};
  shell::Shell s{ui};
  s.session.operatorNumber = 5;
  s.session.currentMenu = "MAIN";
  const std::string folder = root + "/C/MENUDIR";
  size_t names = 0;
  const double readUs = harness::microsecondsPer(rounds, [&] { names = bench::namesReadAlone(folder) - 2; });
  int count = 0;
  const double countUs = harness::microsecondsPer(rounds, [&] { count = messages::countWaitingMessages(s); });
  const double menuUs = harness::microsecondsPer(rounds, [&] {
    shell::drawMenuScreen(s);
    s.session.waitingCount = messages::countWaitingMessages(s);
  });
  std::printf("%-16s count of operator 05 (%3d): %9.1f us   menu drawn with it: %9.1f us   "
              "peer, the folder's %zu names read alone: %9.1f us\n",
              label, count, countUs, menuUs, names, readUs);
  const messages::RecipientGroups groups;
  s.session.operatorNumber = 7;
  const int screens = rounds < 10 ? 3 : 10;
  const double statusUs = harness::microsecondsPer(screens, [&] {
    m.key(platform::scan::enter, 13);
    m.run([&] { messages::messageStatus(s, groups); });
  });
  const double filesUs = harness::microsecondsPer(screens, [&] { (void)bench::filesReadAlone(folder); });
  std::printf("%-16s status screen, none his: %9.1f us   peer, each copy opened and read alone: %9.1f us\n",
              label, statusUs, filesUs);
}

}  // namespace

int main() {
  harness::LocalSshfs mount;
  if (std::string why = mount.start(); !why.empty()) {
    std::printf("not measured: %s\n", why.c_str());
    return 0;
  }
  const std::string data = mount.share + "/C/MENUDIR";
  std::filesystem::create_directories(data);
  std::filesystem::create_directories(mount.share + "/A");
  messages::MessageText text;
  text.setLine(0, "A message of one line, as most of them are.");
  const std::string bytes = messages::formatMessageFile(text, std::string(64, ' '), 0, platform::DateTime{1993, 6, 15}, 0);
  for (int i = 0; i < 451; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "MESS05.%03d", i);
    std::ofstream(data + "/" + name, std::ios::binary) << bytes;
  }
  // All of it the mount's account's, as a share's files would be.
  for (const auto& e : std::filesystem::recursive_directory_iterator(mount.share))
    if (lchown(e.path().c_str(), mount.uid, mount.gid) != 0) return 1;
  if (lchown(mount.share.c_str(), mount.uid, mount.gid) != 0) return 1;

  measure("local folder:", mount.share, 200);
  measure("over the mount:", mount.mnt, 20);
  return 0;
}
