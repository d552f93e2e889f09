#pragma once
// An environment variable set or cleared for one scope and given back at its
// end. A change of TZ takes effect at once.
#include <stdlib.h>
#include <time.h>

#include <optional>
#include <string>
#include <utility>

namespace platformtest {

class ScopedEnv {
 public:
  // Leaves the variable as it is, to be given back at the end of the scope.
  explicit ScopedEnv(std::string name) : name_(std::move(name)) {
    if (const char* v = std::getenv(name_.c_str())) saved_ = v;
  }
  // Sets the variable, or clears it for std::nullopt.
  ScopedEnv(std::string name, const std::optional<std::string>& value)
      : ScopedEnv(std::move(name)) {
    set(value);
  }
  ~ScopedEnv() { set(saved_); }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

  void set(const std::optional<std::string>& value) {
    if (value)
      setenv(name_.c_str(), value->c_str(), 1);
    else
      unsetenv(name_.c_str());
    if (name_ == "TZ") tzset();
  }

 private:
  std::string name_;
  std::optional<std::string> saved_;
};

}  // namespace platformtest
