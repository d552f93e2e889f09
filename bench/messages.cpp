// Figures of the message store on real files: counting one operator's waiting
// messages, drawing the menu with that count, listing every file and the
// status screen, with no message file in the data directory and with 6,400 of
// them (100 for each of 64 operators). The peers are the plainest reads of
// what each must read: the folder's names alone (readdir), which no count or
// listing can beat, and for the status screen, which must look into every copy
// for its sender, the names and then each file opened and read.
#include <cstdio>
#include <fstream>
#include <string>

#include "bench/FolderPeers.h"

#include "messages/MessageFile.h"
#include "messages/MessageReader.h"
#include "messages/MessageStatus.h"
#include "platform/Headless.h"
#include "screen/Colours.h"
#include "shell/MenuScreen.h"
#include "tests/support/Timing.h"

namespace {

// `figure`: the summary's name for the count, or nothing.
void measure(const char* label, shell::Shell& s, const std::string& folder, const char* figure) {
  // The peer is measured between the rounds of the figure it stands beside, so
  // that both see the same load of a shared machine.
  size_t names = 0;
  double readUs = 0;
  auto peer = [&] { readUs += harness::microsecondsPer(50, [&] { names = bench::namesReadAlone(folder) - 2; }); };
  int count = 0;
  double countUs = 0;
  for (int round = 0; round < 4; ++round) {
    peer();
    countUs += harness::microsecondsPer(50, [&] { count = messages::countWaitingMessages(s); });
  }
  peer();
  readUs /= 5;
  countUs /= 4;
  double menuUs = harness::microsecondsPer(100, [&] {
    shell::drawMenuScreen(s);
    s.session.waitingCount = messages::countWaitingMessages(s);
  });
  double listUs = harness::microsecondsPer(20, [&] { messages::listMessageFiles(s); });
  std::printf(
      "%-22s count of operator 05 (%3d): %9.1f us   menu drawn with it: %9.1f us   "
      "all files listed: %9.1f us   peer, the folder's %zu names read alone: %9.1f us\n",
      label, count, countUs, menuUs, listUs, names, readUs);
  if (figure) std::printf("figure: %s %.1f %.1f\n", figure, countUs, readUs);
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
  measure("no message files:", s, folder, nullptr);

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

  measure("6,400 message files:", s, folder, "message_count");

  // The whole status screen of an operator who sent none of them: every copy
  // is looked at for its sender, none is shown.
  const messages::RecipientGroups groups;
  s.session.operatorNumber = 7;
  double statusUs = 0, filesUs = 0;
  for (int round = 0; round < 3; ++round) {
    filesUs += harness::microsecondsPer(4, [&] { (void)bench::filesReadAlone(folder); });
    statusUs += harness::microsecondsPer(4, [&] {
      m.key(platform::scan::enter, 13);
      m.run([&] { messages::messageStatus(s, groups); });
    });
  }
  statusUs /= 3;
  filesUs /= 3;
  s.session.operatorNumber = 5;
  std::printf("message status screen over 6,400 copies, none of them his: %.1f us   "
              "peer, each copy opened and read alone: %.1f us\n",
              statusUs, filesUs);
  std::printf("figure: status_screen %.1f %.1f\n", statusUs, filesUs);

  // The reader of an operator with one copy, number 050, among them: each
  // free number before it once cost a read of the whole folder.
  s.session.operatorNumber = 0;
  for (int i = 0; i < 100; ++i)
    if (i != 50) (void)m.dos().remove(messages::messageFileName(s.settings, 0, i));
  const double readerUs = harness::microsecondsPer(10, [&] {
    m.key(platform::scan::esc, 27);  // S)top at the first message
    m.run([&] { messages::readMessages(s, false, groups); });
  });
  s.session.operatorNumber = 5;
  std::printf("reader to its first message, the operator's one copy (050) among %d files: %.1f us\n",
              6400 - 99, readerUs);

  double writeUs = harness::microsecondsPer(20, [&] {
    messages::WriteResult r = messages::writeMessageCopy(s, text, everyone, 9, 0);
    messages::deleteMessageCopy(s, 9, r.sequence);
  });
  std::printf("one copy written (number 100 of its recipient) and deleted again: %.1f us\n",
              writeUs);
  return 0;
}
