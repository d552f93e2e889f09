#pragma once
// A fresh folder under /tmp that a test builds a machine root in, and helpers
// to put host files in place and read them back.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>

namespace platformtest {

class TempRoot {
 public:
  // Makes /tmp/<prefix>-XXXXXX. A fixture whose folder cannot be made throws,
  // so its test fails before it starts.
  explicit TempRoot(const std::string& prefix) {
    std::string name = "/tmp/" + prefix + "-XXXXXX";
    if (mkdtemp(name.data()) == nullptr) throw std::runtime_error("cannot make " + name);
    path_ = name;
  }
  // Removes the folder and all below it, first giving back the permissions a
  // test took from the folder itself. A folder left behind fails the test.
  ~TempRoot() {
    std::error_code ec;
    std::filesystem::permissions(path_, std::filesystem::perms::all, ec);
    std::filesystem::remove_all(path_, ec);
    if (ec) ADD_FAILURE() << "cannot remove " << path_ << ": " << ec.message();
  }
  TempRoot(const TempRoot&) = delete;
  TempRoot& operator=(const TempRoot&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string string() const { return path_.string(); }
  const char* c_str() const { return path_.c_str(); }
  std::filesystem::path operator/(const std::filesystem::path& below) const {
    return path_ / below;
  }

 private:
  std::filesystem::path path_;
};

// Writes a host file, making the folders it needs; an executable one may be
// run by its owner and group.
inline void writeHost(const std::filesystem::path& p, std::string_view bytes,
                      bool executable = false) {
  namespace fs = std::filesystem;
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << bytes;
  if (executable)
    fs::permissions(p, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
}

// The bytes of a host file; empty when it cannot be read.
inline std::string readHost(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace platformtest
