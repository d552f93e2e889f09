// Figures of the message store on real files: counting one operator's waiting
// messages, and drawing the menu with that count, with no message file in the
// data directory and with 6,400 of them (100 for each of 64 operators). The
// peer is the folder's names read alone, which no count or listing can beat.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "messages/MessageFile.h"
#include "messages/MessageStatus.h"
#include "platform/Headless.h"
#include "screen/Colours.h"
#include "shell/MenuScreen.h"
#include "tests/support/Timing.h"

namespace {

void measure(const char* label, shell::Shell& s, const std::string& folder) {
  size_t names = 0;
  double readUs = harness::microsecondsPer(200, [&] {
    names = 0;
    for (auto it = std::filesystem::directory_iterator(folder); it != std::filesystem::directory_iterator(); ++it) ++names;
  });
  int count = 0;
  double countUs =
      harness::microsecondsPer(200, [&] { count = messages::countWaitingMessages(s); });
  double menuUs = harness::microsecondsPer(100, [&] {
    shell::drawMenuScreen(s);
    s.session.waitingCount = messages::countWaitingMessages(s);
  });
  double listUs = harness::microsecondsPer(20, [&] { messages::listMessageFiles(s); });
  std::printf(
      "%-22s count of operator 05 (%3d): %9.1f us   menu drawn with it: %9.1f us   "
      "all files listed: %9.1f us   peer, the folder's %zu names read alone: %9.1f us\n",
      label, count, countUs, menuUs, listUs, names, readUs);
}

}  // namespace

int main() {
  platform::HeadlessMachine m;
  screen::Toolkit ui{m.machine(), screen::shellColours(true)};
  shell::Shell s{ui};
  (void)m.dos().makeDirectory(
      "C:\\MENUDIR");  // there already or made; the runs below show a failure.
  s.session.operatorNumber = 5;
  s.session.currentMenu = "MAIN";

  const std::string folder = m.hostPathOfDrive('C') + "/MENUDIR/";
  measure("no message files:", s, folder);

  messages::MessageText text;
  text.setLine(0, "A message of one line, as most of them are.");
  const std::string everyone(64, 'X');
  // The files are laid down directly; the store's own writes are timed below.
  const std::string bytes = messages::formatMessageFile(text, everyone, 0, m.now(), 0);
  for (int op = 0; op < 64; ++op)
    for (int i = 0; i < 100; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "MESS%02d.%03d", op, i);
      std::ofstream(folder + name, std::ios::binary) << bytes;
    }

  measure("6,400 message files:", s, folder);

  // The whole status screen of an operator who sent none of them: every copy
  // is looked at for its sender, none is shown.
  const messages::RecipientGroups groups;
  s.session.operatorNumber = 7;
  double statusUs = harness::microsecondsPer(10, [&] {
    m.key(platform::scan::enter, 13);
    m.run([&] { messages::messageStatus(s, groups); });
  });
  s.session.operatorNumber = 5;
  std::printf("message status screen over 6,400 copies, none of them his: %.1f us\n", statusUs);

  double writeUs = harness::microsecondsPer(20, [&] {
    messages::WriteResult r = messages::writeMessageCopy(s, text, everyone, 9, 0);
    messages::deleteMessageCopy(s, 9, r.sequence);
  });
  std::printf("one copy written (number 100 of its recipient) and deleted again: %.1f us\n",
              writeUs);
  return 0;
}
