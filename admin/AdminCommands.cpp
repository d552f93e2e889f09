/*
 * Carries out the operator and menu subcommands on a machine's data files without any screens.
 * runAdminCommand builds a Run from the machine's own start settings, matches the first two words
 * against a table, parses the rest and hands over to one handler. A handler checks its own
 * arguments, loads the operator table and then passes letIn, in that order, because the key
 * password that letIn compares is in that table. After that it lists or changes, and a change
 * reaches the audit trail once its write has succeeded. Results go out through the caller's
 * CommandIo and a CommandStatus, so no handler touches the process's own streams or ends it.
 */
#include "admin/AdminCommands.h"

#include <algorithm>
#include <cstdio>

#include "admin/MenuText.h"
#include "admin/OperatorEditor.h"
#include "platform/Cp437.h"
#include "platform/DosText.h"
#include "platform/HostAccount.h"
#include "screen/TextHelpers.h"
#include "shell/Audit.h"
#include "shell/LoginDelay.h"
#include "shell/MenuFile.h"
#include "shell/OperatorFile.h"
#include "shell/Startup.h"

namespace admin {

namespace {

using platform::AuditFacility;
using shell::AuditFields;
namespace dostext = platform::dostext;

constexpr size_t menuTextLimit = 1 << 20;  // far above any menu's text
constexpr const char* bootBatch = "C:\\MENU.BAT";

// Written by hand, apart from the table in runAdminCommand: a subcommand or option added there
// needs its lines here too.
constexpr std::string_view helpText =
    "  operator list [--json]       the operators: number, name, own-password flag,\n"
    "                               last change (never a password)\n"
    "  operator set N [--name NAME] [--own-password yes|no]\n"
    "                               set operator N's password (asked twice without\n"
    "                               echo on a terminal, else one line of standard\n"
    "                               input; empty keeps it); 00 is the key password\n"
    "  operator delete N            delete operator N, withdraw him from every menu\n"
    "                               and remove his waiting messages\n"
    "  menu list [--json]           the menu files with their headings\n"
    "  menu export NAME             menu NAME as text to read, edit and diff\n"
    "  menu import NAME [FILE]      that text back (from FILE or standard input),\n"
    "                               checked as the menu editor checks it\n";

// One run of a subcommand: what it was given and what it reaches.
struct Run {
  // References, not copies: the CommandIo and the CommandMachine must outlive the Run, which holds
  // because a Run is a local variable of the call that was given them.
  const CommandIo& io;
  const CommandMachine& machine;
  // The third member on purpose: Run{io, machine, settings} fills the members in their order of
  // declaration, and caller then takes its default. A member put in between would break both
  // places that build a Run.
  shell::ShellSettings settings;
  // Asked once when the Run is built, so the account that letIn judges is the same one that the
  // audit trail names.
  platform::host::Account caller = platform::host::realAccount();

  shell::DataFiles files() const { return shell::DataFiles{machine.dos, machine.clock, settings}; }
  std::string root() const { return machine.dos.options().root; }
  // For messages alone; the paths that are opened come from settings.dataPath.
  std::string dataDirectory() const {
    return std::string(1, settings.dataDrive) + ":" + settings.dataDirectory;
  }

  // Hands back the status it was given, so that a handler can report and leave in one statement.
  // The line feed is added here, so `line` comes without one. Loops also call it and go on,
  // keeping the returned status for the end.
  CommandStatus fail(CommandStatus status, const std::string& line) const {
    io.err("zarvek: " + line + "\n");
    return status;
  }
  // Leaves the exit status alone. It writes to standard error so that standard output holds
  // nothing but the listing or the menu text.
  void note(const std::string& line) const { io.err("zarvek: " + line + "\n"); }

  // A change on the audit trail: who ran the command, then `fields`.
  void audit(std::string_view what, AuditFields fields,
             AuditFacility facility = AuditFacility::user) const {
    // The caller's name and uid come first in the record, ahead of the fields the handler gives.
    AuditFields all = {{"by", caller.name}, {"uid", std::to_string(caller.uid)}};
    for (auto& f : fields) all.push_back(std::move(f));
    machine.audit.record(platform::AuditEvent{facility, std::string(what), std::move(all)});
  }
};

// The options and words after the subcommand's own words.
struct Arguments {
  std::vector<std::string> words;
  bool json = false;
  // Unset means the option was not given and the value stays as it is. That differs from an empty
  // value: `--name=` sets an empty string here, and operatorSet then empties the name.
  std::optional<std::string> name, ownPassword;
  std::string problem;  // a wrong option: the usage line
};

// `from` is the index of the first argument after the subcommand's own words. `listing` admits
// --json and `settable` admits --name and --own-password; where a flag is off, its options are
// reported as unknown. `operator set 5 --name=ANNA` gives words {"5"} and name "ANNA". Parsing
// stops at the first problem.
Arguments parseArguments(const std::vector<std::string>& args, size_t from, bool listing, bool settable) {
  Arguments a;
  for (size_t i = from; i < args.size(); ++i) {
    const std::string& w = args[i];
    // Tries one option in both spellings, `--name X` and `--name=X`. True means that the word was
    // this option, even when its value is missing, so that the chain below does not go on to call
    // it unknown.
    auto value = [&](std::string_view option, std::optional<std::string>& into) {
      const std::string o(option);
      if (w == o) {
        if (i + 1 >= args.size()) {
          a.problem = o + " needs a value";
          return true;
        }
        // Steps the outer loop's index past the value. The next argument is taken whatever it
        // looks like, so `--name --json` gives the name "--json".
        into = args[++i];
        return true;
      }
      // With position 0 rfind can match at the start alone, which makes this a prefix test. The
      // value may hold further equals signs: `--name=A=B` gives "A=B".
      if (w.rfind(o + "=", 0) == 0) {
        into = w.substr(o.size() + 1);
        return true;
      }
      return false;
    };
    if (listing && w == "--json") {
      a.json = true;
    } else if (settable && (value("--name", a.name) || value("--own-password", a.ownPassword))) {
      if (!a.problem.empty()) return a;
    } else if (w == "--") {
      // Everything after `--` is a plain word, even with a leading dash. The index runs to the end
      // here, so the outer loop ends as well.
      for (++i; i < args.size(); ++i) a.words.push_back(args[i]);
    } else if (w.size() > 1 && w[0] == '-') {
      // A lone `-` does not get here, as it is one character long; it is kept as a word, which
      // menuImport takes for standard input.
      a.problem = "unknown option '" + w + "'";
      return a;
    } else {
      a.words.push_back(w);
    }
  }
  return a;
}

// The data directory and start menu from the machine's MENU.BAT (its line
// that starts ZARVEK with the start path); C:\MENUDIR\ and MAIN without one.
shell::ShellSettings machineSettings(platform::Dos& dos) {
  shell::ShellSettings settings;
  auto bytes = dos.readFile(bootBatch, 4096);
  // No boot batch is no error: the defaults stand, and machineProblem judges later whether they
  // lead to a data directory.
  if (!bytes) return settings;
  std::string_view text = *bytes;
  // Takes one line off the front of `text` on each turn; a last line without a line feed leaves an
  // empty view and ends the loop. The views point into `bytes`, which has to stay alive until
  // then.
  while (!text.empty()) {
    const size_t lf = text.find('\n');
    std::string_view line = dostext::trimBlanks(text.substr(0, lf));
    text = lf == std::string_view::npos ? std::string_view() : text.substr(lf + 1);
    // Trimmed a second time because blanks may stand before the carriage return, where the first
    // trim could not reach them.
    if (!line.empty() && line.back() == '\r') line = dostext::trimBlanks(line.substr(0, line.size() - 1));
    const size_t blank = line.find_first_of(" \t");
    // A line of a single word carries no start path, so even a bare ZARVEK is passed over and the
    // search goes on.
    if (blank == std::string_view::npos) continue;
    const std::string program = dostext::upperCased(line.substr(0, blank));
    // The last six characters of the program word, so that a path in front does not matter:
    // C:\ZARVEK has nine characters and leaves ZARVEK from the fourth on. A shorter word is taken
    // whole, which keeps the subtraction from wrapping.
    const std::string_view tail = std::string_view(program).substr(program.size() >= 6 ? program.size() - 6 : 0);
    if (tail != "ZARVEK" && program.find("ZARVEK.EXE") == std::string::npos) continue;
    std::string_view rest = dostext::trimBlanks(line.substr(blank));
    // Just the first word after the program is the start path; further parameters are cut off.
    // When no blank follows, find_first_of gives npos and the whole rest is taken.
    shell::splitStartPath(rest.substr(0, rest.find_first_of(" \t")), settings);
    // The first line that fits decides; later ones are not looked at.
    break;
  }
  return settings;
}

// Why the machine cannot be used at all, or nothing.
std::optional<std::string> machineProblem(Run& r) {
  platform::Dos& dos = r.machine.dos;
  if (!dos.driveExists('C'))
    return r.root() + " is no machine root: it has no drive C (zarvek --make makes one)";
  // INSTALL.EXE serves as the mark of a data directory: an existing directory without it is turned
  // down as well.
  const std::string installer = r.settings.dataPath("INSTALL.EXE");
  if (!dos.driveExists(r.settings.dataDrive) || !dos.hostPath(installer) || !dos.exists(installer))
    return "the data directory " + r.dataDirectory() + " of " + r.root() +
           " is not there (no INSTALL.EXE in it)";
  return std::nullopt;
}

// MENU.DAT loaded as the log-in screen loads it; made when `mayMake` and it
// is missing (a listing makes nothing: a missing table lists no operator).
// Why it cannot serve, or nothing.
std::optional<std::string> loadOperators(Run& r, shell::OperatorTable& table, bool mayMake) {
  const std::string path = r.settings.dataPath("MENU.DAT");
  if (!mayMake && !r.machine.dos.exists(path)) {
    // Replaces whatever the caller's table held, so that a missing file and an empty table look
    // the same to the handlers.
    table = shell::OperatorTable{};
    return std::nullopt;
  }
  // The outcome comes back in table.state, which the switch turns into words; the records count
  // for nothing until that has been looked at.
  shell::loadOperatorTable(r.files(), table);
  using State = shell::OperatorFileState;
  switch (table.state) {
    case State::readWrite: return std::nullopt;
    case State::readOnly:
      // A read-only table is good enough for callers that just read it. menuImport is one of them:
      // it writes a menu file, not MENU.DAT, so it asks with mayMake false.
      if (!mayMake) return std::nullopt;
      return path + " is read-only: nothing can be changed";
    case State::unreadable: return path + " cannot be read";
    case State::notCreated: return path + " is missing and cannot be made (a read-only or full disk?)";
    case State::noDataDirectory: return "the data directory " + r.dataDirectory() + " is not there";
    case State::missing:
      return path + " is missing or empty where menus, groups, messages or usage files show the data directory in "
                    "use: restore it (nothing is made)";
    case State::noKeyPassword: return "the shared machine has no key password: root sets one (operator set 00)";
  }
  return std::nullopt;
}

// Root and the machine's owner may; anyone else gives the key password, as
// the key operator logs in, and a refusal costs the log-in screen's delay.
CommandStatus letIn(Run& r, const shell::OperatorTable& table) {
  // Nothing when the owner cannot be told; then uid 0 alone passes without a password.
  const std::optional<unsigned> owner = platform::host::ownerOf(r.root());
  if (r.caller.uid == 0 || (owner && *owner == r.caller.uid)) return CommandStatus::done;
  // Must come before the prompt: with an empty key password, an empty line typed below would
  // compare equal and let the caller in.
  if (table.keyPassword().empty())
    return r.fail(CommandStatus::refused, "only root and the owner of " + r.root() +
                                              " may: its operators have no key password");
  const shell::DataFiles files = r.files();
  // A refusal just before (this command killed while it waited, say) still counts.
  const shell::RefusalCount before = shell::readRefusalCount(files);
  // Serves out what is left of an earlier delay before the prompt appears. `before` is kept,
  // because a refusal now is counted on from it.
  if (const int64_t wait = shell::remainingRefusalDelayMs(before, shell::clockMs(r.machine.clock)); wait > 0)
    r.io.pause(wait);
  // End of input gives nothing, which goes the same way as a wrong password: it is counted,
  // recorded and delayed, and just the last message differs.
  const std::optional<std::string> typed = r.io.readPassword("Key password: ");
  // Only the typed side is put in capitals, as storedPassword has already done so to what
  // operatorSet writes.
  if (typed && dostext::upperCased(*typed) == table.keyPassword()) {
    shell::clearRefusalCount(files);
    r.audit("command let in with the key password", {}, AuditFacility::authpriv);
    return CommandStatus::done;
  }
  // Counted and recorded ahead of the pause, so that a command ended during the wait has left both
  // behind.
  const shell::RefusalCount now = shell::noteRefusedPassword(files, before);
  r.audit("key password refused", {{"in-a-row", std::to_string(now.count)}}, AuditFacility::authpriv);
  r.io.pause(shell::refusalDelayMs(now.count));
  return r.fail(CommandStatus::refused, typed ? "wrong key password" : "no key password given");
}

// One or two digits, so "7" and "07" are the same operator. "63" runs 0, 6, 63. Signs, blanks and
// the empty word are refused, and the limit of two digits keeps n at 99 or below, far from
// overflow, before it is held against operatorCount.
std::optional<int> operatorNumber(std::string_view word) {
  if (word.empty() || word.size() > 2) return std::nullopt;
  int n = 0;
  for (char c : word) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
  }
  if (n >= shell::operatorCount) return std::nullopt;
  return n;
}

std::string jsonString(std::string_view utf8) {
  std::string out = "\"";
  for (char c : utf8) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 32 || u == 0x7f) {
      out += screen::formatted("\\u%04x", u);
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// A text of MENU.DAT or a menu file, shown: code page 437 as UTF-8, control
// characters as blanks, so that no listing carries a terminal control.
std::string shown(std::string_view cp437) {
  // Changed byte for byte before the conversion, so the number of characters stays that of the
  // stored text, on which operatorList's padding relies.
  std::string clean(cp437);
  for (char& c : clean)
    if (static_cast<unsigned char>(c) < 32 || c == 0x7f) c = ' ';
  return platform::cp437ToUtf8(clean);
}

// ---------------------------------------------------------------- operators

CommandStatus operatorList(Run& r, const Arguments& a) {
  if (!a.words.empty()) return r.fail(CommandStatus::usage, "operator list takes no argument");
  shell::OperatorTable table;
  if (auto problem = loadOperators(r, table, false)) return r.fail(CommandStatus::noMachine, *problem);
  if (CommandStatus s = letIn(r, table); s != CommandStatus::done) return s;
  std::string out = a.json ? "[" : "NO  NAME                           PASSWORD  OWN-PASSWORD  CHANGED\n";
  bool first = true;
  for (int k = 0; k < shell::operatorCount; ++k) {
    const shell::OperatorRecord& op = table.records[static_cast<size_t>(k)];
    const bool set = !op.password.empty();
    // The password alone decides whether a number is in use: a record that has a name but no
    // password is left out.
    if (!set && k != 0) continue;  // no operator; the key operator is always listed
    const bool own = op.ownPassword == 'Y';
    const std::string changed = set ? op.lastChange : "";
    if (a.json) {
      out += first ? "\n" : ",\n";
      out += screen::formatted("  {\"number\": %d, \"name\": ", k) + jsonString(shown(op.name)) +
             ", \"password\": " + (set ? "true" : "false") + ", \"ownPassword\": " +
             (own ? "true" : "false") + ", \"lastChange\": " + jsonString(shown(changed)) + "}";
    } else {
      // Counted on the stored text, one byte a character, and not on the UTF-8, where an accented
      // letter would take several bytes and shift the columns. The cap at 30 leaves at least one
      // blank after the name: ANNA gets 31 - 4 = 27 blanks, a name of 30 gets one.
      const size_t width = std::min<size_t>(op.name.size(), 30);
      out += screen::formatted("%02d  ", k) + shown(op.name) + std::string(31 - width, ' ') +
             (set ? "set       " : "none      ") +
             (k == 0 ? "-             " : own ? "yes           " : "no            ") + shown(changed) + "\n";
    }
    first = false;
  }
  if (a.json) out += first ? "]\n" : "\n]\n";
  r.io.out(out);
  return CommandStatus::done;
}

// The text a password is stored as, as F1's field takes it: capitals,
// trailing blanks dropped; or why MENU.DAT cannot hold it.
std::optional<std::string> storedPassword(std::string_view typed, std::string& problem) {
  // Capitals and trimming come before the length test, so trailing blanks do not count against the
  // limit: "secret  " becomes SECRET. An empty result is no problem here; operatorSet decides what
  // it means.
  std::string p = dostext::upperCased(typed);
  screen::trimTrailingSpaces(p);
  if (p.size() > static_cast<size_t>(passwordWidth)) {
    problem = screen::formatted("a password has at most %d characters", passwordWidth);
    return std::nullopt;
  }
  for (char c : p) {
    const int code = static_cast<unsigned char>(c);
    if (code < passwordLowest || code > passwordHighest) {
      problem = "a password holds blanks, letters, digits and the signs ! to @ only: MENU.DAT "
                "cannot hold [ \\ ] ^ _ ` { | } ~ or anything beyond ASCII";
      return std::nullopt;
    }
  }
  return p;
}

// Unlike a password, a name keeps its case and its trailing blanks. An empty name passes. The
// length is counted in bytes, and the codes are compared unsigned so that bytes above 127 fall
// beyond the upper bound.
std::optional<std::string> nameProblem(std::string_view name) {
  if (name.size() > static_cast<size_t>(nameWidth))
    return screen::formatted("a name has at most %d characters", nameWidth);
  for (char c : name) {
    const int code = static_cast<unsigned char>(c);
    if (code < nameLowest || code > nameHighest)
      return std::string("a name holds the characters of codes 32 to 122 only (no {, |, }, ~ "
                         "and nothing beyond ASCII)");
  }
  return std::nullopt;
}

// Refuses what F1 refuses to leave: a password shared, operators without a
// key password. A table that was refused already (a damaged file) may be
// mended step by step: only a change that makes it refused is refused.
std::string refusalWords(LeaveRefusal refusal) {
  switch (refusal) {
    case LeaveRefusal::duplicateKeyPassword:
    case LeaveRefusal::duplicatePassword: return "two operators would share one password";
    case LeaveRefusal::keyPasswordNeeded: return "operators need the key password (operator 00) set first";
    case LeaveRefusal::none: break;
  }
  return {};
}

// Looks at the table before and after the change. If two operators already share a password,
// renaming one of them still passes, although the table is refused afterwards too; operatorSet
// then adds a note about it.
std::optional<std::string> tableRefusal(const shell::OperatorTable& before, const shell::OperatorTable& after) {
  const LeaveRefusal now = leaveRefusal(after);
  if (now == LeaveRefusal::none || leaveRefusal(before) != LeaveRefusal::none) return std::nullopt;
  return refusalWords(now);
}

// Turns the outcome of writing MENU.DAT into an exit status. `merged` counts as success just as
// `written` does. `what` is the subject of the message, as in "operator 05 was changed at another
// terminal meanwhile: the change not saved".
CommandStatus saved(Run& r, shell::SaveOutcome outcome, int k, const std::string& what) {
  switch (outcome) {
    case shell::SaveOutcome::written:
    case shell::SaveOutcome::merged: return CommandStatus::done;
    case shell::SaveOutcome::refused:
      return r.fail(CommandStatus::changedElsewhere,
                    screen::formatted("operator %02d was changed at another terminal meanwhile: ", k) +
                        what + " not saved");
    case shell::SaveOutcome::failed: break;
  }
  return r.fail(CommandStatus::noMachine, r.settings.dataPath("MENU.DAT") + " cannot be written: " + what +
                                              " not saved");
}

// Words and options are checked before any file is loaded or password asked, so a usage error
// changes nothing. When passwords come from standard input, a caller who needs the key password
// gives it on the first line, and the new password follows on the next.
CommandStatus operatorSet(Run& r, const Arguments& a) {
  if (a.words.size() != 1) return r.fail(CommandStatus::usage, "operator set takes one operator number, 00 to 63");
  const std::optional<int> number = operatorNumber(a.words[0]);
  if (!number) return r.fail(CommandStatus::usage, "'" + a.words[0] + "' is no operator number (00 to 63)");
  const int k = *number;
  if (a.name)
    if (auto p = nameProblem(*a.name)) return r.fail(CommandStatus::usage, *p);
  // Stays unset without the option, which later means that the flag is not touched.
  std::optional<char> own;
  if (a.ownPassword) {
    if (*a.ownPassword == "yes") own = 'Y';
    else if (*a.ownPassword == "no") own = 'N';
    else return r.fail(CommandStatus::usage, "--own-password is yes or no");
    if (k == 0) return r.fail(CommandStatus::usage, "the key operator (00) has no own-password flag");
  }

  shell::OperatorTable table;
  if (auto problem = loadOperators(r, table, true)) return r.fail(CommandStatus::noMachine, *problem);
  if (CommandStatus s = letIn(r, table); s != CommandStatus::done) return s;

  const std::string whose = k == 0 ? std::string("the key password") : screen::formatted("operator %02d's password", k);
  std::optional<std::string> typed = r.io.readPassword("New " + whose + ": ");
  // End of input is an error, while an empty line is an answer: it keeps the present password.
  if (!typed) return r.fail(CommandStatus::badInput, "no password given");
  std::string problem;
  std::optional<std::string> password = storedPassword(*typed, problem);
  if (!password) return r.fail(CommandStatus::badInput, problem);
  if (r.io.passwordsFromTerminal) {
    const std::optional<std::string> again = r.io.readPassword("The same again: ");
    // Compared in capitals because case is lost in storing anyway: Secret and SECRET agree.
    // Trailing blanks are not trimmed here, so a blank typed just once makes the two differ.
    if (!again || dostext::upperCased(*again) != dostext::upperCased(*typed))
      return r.fail(CommandStatus::badInput, "the two passwords differ: nothing changed");
  }

  // A full copy, taken before the edits below: `op` refers into `table`, and tableRefusal needs
  // both states.
  const shell::OperatorTable before = table;
  shell::OperatorRecord& op = table.records[static_cast<size_t>(k)];
  // Without a password the number would not count as an operator, so a name or flag alone cannot
  // make one.
  if (password->empty() && op.password.empty())
    return r.fail(CommandStatus::badInput, screen::formatted("operator %02d has no password: give one", k));
  // Collects just what really differs from the record; an empty list afterwards means there is
  // nothing to write. The password's entry says that it changed, not what it is.
  AuditFields changed;
  if (!password->empty() && *password != op.password) {
    op.password = *password;
    changed.emplace_back("password", "changed");
  }
  if (a.name && *a.name != op.name) {
    op.name = *a.name;
    changed.emplace_back("name", "changed");
  }
  if (own && *own != op.ownPassword) {
    op.ownPassword = *own;
    changed.emplace_back("own-password", *own == 'Y' ? "yes" : "no");
  }
  // So far the edits are in memory alone, so returning here leaves MENU.DAT as it was.
  if (auto refusal = tableRefusal(before, table)) return r.fail(CommandStatus::refused, *refusal + ": nothing changed");
  if (changed.empty()) {
    r.note(screen::formatted("operator %02d is already so: nothing changed", k));
    return CommandStatus::done;
  }
  const CommandStatus status = saved(r, shell::writeOperatorRecord(r.files(), table, k), k, "the change");
  if (status != CommandStatus::done) return status;
  AuditFields fields;
  // Identifies the operator with the values as saved; the list of changes is moved in behind them.
  shell::addOperatorFields(fields, table, k);
  for (auto& f : changed) fields.push_back(std::move(f));
  r.audit("operator set", std::move(fields));
  // Can be true just when the table was refused before this change as well, since tableRefusal
  // stopped the other case. The change is saved, so the status stays done.
  if (const LeaveRefusal left = leaveRefusal(table); left != LeaveRefusal::none)
    r.note("MENU.DAT still needs mending: " + refusalWords(left));
  return CommandStatus::done;
}

// Number 00 has no special case: tableRefusal decides whether the key password may go. Nor is a
// number without an operator turned away, so a repeated delete still gets as far as the write and,
// once that succeeds, tries the menus and messages again.
CommandStatus operatorDelete(Run& r, const Arguments& a) {
  if (a.words.size() != 1) return r.fail(CommandStatus::usage, "operator delete takes one operator number, 00 to 63");
  const std::optional<int> number = operatorNumber(a.words[0]);
  if (!number) return r.fail(CommandStatus::usage, "'" + a.words[0] + "' is no operator number (00 to 63)");
  const int k = *number;
  shell::OperatorTable table;
  if (auto problem = loadOperators(r, table, true)) return r.fail(CommandStatus::noMachine, *problem);
  if (CommandStatus s = letIn(r, table); s != CommandStatus::done) return s;

  const shell::OperatorTable before = table;
  AuditFields fields;
  // Gathered before the record is emptied, as the audit trail could not tell afterwards who was
  // deleted.
  shell::addOperatorFields(fields, table, k);
  // As F1's D: the own-password flag keeps its value.
  shell::OperatorRecord& op = table.records[static_cast<size_t>(k)];
  op.password.clear();
  op.name.clear();
  op.lastChange.clear();
  if (auto refusal = tableRefusal(before, table)) return r.fail(CommandStatus::refused, *refusal + ": nothing changed");
  // The record first: when another terminal has just given this number to
  // someone else, his menus and messages stay his.
  const CommandStatus status = saved(r, shell::writeOperatorRecord(r.files(), table, k), k, "the deletion");
  if (status != CommandStatus::done) return status;
  // The operator is gone from MENU.DAT by now, and nothing below brings him back. A menu that
  // could not be changed does not keep the messages from being removed.
  const MenuWithdrawal done = withdrawFromAllMenus(r.files(), k);
  const int messagesLeft = removeWaitingMessages(r.files(), k);
  // Recorded even when menus or messages were left over, because the deletion itself has been
  // written.
  r.audit("operator deleted", std::move(fields));
  // Each leftover gets its own line, but the exit status is that of the last one reported: one
  // menu changed elsewhere and another that cannot be written end in noMachine.
  CommandStatus result = CommandStatus::done;
  for (const std::string& menu : done.refused)
    result = r.fail(CommandStatus::changedElsewhere,
                    "menu " + menu + " was changed at another terminal meanwhile: " +
                        screen::formatted("operator %02d is still in it", k));
  for (const std::string& menu : done.failed)
    result = r.fail(CommandStatus::noMachine, "menu " + menu + " cannot be written: " +
                                                  screen::formatted("operator %02d is still in it", k));
  if (messagesLeft != 0)
    result = r.fail(CommandStatus::noMachine,
                    screen::formatted("%d waiting message(s) of operator %02d cannot be removed", messagesLeft, k));
  return result;
}

// -------------------------------------------------------------------- menus

std::optional<std::string> menuNameProblem(std::string_view name) {
  // Both callers put the name in capitals first and make this check before they build a path from
  // it.
  if (!dostext::isPlainName(name, 8))
    return "'" + std::string(name) + "' is no menu name (1 to 8 letters, digits or DOS name signs)";
  return std::nullopt;
}

CommandStatus menuList(Run& r, const Arguments& a) {
  if (!a.words.empty()) return r.fail(CommandStatus::usage, "menu list takes no argument");
  shell::OperatorTable table;
  if (auto problem = loadOperators(r, table, false)) return r.fail(CommandStatus::noMachine, *problem);
  if (CommandStatus s = letIn(r, table); s != CommandStatus::done) return s;
  platform::Dos& dos = r.machine.dos;
  std::string out = a.json ? "[" : "";
  bool first = true;
  CommandStatus status = CommandStatus::done;
  // findFirst fills both and findNext goes on from `state`, so the two have to live across the
  // whole loop.
  platform::FindState state;
  platform::FindData entry;
  for (bool found = dos.findFirst(r.settings.dataPath("*.MNU"), 0, state, entry); found;
       found = dos.findNext(state, entry)) {
    const std::string menu = entry.name.substr(0, entry.name.find('.'));
    auto bytes = dos.readFile(r.settings.dataPath(entry.name));
    if (!bytes) {
      // One bad file does not end the listing: it is reported and left out, the others follow, and
      // the status of the last failure is returned after the output.
      status = r.fail(CommandStatus::noMachine, "menu " + menu + ": " + r.settings.dataPath(entry.name) + " cannot be read");
      continue;
    }
    // Has to come before parseMenuPage, which is given only bytes that passed this check.
    if (auto damage = shell::menuFileDamage(*bytes)) {
      status = r.fail(CommandStatus::badInput, "menu " + menu + ": " + r.settings.dataPath(entry.name) +
                                                    " is damaged: " + *damage);
      continue;
    }
    const std::string heading = shown(shell::parseMenuPage(*bytes).heading);
    if (a.json) {
      out += first ? "\n" : ",\n";
      out += "  {\"menu\": " + jsonString(menu) + ", \"heading\": " + jsonString(heading) +
             ", \"start\": " + (menu == r.settings.startMenu ? "true" : "false") + "}";
    } else {
      // The heading starts in column 11: MAIN gets 10 - 4 = 6 blanks. The cap at 9 keeps the count
      // at one or more, so a longer name cannot make it wrap.
      out += menu + std::string(10 - std::min<size_t>(menu.size(), 9), ' ') + heading + "\n";
    }
    first = false;
  }
  // Without an entry this closes to "[]" on one line; otherwise the bracket goes on a line of its
  // own, with no comma after the last entry.
  if (a.json) out += first ? "]\n" : "\n]\n";
  r.io.out(out);
  return status;
}

CommandStatus menuExport(Run& r, const Arguments& a) {
  if (a.words.size() != 1) return r.fail(CommandStatus::usage, "menu export takes one menu name");
  const std::string name = dostext::upperCased(a.words[0]);
  if (auto p = menuNameProblem(name)) return r.fail(CommandStatus::usage, *p);
  shell::OperatorTable table;
  if (auto problem = loadOperators(r, table, false)) return r.fail(CommandStatus::noMachine, *problem);
  if (CommandStatus s = letIn(r, table); s != CommandStatus::done) return s;
  const std::string path = shell::menuFilePath(r.settings, name);
  auto bytes = r.machine.dos.readFile(path);
  if (!bytes) {
    // Asked just after a failed read, to tell a file that is there but cannot be read from a menu
    // that does not exist.
    if (r.machine.dos.exists(path)) return r.fail(CommandStatus::noMachine, path + " cannot be read");
    return r.fail(CommandStatus::notFound, "there is no menu " + name + " (no " + path + ")");
  }
  if (auto damage = shell::menuFileDamage(*bytes))
    return r.fail(CommandStatus::badInput, path + " is damaged: " + *damage);
  // The version of the bytes just read goes out with the text; menuImport later compares it to see
  // whether the menu has changed since.
  r.io.out(exportMenuText(name, shell::parseMenuPage(*bytes), menuFileVersion(bytes)));
  return CommandStatus::done;
}

CommandStatus menuImport(Run& r, const Arguments& a) {
  if (a.words.empty() || a.words.size() > 2)
    return r.fail(CommandStatus::usage, "menu import takes a menu name and at most one file");
  const std::string name = dostext::upperCased(a.words[0]);
  if (auto p = menuNameProblem(name)) return r.fail(CommandStatus::usage, *p);
  // `-` means the same as no file at all: an empty name, for which readText takes standard input.
  const std::string file = a.words.size() > 1 && a.words[1] != "-" ? a.words[1] : "";
  shell::OperatorTable table;
  if (auto problem = loadOperators(r, table, false)) return r.fail(CommandStatus::noMachine, *problem);
  if (CommandStatus s = letIn(r, table); s != CommandStatus::done) return s;

  std::string problem;
  // Read after letIn, so when both come from standard input the key password is the first line and
  // the menu's text the rest.
  const std::optional<std::string> text = r.io.readText(file, problem);
  if (!text) return r.fail(CommandStatus::badInput, (file.empty() ? "standard input" : file) + ": " + problem);
  if (text->size() > menuTextLimit)
    return r.fail(CommandStatus::badInput, (file.empty() ? "standard input" : file) + " is too large for a menu");

  const shell::DataFiles files = r.files();
  const std::string path = shell::menuFilePath(r.settings, name);
  // The menu as its file holds it now: what the text is laid over, and what
  // the save compares with (as the editor's page is).
  shell::MenuPage current = shell::loadMenuPage(files, name, "");
  // Three cases: bytes that were read must be undamaged; no bytes although the file exists means
  // it cannot be read; no bytes and no file means a new menu, which goes on.
  if (current.origin.bytes) {
    if (auto damage = shell::menuFileDamage(*current.origin.bytes))
      return r.fail(CommandStatus::badInput, path + " is damaged: " + *damage + "; nothing imported");
  } else if (r.machine.dos.exists(path)) {
    return r.fail(CommandStatus::noMachine, path + " cannot be read: nothing imported");
  }
  ImportedMenu imported = importMenuText(*text, current);
  const std::string source = file.empty() ? std::string("standard input") : file;
  if (imported.problem)
    return r.fail(CommandStatus::badInput, source + ", line " + std::to_string(imported.problem->line) + ": " +
                                               imported.problem->problem + "; nothing imported");
  // Tested ahead of the version, so an old text that matches the menu as it is now counts as done
  // and not as a conflict. When there is no file yet, a text that changes nothing on the blank
  // page must still be stored, or the menu would not come into being.
  if (imported.page.sameContent(current) && current.origin.bytes) {
    r.note("menu " + name + " is already so: nothing changed");
    return CommandStatus::done;
  }
  // A text taken from an older state of the menu would undo what was saved
  // since: nobody can tell which fields its editor meant to change.
  if (imported.version && *imported.version != menuFileVersion(current.origin.bytes))
    return r.fail(CommandStatus::changedElsewhere,
                  "menu " + name + " was changed since this text was exported (version " + *imported.version +
                      ", now " + menuFileVersion(current.origin.bytes) + "): export it again; nothing imported");
  // A text that carries no version gets here without that comparison; for it, the one made by
  // storeMenuPage is what catches a change at another terminal.
  shell::MenuPage page = std::move(imported.page);
  switch (shell::storeMenuPage(files, name, page, "")) {
    case shell::SaveOutcome::written:
    case shell::SaveOutcome::merged: break;
    case shell::SaveOutcome::refused:
      return r.fail(CommandStatus::changedElsewhere,
                    "menu " + name + " was changed at another terminal meanwhile, in the same fields: nothing imported");
    case shell::SaveOutcome::failed:
      return r.fail(CommandStatus::noMachine, path + " cannot be written: nothing imported");
  }
  // Reached after `written` or `merged` alone, as the other outcomes have returned.
  r.audit("menu saved", {{"menu", name}});
  return CommandStatus::done;
}

}  // namespace

bool isAdminCommand(std::string_view word) { return word == "operator" || word == "menu"; }

// The steps that runAdminCommand and its handlers share, without a subcommand. The table is loaded
// with mayMake false, so a check of the caller does not create MENU.DAT.
CommandStatus letCallerIn(const CommandIo& io, const CommandMachine& machine) {
  Run r{io, machine, machineSettings(machine.dos)};
  if (auto problem = machineProblem(r)) return r.fail(CommandStatus::noMachine, *problem);
  shell::OperatorTable table;
  if (auto problem = loadOperators(r, table, false)) return r.fail(CommandStatus::noMachine, *problem);
  return letIn(r, table);
}

// A view of a constant, so it stays valid for the whole run of the program.
std::string_view adminCommandsHelp() { return helpText; }

CommandStatus runAdminCommand(const std::vector<std::string>& args, const CommandIo& io,
                              const CommandMachine& machine) {
  // Built before the arguments are looked at, because fail belongs to it; MENU.BAT is therefore
  // read even for a wrong subcommand.
  Run r{io, machine, machineSettings(machine.dos)};
  if (args.empty() || !isAdminCommand(args[0]))
    return r.fail(CommandStatus::usage, "no such subcommand");
  const std::string& word = args[0];
  const std::string what = args.size() > 1 ? args[1] : "";
  // One row for each subcommand: its two words, the options parseArguments admits for it, and its
  // handler. A new subcommand needs a row here, and its first word must be known to
  // isAdminCommand.
  struct Subcommand {
    const char* word;
    const char* action;
    bool listing, settable;
    CommandStatus (*run)(Run&, const Arguments&);
  };
  static constexpr Subcommand table[] = {
      {"operator", "list", true, false, operatorList}, {"operator", "set", false, true, operatorSet},
      {"operator", "delete", false, false, operatorDelete}, {"menu", "list", true, false, menuList},
      {"menu", "export", false, false, menuExport}, {"menu", "import", false, false, menuImport},
  };
  for (const Subcommand& c : table) {
    if (word != c.word || what != c.action) continue;
    // 2 skips the word and the action, so a handler sees just what follows them.
    const Arguments a = parseArguments(args, 2, c.listing, c.settable);
    // A wrong option is reported before the machine is examined, so a mistyped command gets its
    // usage error even where the root is no machine.
    if (!a.problem.empty()) return r.fail(CommandStatus::usage, word + " " + what + ": " + a.problem);
    if (auto problem = machineProblem(r)) return r.fail(CommandStatus::noMachine, *problem);
    return c.run(r, a);
  }
  // Reached when no row fits: a missing action gets the list of possible ones, an unknown one is
  // quoted back.
  if (what.empty())
    return r.fail(CommandStatus::usage,
                  word + (word == "menu" ? " needs list, export or import" : " needs list, set or delete"));
  return r.fail(CommandStatus::usage, "'" + word + " " + what + "' is no subcommand");
}

}  // namespace admin
