// Which drive a host path lies on: the drive folders of the root, found from
// one listing of it, and the drives given folders of their own.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>

#include "platform/Dos.h"
#include "platform/tests/TempRoot.h"

namespace {

namespace fs = std::filesystem;
using platform::CriticalErrorHook;
using platform::Dos;

TEST(DriveOfHostPath, EveryKindOfDriveFolderIsFoundAndNothingElse) {
  platformtest::TempRoot root{"zarvek-drive-of-path"};
  platformtest::TempRoot outside{"zarvek-drive-of-path-outside"};
  const fs::path r = root.path(), o = outside.path();
  fs::create_directories(r / "C" / "WORK");
  fs::create_directories(o / "linked" / "SUB");
  fs::create_symlink(o / "linked", r / "D");  // a drive folder that is a link
  fs::create_directories(o / "own");         // a drive given a folder of its own
  fs::create_directories(r / "g");            // a small letter: not drive G here
  { std::FILE* f = std::fopen((r / "F").c_str(), "w"); ASSERT_NE(f, nullptr); std::fclose(f); }
  CriticalErrorHook hook;
  Dos dos(Dos::Options{r.string(), {{'E', (o / "own").string()}}, "test"}, hook);
  // Made after the DOS layer started: found all the same.
  fs::create_directories(r / "H" / "LATE");

  const struct {
    fs::path host;
    std::optional<std::string> dos;
  } cases[] = {
      {r / "C" / "WORK", "C:\\WORK"},
      {r / "C", "C:\\"},
      {o / "linked" / "SUB", "D:\\SUB"},
      {r / "D" / "SUB", "D:\\SUB"},
      {o / "own", "E:\\"},
      {r / "F", std::nullopt},
      {r / "g", std::nullopt},
      {r / "H" / "LATE", "H:\\LATE"},
      {r, std::nullopt},
      {"/usr/bin", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.host.string());
    EXPECT_EQ(dos.dosPathOfHost(c.host.string()), c.dos);
  }
}

}  // namespace
