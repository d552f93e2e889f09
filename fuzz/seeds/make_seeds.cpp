// Writes the seed corpus of every fuzz target with the system's own writers:
//   make_seeds CORPUS_DIR
// Each target's seeds go to CORPUS_DIR/<target>/<name>.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "admin/GroupFile.h"
#include "admin/MenuText.h"
#include "installer/MenuBat.h"
#include "messages/MessageFile.h"
#include "shell/LoginDelay.h"
#include "shell/MenuFile.h"
#include "shell/OperatorFile.h"
#include "shell/SessionLog.h"
#include "shell/UsageFile.h"

namespace fs = std::filesystem;

namespace {
fs::path corpus;

// Writes the bytes by length, so a seed may hold zeros, and in binary, so that CR LF pairs reach
// the file unchanged. A seed of the same target and name is overwritten, so names must differ
// within a target; one name under two targets makes two files.
void seed(std::string_view target, std::string_view name, std::string_view bytes) {
  fs::path dir = corpus / target;
  fs::create_directories(dir);
  std::ofstream(dir / name, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

platform::DateTime when(int year, int month, int day, int hour, int minute, int second) {
  platform::DateTime t;
  t.year = year, t.month = month, t.day = day, t.hour = hour, t.minute = minute, t.second = second;
  return t;
}

void refusalCounts() {
  seed("refusal_count", "three", shell::encodeRefusalCount({3, 1700000000000}));
  seed("refusal_count", "none", "");
}

// The menu_text target gives its input to both the text importer and the menu file parser, so one
// page goes out in both forms.
void menuTexts() {
  shell::MenuPage page;
  page.heading = "Front desk";
  page.items[0] = shell::MenuItem{'E', "Editor", std::string(64, 'X'), {"CD \\WORK", "", "nano [File:]"}};
  page.items[4] = shell::MenuItem{'S', "Sales", "X  X", {"CM SALES"}};
  seed("menu_text", "export", admin::exportMenuText("MAIN", page, "5d41402a"));
  seed("menu_text", "menu_file", shell::encodeMenuPage(page));
}

void operatorTables() {
  shell::OperatorTable table;
  table.records[0] = {'Y', "KEYPASS", "Key Operator", ""};
  table.records[3] = {'Y', "BOB", "BOB@ACCOUNTS", ""};
  // The longest values the operator_table target accepts after a load: 20 characters of password
  // and 29 of name.
  table.records[7] = {'N', "ABCDEFGHIJKLMNOPQRST", "ann with a name of 29 letters", ""};
  std::string file(shell::operatorFileSize, '\0');
  // Record k lies at k * operatorRecordSize. Each encoded record fills exactly one slot, so the
  // replace shifts nothing behind it; slots left at their defaults are encoded too.
  for (int k = 0; k < shell::operatorCount; ++k)
    file.replace(static_cast<size_t>(k) * shell::operatorRecordSize, shell::operatorRecordSize,
                 shell::encodeOperatorRecord(table.records[k], when(1993, 6, 15, 9, 30, 0)));
  seed("operator_table", "three_operators", file);
  seed("operator_table", "new_installation", std::string(shell::operatorFileSize, '\0'));
  seed("operator_table", "cut_after_100_bytes", file.substr(0, 100));
}

void menuFiles() {
  shell::MenuPage page;
  page.heading = "OFFICE";
  page.items[0].letter = 'A';
  page.items[0].description = "Word processing";
  page.items[0].allowedMask = std::string(64, 'X');
  page.items[0].commands[0] = "C:";
  page.items[0].commands[1] = "CD \\WP";
  page.items[0].commands[2] = "WP [Document name]";
  page.items[1].letter = 'S';
  page.items[1].description = "Sales menu";
  page.items[1].allowedMask = "X  X";
  page.items[1].commands[0] = "CM SALES";
  seed("menu_file", "office", shell::encodeMenuPage(page));
  seed("menu_file", "previous_menu", shell::encodeMenuPage(shell::previousMenuPage("MAIN")));
  seed("menu_file", "global_message", "Backup tonight at six");
}

void messageFiles() {
  messages::MessageText text;
  text.setLine(0, "The printer in room 4 is out of toner.");
  text.setLine(1, std::string(72, 'x'));
  std::string recipients(64, ' ');
  recipients[3] = recipients[7] = 'X';
  seed("message_file", "two_lines", messages::formatMessageFile(text, recipients, 0, when(1993, 6, 15, 13, 7, 9), 0));
  seed("message_file", "midnight_order2",
       messages::formatMessageFile(text, std::string(64, 'X'), 12, when(2001, 1, 2, 0, 0, 0), 2));
}

void groupFiles() {
  // Marks positions 0, 3 and 7, the same records operatorTables fills.
  seed("group_file", "accounts", admin::encodeGroupFile("X  X   X"));
  seed("group_file", "everyone", admin::encodeGroupFile(std::string(64, 'X')));
}

void sessionLogs() {
  shell::SessionLogEntry e;
  e.menuName = "MAIN";
  e.currentItem = 3;
  e.scrambledPassword = "BOB";
  // Scrambles in place, so it has to come before the entry is encoded; the field holds plain text
  // until here.
  shell::scramblePassword(e.scrambledPassword);
  e.operatorNumber = 3;
  e.projectName = "PROJ1";
  e.operatorName = "BOB";
  e.description = "Word processing";
  e.startTime = 739971000;
  std::string log = shell::encodeSessionLog(e);
  seed("session_log", "item", log);
  seed("session_resume", "item", log);
  e.description = std::string(shell::atMenuDescription);
  e.projectName.clear();
  seed("session_resume", "at_menu", shell::encodeSessionLog(e));
}

void usageFiles() {
  // The key is a two-digit operator number, a dash and the project: 03-PROJ1 is operator 3, and
  // 00- is operator 0 with no project. The last two arguments are the start time and the seconds
  // used.
  std::string file = shell::encodeUsageRecord("03-PROJ1", "Word processing", 739971000, 11) +
                     shell::encodeUsageRecord("00-", "Spreadsheet", 739972000, 3600);
  seed("usage_file", "two_records", file);
}

void bootFiles() {
  std::string dir = installer::installDirectoryOf('C');
  seed("batch_line", "menu_bat", installer::menuBatBytes(dir, installer::shellOptionText(true, true)));
  seed("batch_line", "mtmp_bat", "ECHO OFF\r\nCLS\r\nC:\r\nCD \\WP\r\nWP \"a;b\" > out.txt\r\nC:\\MENU\r\n");
  seed("batch_line", "for_copy", "FOR %%F IN (*.TXT A.DOC) DO COPY %%F C:\\BACKUP\\*.BAK\r\nCOPY A+B C /B\r\nTYPE X > PRN\r\n");
  // batch_file: an even first byte, then a main batch file, a second one and a
  // text file split at NUL bytes; an odd one, then a bracket answer.
  using namespace std::string_literals;
  // The s suffix keeps the whole literal: as a plain char pointer it would end at its first
  // character, the zero byte, and the seed would be empty. That zero is also the even first byte;
  // the later ones divide the files.
  seed("batch_file", "labels_for_call",
       "\0@ECHO OFF\r\n:A\r\nSHIFT\r\nIF \"%1\"==\"\" GOTO END\r\nFOR %%V IN (%1 *.TXT) DO CALL SUB %%V\r\n"
       "GOTO A\r\n:END\r\nCOPY T.TXT+DATA.TXT J.TXT /A\r\nTYPE J.TXT > NUL\r\n\0@ECHO %1 >> OUT.TXT\r\n\0line\r\n\x1a"s);
  seed("batch_file", "answer_if", "\x01YES==YES GOTO A");
  // The literal is split because A is a hex digit and would otherwise be read as part of the
  // escape before it.
  seed("batch_file", "answer_for", "\x09" "A) DO COMMAND (");
  installer::AutoexecEdit e = installer::editAutoexec(std::string_view("PROMPT $P$G\r\nPATH C:\\DOS\r\nMENU\r\n"), 'C');
  seed("autoexec", "with_menu_line", "PROMPT $P$G\r\nPATH C:\\DOS\r\nMENU\r\n");
  seed("autoexec", "installed", e.bytes);
}

void documents() {
  // The 120 dashes exceed the 79-character line and divide into 79 and 41. The form feed stands
  // first in its line, the only place printedDocument looks for one.
  std::string doc = "VANDRELLOCK\r\n\r\n" + std::string(120, '-') + "\r\n\f\r\nChapter 2\r\n\x1a";
  seed("document", "two_pages", doc);
}

void keys() {
  seed("key_decoder", "up", "\x1b[A");
  // A press and a release of button 0 at column 10, row 5, in SGR mouse form, told apart by the
  // final M or m.
  seed("key_decoder", "click", "\x1b[<0;10;5M\x1b[<0;10;5m");
  seed("key_decoder", "fkeys", "\x1bOP\x1b[15;3~abc\r");
}
}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_seeds CORPUS_DIR\n");
    return 2;
  }
  // Has to come before the writers, since seed builds every path from it; their own order is free,
  // as no two write the same file.
  corpus = argv[1];
  operatorTables();
  menuFiles();
  messageFiles();
  groupFiles();
  sessionLogs();
  usageFiles();
  bootFiles();
  documents();
  keys();
  refusalCounts();
  menuTexts();
  return 0;
}
