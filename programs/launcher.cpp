// zarvek: the one host command of the system. It makes the machine from the
// installed package when it is missing, brings the machine's programs up to
// date from a newer package, and boots it into the menu. It is also a login
// shell and sshd's ForceCommand, so it runs no command it is handed.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "admin/AdminCommands.h"
#include "admin/HostSubcommands.h"
#include "platform/AuditLog.h"
#include "platform/Dos.h"
#include "platform/HostAccount.h"
#include "platform/HostClock.h"
#include "platform/HostIo.h"
#include "platform/HostProcesses.h"
#include "platform/DosText.h"
#include "platform/HostClock.h"
#include "platform/MachineRoot.h"
#include "platform/Product.h"
#include "platform/Rights.h"
#include "platform/SecretInput.h"
#include "shell/OperatorFile.h"
#include "shell/UsageExport.h"


namespace {

namespace machine = platform::machine;

// Exit statuses, as the manual page lists them.
enum Status : int {
  kDone = 0,
  kUsage = 2,       // an unknown option or a missing value
  kNoPackage = 3,   // no package folder, or a damaged one
  kNoMachine = 4,   // the machine cannot be made, written, brought up to date or started
  kNoTerminal = 5,  // no terminal, or one the host does not know
  kRefused = 6,     // a command handed to run, or a shell asked for from inside the machine
};

// Set for everything the machine starts: a shell asked for from there is refused.
constexpr const char* kInsideVariable = "ZARVEK_MACHINE";

constexpr const char* kHelp =
    "Usage: zarvek [OPTION]...\n"
    "  or:  zarvek [--root DIR] SUBCOMMAND ...\n"
    "Boot the ZARVEK menu on this terminal, making the machine first when it is\n"
    "missing and bringing its programs up to date from a newer package.\n"
    "\n"
    "  --root DIR      the machine root (default: $ZARVEK_ROOT, else\n"
    "                  ${XDG_DATA_HOME:-$HOME/.local/share}/zarvek)\n"
    "  --package DIR   the package folder (default: $ZARVEK_DIST_DIR, else\n"
    "                  share/zarvek/dist of the installation)\n"
    "  --make          make or update the machine only; needs no terminal\n"
    "  --group GROUP   a new machine's folders belong to GROUP, setgid\n"
    "  --shared        (root) a new machine kept by the system account zarvek:\n"
    "                  its files out of reach of what items start; asks for\n"
    "                  the key password (twice on a terminal, else one line\n"
    "                  of standard input)\n"
    "  --programs DIR  (root, with --shared) the machine's programs are this\n"
    "                  host's copies in DIR, a folder of root's on its own disk,\n"
    "                  and the machine links to them: for a machine whose files\n"
    "                  lie on a share mounted nosuid. The same command on each\n"
    "                  further host puts its copies there (and makes the account\n"
    "                  zarvek with the ids the machine's files carry)\n"
    "  --dos           a DOS prompt on the machine, for its administrator\n"
    "  -h, --help      show this help and exit\n"
    "  -V, --version   show the version and exit\n"
    "\n"
    "As a login shell or an SSH ForceCommand it refuses commands (-c, SSH\n"
    "commands, scp, sftp) and sessions without a terminal.\n"
    "\n"
    "Subcommands (no terminal needed unless a password is asked; root and the\n"
    "machine's owner may run them, anyone else gives the key password):\n";
constexpr const char* kHelpEnd =
    "\n"
    "  usage [--from YYYY-MM] [--to YYYY-MM] [--csv|--json]\n"
    "        [--by operator|item|project|month]\n"
    "                               the usage records, or their totals, as text,\n"
    "                               CSV or JSON, read with the caller's own rights\n"
    "                               (zarvek usage --help)\n"
    "\n"
    "On a shared machine anyone but root runs them through the machine's own\n"
    "ZARVEK.EXE, with the key password (usage too).\n"
    "\nSee zarvek(1) for the exit statuses.\n";

int fail(int status, const std::string& message) {
  std::fprintf(stderr, "zarvek: %s\n", message.c_str());
  return status;
}

int usage(const std::string& message) {
  std::fprintf(stderr, "zarvek: %s\nTry 'zarvek --help' for more information.\n", message.c_str());
  return kUsage;
}

bool set(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr;
}

// sshd runs a ForceCommand through the account's shell ("zarvek -c zarvek"
// when both are this command): that one command is this program itself.
bool namesThisProgram(const std::string& command, const std::string& self) {
  if (command.empty() || command.find_first_of(" \t\n") != std::string::npos) return false;
  return command == "zarvek" || (command.front() == '/' && machine::sameProgram(command, self));
}

// What programs started from the menu get, so that none of them hands out a
// shell where it honours one; the key operator's SET lines in AUTOEXEC.BAT come
// later and win.
std::vector<std::pair<std::string, std::string>> guardedEnvironment(const std::string& self) {
  return {
      {"SHELL", self.empty() ? "/usr/bin/zarvek" : self},
      {"LESSSECURE", "1"},
      {"PAGER", "less"},
      {"MANPAGER", "less"},
      {"SYSTEMD_PAGERSECURE", "1"},
      {"EDITOR", "rnano"},
      {"VISUAL", "rnano"},
  };
}

// A subcommand of the machine's administration on the machine root. A shared
// machine's files are its own account's: anyone but root reaches them only
// through the machine's own ZARVEK.EXE, which holds that account's rights and
// lets in whom the key password lets in.
int runSubcommand(const std::vector<std::string>& words, const std::string& root) {
  if (machine::isSharedMachine(root) && platform::rights::effectiveUid() != 0) {
    if (std::optional<std::string> problem = machine::sharedMachineProblem(root))
      return fail(kNoMachine, "the shared machine in " + root + " is refused: " + *problem);
    return fail(kNoMachine, machine::execMachineAdministration(root, words));
  }
  platform::Dos::Options options = platform::Dos::optionsFromEnvironment();
  options.root = root;
  return admin::runHostSubcommand(words, options);
}

// The machine a refused start was pointed at: a --root of its own options
// (a ForceCommand naming the machine), never one inside the command handed
// to run (the word after -c), else the one the environment names.
std::string refusedStartsRoot(const std::vector<std::string>& args) {
  for (size_t i = 0; i < args.size() && args[i] != "-c"; ++i) {
    if (args[i] == "--root" && i + 1 < args.size()) return machine::machineRoot(args[i + 1]);
    if (args[i].rfind("--root=", 0) == 0 && args[i].size() > 7)
      return machine::machineRoot(args[i].substr(7));
  }
  return machine::machineRoot("");
}

// A refusal of what the account was handed to run, on the audit trail (never the command itself).
void auditRefusal(std::string_view what, const std::vector<std::string>& args) {
  const std::string root = refusedStartsRoot(args);
  platform::SystemAuditLog(root, platform::Dos::sessionFromEnvironment())
      .record(platform::AuditEvent{platform::AuditFacility::user, std::string(what), {}});
}

struct Request {
  enum class Mode { boot, dos, make } mode = Mode::boot;
  std::string root, package, group, programs;
  bool help = false, version = false, shared = false;
};

}  // namespace

int main(int argc, char** argv) {
  // Before anything else: what a set-id start keeps, and what it gives up.
  platform::rights::secureStart(false);
  const std::string self = platform::host::ownExecutable();
  // A login shell ("-zarvek") boots as a plain start does: argv[0] is not looked at.
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);

  // Nothing that was handed to run is run: sshd sets SSH_ORIGINAL_COMMAND for
  // "ssh host CMD", scp and sftp under a ForceCommand, and runs them through
  // the login shell with -c otherwise.
  if (set("SSH_ORIGINAL_COMMAND")) {
    auditRefusal("command over SSH refused", args);
    return fail(kRefused, "this account gives only the menu: commands, scp and sftp are not run");
  }
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] != "-c") continue;
    if (i == 0 && args.size() == 2 && namesThisProgram(args[1], self)) {
      args.clear();
      break;
    }
    auditRefusal("command refused", args);
    return fail(kRefused, "this account gives only the menu: commands (-c) are not run");
  }

  // A subcommand: its word is the first that is no option or option value;
  // --root may stand before or after it.
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--root" || a == "--package" || a == "--group" || a == "--programs") {
      ++i;
      continue;
    }
    if (!a.empty() && a[0] == '-') continue;
    if (admin::isHostSubcommand(a)) {
      std::string root;
      std::vector<std::string> words;
      for (size_t j = 0; j < args.size(); ++j) {
        if (j >= i && args[j] == "--") {
          words.insert(words.end(), args.begin() + static_cast<long>(j), args.end());
          break;
        }
        if (args[j] == "--root" && j + 1 < args.size()) {
          root = args[++j];
        } else if (args[j].rfind("--root=", 0) == 0) {
          root = args[j].substr(7);
        } else if (args[j] == "--root") {
          return usage("--root needs a folder");
        } else if (j < i) {
          return usage("'" + args[j] + "' does not go with a subcommand");
        } else {
          words.push_back(args[j]);
        }
      }
      return runSubcommand(words, machine::machineRoot(root));
    }
    break;
  }

  Request request;
  struct ValueOption {
    const char* name;
    std::string* into;
    const char* needs;
  };
  const ValueOption valueOptions[] = {{"--root", &request.root, "a folder"},
                                      {"--package", &request.package, "a folder"},
                                      {"--group", &request.group, "a group"},
                                      {"--programs", &request.programs, "a folder"}};
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const ValueOption* option = nullptr;
    std::string value;
    for (const ValueOption& o : valueOptions) {
      const std::string name = o.name;
      if (a == name && i + 1 < args.size()) {
        option = &o;
        value = args[++i];
      } else if (a == name || a.rfind(name + "=", 0) == 0) {
        option = &o;
        value = a.size() > name.size() ? a.substr(name.size() + 1) : "";
      }
      if (option) break;
    }
    if (option) {
      if (value.empty()) return usage(std::string(option->name) + " needs " + option->needs);
      *option->into = value;
    } else if (a == "-h" || a == "--help") {
      request.help = true;
    } else if (a == "-V" || a == "--version") {
      request.version = true;
    } else if (a == "--dos") {
      request.mode = Request::Mode::dos;
    } else if (a == "--make") {
      request.mode = Request::Mode::make;
    } else if (a == "--shared") {
      request.shared = true;
    } else if (!a.empty() && a[0] == '-') {
      return usage("unknown option '" + a + "'");
    } else {
      return usage("unexpected argument '" + a + "'");
    }
  }
  if (request.help) {
    std::fputs(kHelp, stdout);
    const std::string_view subcommands = admin::adminCommandsHelp();
    std::fwrite(subcommands.data(), 1, subcommands.size(), stdout);
    std::fputs(kHelpEnd, stdout);
    return kDone;
  }
  if (request.version) {
    std::printf("zarvek %.*s\n", static_cast<int>(platform::product::version.size()), platform::product::version.data());
    return kDone;
  }

  if (!request.programs.empty() && !request.shared) return usage("--programs goes with --shared");
  if (!request.programs.empty()) request.programs = machine::absoluteFolder(request.programs);

  const bool interactive = request.mode != Request::Mode::make;
  // A program started from the menu that asks its SHELL for a shell gets this.
  if (interactive && set(kInsideVariable))
    return fail(kRefused, "no shell is started from inside the machine");
  machine::TerminalCheck terminal;
  if (interactive) {
    terminal = machine::checkTerminal();
    if (terminal.problem) return fail(kNoTerminal, "needs a terminal: " + *terminal.problem);
  }

  machine::PackageSearch search = machine::findPackage(self, request.package);
  if (!search.found) {
    std::string where;
    for (const std::string& t : search.tried) where += (where.empty() ? "" : ", ") + t;
    return fail(kNoPackage, "no package folder (looked in " + (where.empty() ? "nothing" : where) +
                                "); install the package or set ZARVEK_DIST_DIR");
  }
  const std::string package = *search.found;
  if (std::optional<std::string> problem = machine::packageProblem(package))
    return fail(kNoPackage, "the package is damaged: " + *problem);

  const std::string root = machine::machineRoot(request.root);
  const bool exists = machine::machineExists(root);
  const bool administrator = geteuid() == 0;
  // A shared machine that several hosts keep: this one's system account must
  // carry the ids its files do. Root's start with --programs on a host that
  // has none yet makes it so.
  if (exists && machine::accountProblem(root)) {
    if (administrator && !request.programs.empty()) {
      const std::optional<machine::AccountIds> ids = machine::sharedMachineIds(root);
      if (std::optional<std::string> problem = machine::ensureMachineAccount(ids)) return fail(kNoMachine, *problem);
      if (!machine::accountProblem(root))
        std::fprintf(stderr, "zarvek: made the system account %s with uid %u and gid %u, as the machine's files carry\n",
                     platform::rights::machineAccount, ids->uid, ids->gid);
    }
    if (std::optional<std::string> problem = machine::accountProblem(root)) return fail(kNoMachine, *problem);
  }
  const bool shared = machine::isSharedMachine(root);
  if (!request.programs.empty() && exists && !shared)
    return fail(kNoMachine, "the machine in " + root + " is not shared; --programs goes with a shared machine");
  // Kept on each host: root's start writes only this host's copies, not the
  // share (where root may be no more than an account of nobody's).
  const std::optional<std::string> hostPrograms = shared ? machine::programsFolderOf(root) : std::nullopt;
  // Operators of a shared machine change nothing of it: the machine's own
  // programs keep it, and only root brings it up to date.
  if (!shared || (administrator && !hostPrograms)) {
    if (std::optional<std::string> problem = machine::writeProblem(root))
      return fail(kNoMachine, "cannot use the machine: " + *problem);
  }
  if (!request.group.empty() && exists)
    std::fprintf(stderr, "zarvek: the machine in %s is there; --group changes only a new one (see chgrp(1))\n",
                 root.c_str());
  if (request.shared && exists && !shared)
    std::fprintf(stderr, "zarvek: the machine in %s is there and is not shared; --shared makes only a new one\n",
                 root.c_str());

  machine::Sharing sharing{request.group, false, {}, {}};
  if (request.shared && !exists) {
    if (!administrator) return fail(kNoMachine, "a shared machine is made by root");
    // Never in first use: the key password is set before anybody can log in.
    std::optional<std::string> typed = platform::host::readSecretLine("Key password: ");
    if (typed && platform::host::inputIsTerminal()) {
      std::optional<std::string> again = platform::host::readSecretLine("The same again: ");
      if (again != typed) return fail(kNoMachine, "the two key passwords differ; nothing is made");
    }
    if (!typed) return fail(kNoMachine, "no key password given; a shared machine needs one");
    std::string password = platform::dostext::upperCased(*typed);
    if (password.empty() || password.size() > 20)
      return fail(kNoMachine, "a key password has 1 to 20 characters");
    for (unsigned char c : password)
      if (c < 0x20 || c > 0x7E) return fail(kNoMachine, "a key password holds letters, digits, blanks and signs only");
    shell::OperatorRecord key00;
    key00.password = password;
    std::string table(shell::operatorFileSize, '\0');
    table.replace(0, shell::operatorRecordSize, shell::encodeOperatorRecord(key00, platform::HostClock().now()));
    sharing.shared = true;
    sharing.operatorTable = std::move(table);
    sharing.programs = request.programs;
  }
  machine::Outcome outcome;
  if (!exists) {
    outcome = machine::makeMachine(root, package, sharing);
  } else if (!shared || administrator) {
    if (shared && !request.programs.empty()) outcome = machine::keepProgramsOnThisHost(root, package, request.programs);
    if (outcome.ok()) {
      machine::Outcome updated = machine::updatePrograms(root, package);
      outcome.problem = updated.problem;
      outcome.notes.insert(outcome.notes.end(), updated.notes.begin(), updated.notes.end());
    }
  }
  for (const std::string& note : outcome.notes) std::fprintf(stderr, "zarvek: %s\n", note.c_str());
  if (!outcome.ok()) return fail(kNoMachine, *outcome.problem);
  if (machine::isSharedMachine(root)) {
    // A further host that has not been given the programs yet.
    std::error_code error;
    if (std::optional<std::string> folder = machine::programsFolderOf(root);
        folder && !std::filesystem::exists(*folder, error) && !error)
      return fail(kNoMachine, "the shared machine in " + root + " runs its programs from " + *folder +
                                  " on each host, which this host lacks: as root, zarvek --make --shared --root " +
                                  root + " --programs " + *folder + " puts them there");
    // Changed by hand (an owner, a mode, a link put in): never used, nothing repaired.
    if (std::optional<std::string> problem = machine::sharedMachineProblem(root))
      return fail(kNoMachine, "the shared machine in " + root + " is refused: " + *problem);
  }
  if (request.mode == Request::Mode::make) return kDone;

  std::vector<std::pair<std::string, std::string>> variables = {{kInsideVariable, "1"}};
  if (!terminal.drawnAs.empty()) variables.emplace_back("TERM", terminal.drawnAs);
  if (request.mode == Request::Mode::boot) {
    for (auto& v : guardedEnvironment(self)) variables.push_back(std::move(v));
  }
  std::string problem =
      machine::execCommandProcessor(root, package, request.mode == Request::Mode::boot, variables);
  return fail(kNoMachine, problem + "; the machine in " + root + " is damaged (move " +
                              machine::driveC(root) + " away to make it anew)");
}
