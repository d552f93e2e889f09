// Figures of the message store on real files: counting one operator's waiting
// messages, and drawing the menu with that count, with no message file in the
// data directory and with 6,400 of them (100 for each of 64 operators).
#include <cstdio>
#include <fstream>
#include <string>

#include "messages/MessageFile.h"
#include "platform/Headless.h"
#include "screen/Colours.h"
#include "shell/MenuScreen.h"
#include "tests/support/Timing.h"

namespace {

void measure(const char* label, shell::Shell& s) {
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
      "all files listed: %9.1f us\n",
      label, count, countUs, menuUs, listUs);
}

}  // namespace

int main() {
  platform::HeadlessMachine m;
  screen::Toolkit ui{m.machine(), screen::shellColours(true)};
  shell::Shell s{ui};
  m.dos().makeDirectory("C:\\MENUDIR");
  s.session.operatorNumber = 5;
  s.session.currentMenu = "MAIN";

  measure("no message files:", s);

  messages::MessageText text;
  text.setLine(0, "A message of one line, as most of them are.");
  const std::string everyone(64, 'X');
  // The files are laid down directly; the store's own writes are timed below.
  const std::string bytes = messages::formatMessageFile(text, everyone, 0, m.now(), 0);
  const std::string folder = m.hostPathOfDrive('C') + "/MENUDIR/";
  for (int op = 0; op < 64; ++op)
    for (int i = 0; i < 100; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "MESS%02d.%03d", op, i);
      std::ofstream(folder + name, std::ios::binary) << bytes;
    }

  measure("6,400 message files:", s);

  double writeUs = harness::microsecondsPer(20, [&] {
    messages::WriteResult r = messages::writeMessageCopy(s, text, everyone, 9, 0);
    messages::deleteMessageCopy(s, 9, r.sequence);
  });
  std::printf("one copy written (number 100 of its recipient) and deleted again: %.1f us\n",
              writeUs);
  return 0;
}
