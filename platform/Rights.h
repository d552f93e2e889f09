#pragma once
// The rights a program of the machine runs with. On a shared machine the
// stored files belong to a system account of their own and ZARVEK.EXE is
// set-user-id to it; everything else runs with the operator's host account.
// A set-id start trusts nothing it is handed (environment, descriptors,
// signals, terminal type) and gives its rights up for good before anything an
// operator chose runs.
#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace platform::rights {

// The system account a shared machine's files belong to.
inline constexpr const char* machineAccount = "zarvek";

// Called first thing by every program of the machine. When the process runs
// with rights it was not started with (real and effective ids differ), it
// keeps them only when `mayHoldRights` and the effective account is the
// machine account; otherwise it drops them for good. A process that keeps
// them is made safe to run: no core dumps, descriptors 0-2 open and every
// other one closed (but the hand-over channel a parent passed), every signal
// to its default, a umask of 077, and an environment cut down to what the
// system reads, each value checked (the caller's own environment is kept
// for the programs started without the rights).
void secureStart(bool mayHoldRights);

// This process holds the machine account's rights (started set-id and kept them).
bool holdsMachineRights();
// The account that started this process (its real user id).
uid_t callerUid();
gid_t callerGid();
// The effective account: the machine's on a shared machine.
uid_t effectiveUid();
// The machine account's user and group ids, when the host has it.
std::optional<uid_t> machineAccountUid();
std::optional<gid_t> machineAccountGid();
// The environment the caller started this process with ("KEY=VALUE"), for the
// programs that run with the caller's rights; empty when no set-id start cut it.
const std::vector<std::string>& callerEnvironment();

// For a child between fork and exec (system calls only, so it is safe in a
// child that shares its parent's memory): the caller's ids for real,
// effective and saved, groups to the caller's own. 0, or the errno.
int dropInChild();

// While it lives, files are opened with the caller's rights (the file-system
// ids of this thread), for a file the caller named (a printer file).
class AsCaller {
 public:
  AsCaller();
  ~AsCaller();
  AsCaller(const AsCaller&) = delete;
  AsCaller& operator=(const AsCaller&) = delete;

 private:
  bool switched_ = false;
};

// A folder a set-id program may use: it and every folder above it belong to
// root or the machine account and no other account can write them (sticky
// folders aside, whose entries are their owners' alone). Why not, or nothing.
std::optional<std::string> untrustedFolder(const std::string& path);
// A file the machine may run or read with its rights: a regular file of root
// or the machine account, writable by nobody else, in a trusted folder, on a
// file system that honours set-id.
std::optional<std::string> untrustedFile(const std::string& path);

}  // namespace platform::rights
