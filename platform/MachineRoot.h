#pragma once
// The machine as the `zarvek` command deploys it on the host: the installed
// package it comes from, its root folder with drive C, the programs brought up
// to date from a newer package, and the boot. None of this needs a terminal.
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform::host {
class FileSystem;
FileSystem& kernel();
}  // namespace platform::host

namespace platform::machine {

// The package's programs and documents, in the order INSTALL copies them.
inline constexpr const char* packageFiles[] = {"INSTALL.EXE", "ZARVEK.EXE", "ZARVEK.DOC", "ZARVEK.PRO",
                                               "PACKING.LST", "USAGE.EXE",  "ZARVEK.TIP"};
// What a machine cannot boot without.
inline constexpr const char* requiredPrograms[] = {"COMMAND.COM", "ZARVEK.EXE", "INSTALL.EXE"};

// A step, and why it failed, in a line for the administrator (nothing when it did not).
struct Outcome {
  std::optional<std::string> problem;
  std::vector<std::string> notes;  // what was done or left out, a line each
  bool ok() const { return !problem; }
};

// The package folder: `given` when not empty, else ZARVEK_DIST_DIR when set, else share/zarvek/dist beside
// the executable's bin/ folder, else dist/ in the build tree that holds it.
// The folders looked at, in that order, with the first that exists.
struct PackageSearch {
  std::vector<std::string> tried;
  std::optional<std::string> found;
};
PackageSearch findPackage(const std::string& ownExecutable, const std::string& given = "");
// Why the package cannot make a machine; nothing when it can.
[[nodiscard]] std::optional<std::string> packageProblem(const std::string& package);

// The machine root: `given` when not empty, else the host layer's rule
// (ZARVEK_ROOT, else ${XDG_DATA_HOME:-$HOME/.local/share}/zarvek); made absolute.
std::string machineRoot(const std::string& given = "");
// A folder named on the command line, made absolute and plain (no "." or
// "..", no trailing slash).
std::string absoluteFolder(const std::string& given);
// Drive C's folder of a machine root.
std::string driveC(const std::string& root);
bool machineExists(const std::string& root);

// How the folders of a new machine are shared: owner and group only (umask
// 007); with a group, every folder belongs to it and is setgid.
struct Sharing {
  std::string group;  // a host group name or number; "" for the account's own
  // A shared machine: its files belong to the system account (made when
  // missing), only ZARVEK.EXE is set-user-id to it, and `operatorTable` is
  // its MENU.DAT (with the key password). Made by root.
  bool shared = false;
  std::string operatorTable;
  // Where this host keeps the shared machine's programs (COMMAND.COM,
  // ZARVEK.EXE, INSTALL.EXE, USAGE.EXE) when its files lie where set-id does
  // not hold (a network share mounted nosuid): a folder of root's on a disk
  // of this host, the machine's own names links to the copies in it. "" keeps
  // the programs in the machine.
  std::string programs;
};
// The host group's id, or nothing when there is no such group.
std::optional<unsigned> groupId(const std::string& group);

// Makes the machine of a fresh installation when drive C is missing: COMMAND.COM
// in C's root, the package in C:\MENUDIR, INSTALL's MENU.BAT and AUTOEXEC.BAT.
// Drive C is put together in a hidden folder of the root and renamed into
// place, so it is there whole or not at all. Made under a umask of 007.
Outcome makeMachine(const std::string& root, const std::string& package, const Sharing& sharing);
// Replaces the machine's programs (C:\COMMAND.COM and the programs in
// C:\MENUDIR) by the package's where those are newer, each by one rename of a
// synced copy, so that a start killed at any moment leaves every program old
// or new; operators, menus, messages, usage files and documents stay as they
// are. A program that is a sound link to this host's copy has the copy
// replaced. Its host file calls go through `files`.
Outcome updatePrograms(const std::string& root, const std::string& package,
                       host::FileSystem& files = host::kernel());
// The machine root belongs to the system account: a shared machine.
bool isSharedMachine(const std::string& root);
// Why a shared machine cannot be used (nothing when it can): a file or folder
// of it that belongs to another account, can be changed by another, is a link
// or a FIFO, named in the line; nothing is repaired. Its programs may be links
// to this host's copies, all into one folder of root's on a file system that
// honours set-id, each to the file of its own name: ZARVEK.EXE the system
// account's, set-user-id and set-group-id, the others root's.
[[nodiscard]] std::optional<std::string> sharedMachineProblem(const std::string& root);
// The ids a system account is made with.
struct AccountIds {
  unsigned uid = 0, gid = 0;
};
// Makes the system account when the host lacks it (with `ids` when given:
// those a shared machine's files carry, so that every host of it has the
// same): why it could not, nothing when it is there.
[[nodiscard]] std::optional<std::string> ensureMachineAccount(std::optional<AccountIds> ids = std::nullopt);
// The ids a shared machine's files carry, judged by the machine alone (its
// ZARVEK.EXE set-user-id, or a link to a host's own copy), whatever accounts
// this host has; nothing for any other machine.
std::optional<AccountIds> sharedMachineIds(const std::string& root);
// Why this host cannot keep the shared machine in `root` (nothing when it can,
// or when the machine is no shared one): the host has no system account, or
// one whose ids differ from those the machine's files carry.
[[nodiscard]] std::optional<std::string> accountProblem(const std::string& root);

// The folder this host's copies of the machine's programs are kept in, when
// its ZARVEK.EXE is a link to one (the machine lies on a share); nothing when
// the machine keeps its programs itself.
std::optional<std::string> programsFolderOf(const std::string& root);
// Puts this host's copies of a shared machine's programs in `programs` (made
// when missing; a folder of root's all the way up, on a file system that
// honours set-id) from the package, where they are missing or older, and
// makes the machine's programs links to them; copies the machine kept itself
// are replaced by links. A machine whose programs lead to another folder is
// refused. Made by root; its host file calls go through `files`.
Outcome keepProgramsOnThisHost(const std::string& root, const std::string& package, const std::string& programs,
                               host::FileSystem& files = host::kernel());

// Why the root cannot be written (nothing when it can): a read-only file
// system, or a folder this account may not write.
[[nodiscard]] std::optional<std::string> writeProblem(const std::string& root);

// Whether this process can show the screens, judged as the machine's programs
// judge it (platform/TerminalType.h).
struct TerminalCheck {
  // Why not (nothing when it can): standard input or output not a terminal,
  // TERM unset or naming no type ("dumb"), a type the host does not know, or
  // one that cannot place the cursor.
  std::optional<std::string> problem;
  // The type the programs draw with when it is not TERM itself (a member of
  // the xterm family this host has no description of): the machine is given
  // it as TERM, so that the programs its menu starts can draw too.
  std::string drawnAs;
};
TerminalCheck checkTerminal();
// The host tells the standard input is a terminal.
bool haveTerminal();

// Replaces this process by drive C's COMMAND.COM, started in drive C with
// drive A on the package: with `boot` it runs AUTOEXEC.BAT into the menu,
// otherwise it is a DOS prompt. `variables` are set first (an empty value
// removes one). Returns only when the exec failed, with the reason.
std::string execCommandProcessor(const std::string& root, const std::string& package, bool boot,
                                 const std::vector<std::pair<std::string, std::string>>& variables);

// Replaces this process with the shared machine's own ZARVEK.EXE running an
// administration subcommand (`ZARVEK.EXE --admin WORDS...`) with the machine's
// rights; returns why it could not start.
std::string execMachineAdministration(const std::string& root, const std::vector<std::string>& words);

// Both paths name one executable file (links resolved).
bool sameProgram(const std::string& a, const std::string& b);

// errno's text for the last failed call.
std::string lastError();

}  // namespace platform::machine
