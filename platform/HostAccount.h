#pragma once
// Who started this process, and who owns a file: what a command that changes
// a machine's operators asks before it lets its caller in.
#include <functional>
#include <optional>
#include <string>

namespace platform::host {

// The account that started the process: the real user id (a set-user-id
// start keeps the caller's there, whatever rights the process holds) and its
// name ("uid N" when the account database has none).
struct Account {
  unsigned uid = 0;
  std::string name;
};
Account realAccount();

// The owner of a host file or folder (a link is not followed); nothing when
// it cannot be looked at.
std::optional<unsigned> ownerOf(const std::string& path);

// Root working on another account's files (the machine root of a kiosk
// account): from here on the process acts with that account's rights
// (effective user and group ids, its groups), so that what it makes or
// replaces stays the account's and the account can go on using it. The real
// user id stays root's, which is who ran the command. Nothing happens unless
// the process is root and `path` belongs to another account. Why it could
// not, or nothing.
[[nodiscard]] std::optional<std::string> actAsOwnerOf(const std::string& path);

// Runs `body` with the rights of the account that started the process (its
// real user and group ids), for a file the caller names, then takes the
// rights the process had back. False when a switch failed (then `body` may
// not have run, and the process must not go on writing).
[[nodiscard]] bool withCallerRights(const std::function<void()>& body);

}  // namespace platform::host
