#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include "installer/Installation.h"
#include "installer/Installer.h"
#include "platform/Headless.h"
#include "screen/Toolkit.h"

namespace installer {

// The installer on a headless machine, started from A:\INSTALL.EXE in colour.
class InstallerTest : public ::testing::Test {
 protected:
  platform::HeadlessMachine m;
  screen::Toolkit ui{m.machine()};
  Installer in{ui};

  void SetUp() override { startInstaller(in, "A:\\INSTALL.EXE", {}); }

  std::string host(char drive, const std::string& relative) const {
    return m.hostPathOfDrive(drive) + "/" + relative;
  }
  void put(char drive, const std::string& relative, const std::string& bytes) {
    const std::string path = host(drive, relative);
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
  }
  std::optional<std::string> get(char drive, const std::string& relative) const {
    std::ifstream f(host(drive, relative), std::ios::binary);
    if (!f) return std::nullopt;
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
  }
  bool hostExists(char drive, const std::string& relative) const {
    return std::filesystem::exists(host(drive, relative));
  }
  // The page shows `expected` from (row, column) on.
  void expectAt(int row, int column, std::string_view expected) const {
    EXPECT_EQ(m.textAt(row, column, static_cast<int>(expected.size())), expected)
        << "row " << row << ", column " << column;
  }
  // Contents that tell the package files apart.
  static std::string contentOf(const std::string& name) { return "fixture " + name + "\r\n\x01\xff"; }
  // The seven package files in a drive's root, less one when asked.
  void putPackage(char drive, const std::string& without = "") {
    for (const PackageFile& f : packageFiles)
      if (f.name != without) put(drive, f.name, contentOf(f.name));
  }
  // Runs part of the program; returns how it stopped, if it did not return.
  std::optional<platform::HeadlessStop> run(const std::function<void()>& program) {
    return m.run(program);
  }
};

// The installation dialogue with the package on drive A and a boot drive C.
class InstallationRun : public InstallerTest {
 protected:
  void SetUp() override {
    InstallerTest::SetUp();
    putPackage('A');
    put('C', "COMMAND.COM", "boot");
  }
  // The dialogue ran to its end and went back to the main menu.
  bool ran() {
    InstallationEnd end = InstallationEnd::programAbandoned;
    return !run([&] { end = runInstallation(in); }).has_value() && end == InstallationEnd::toMainMenu;
  }
};

}  // namespace installer
