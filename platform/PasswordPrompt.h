#pragma once
// A password read for a command-line tool: twice without echo on a terminal,
// else one line of standard input, so that scripts can pipe it in.
#include <optional>
#include <string>

namespace platform::host {

struct PasswordRead {
  std::optional<std::string> password;  // without its line end
  std::string problem;                  // why there is none: the two differ, no input
};
// `what` names it in the prompt ("key password"). The echo is always put back.
PasswordRead readNewPassword(const std::string& what);

}  // namespace platform::host
