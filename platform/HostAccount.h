#pragma once
// Who started this process, and who owns a file: what a command that changes
// a machine's operators asks before it lets its caller in.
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

}  // namespace platform::host
