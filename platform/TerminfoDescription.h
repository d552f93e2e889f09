#pragma once
#include <map>
#include <set>
#include <string>
#include <string_view>

namespace platform {

// A terminal's description as a plain value: its string capabilities
// (without padding, parameters not filled in), numbers and flags, by their
// terminfo names. Read from the host's database by terminfo::description();
// what the terminal's codes are made of (codesFor).
struct TerminfoDescription {
  std::map<std::string, std::string, std::less<>> strings;
  std::map<std::string, int, std::less<>> numbers;
  std::set<std::string, std::less<>> flags;

  // A string capability, empty when absent.
  std::string text(std::string_view name) const {
    auto it = strings.find(name);
    return it == strings.end() ? std::string() : it->second;
  }
  // A numeric capability, -1 when absent.
  int number(std::string_view name) const {
    auto it = numbers.find(name);
    return it == numbers.end() ? -1 : it->second;
  }
  bool flag(std::string_view name) const { return flags.count(name) > 0; }
};

}  // namespace platform
