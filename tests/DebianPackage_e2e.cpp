// The Debian package that `cpack -G DEB` makes from the build: what it holds,
// what it depends on, that its programs are stripped and hardened, that the
// extracted `zarvek` finds its package folder, and that dpkg installs and
// removes it cleanly in a scratch root.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <fstream>
#include <vector>

#include "platform/Product.h"
#include "tests/support/Machine.h"
#include "tests/support/Tmux.h"

namespace {

namespace fs = std::filesystem;
using harness::Ran;
using harness::Stderr;

bool installed(const char* program) {
  return harness::run({"sh", "-c", std::string("command -v ") + program}, {}, Stderr::Dropped).status == 0;
}

// The paths a package holds, as "usr/bin/zarvek" (folders end in '/').
std::vector<std::string> contents(const std::string& deb) {
  std::vector<std::string> out;
  for (const std::string& line : harness::lines(harness::run({"dpkg-deb", "--contents", deb}).out)) {
    size_t at = line.find(" ./");
    if (at != std::string::npos) out.push_back(line.substr(at + 3));
  }
  return out;
}

class DebianPackage : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* p : {"cpack", "dpkg-deb", "dpkg-shlibdeps"})
      if (!installed(p)) GTEST_SKIP() << p << " is not installed (cmake, dpkg-dev)";
    if (std::string missing = harness::missingProgram(); !missing.empty()) GTEST_SKIP() << missing << " is not built";
    ASSERT_FALSE(temp.path().empty());
    Ran made = harness::run({"cpack", "--config", std::string(ZARVEK_BINARY_DIR) + "/CPackConfig.cmake", "-G", "DEB",
                             "-B", temp.path() + "/out"},
                            {}, Stderr::Merged);
    ASSERT_EQ(made.status, 0) << made.out;
    for (const auto& e : fs::directory_iterator(temp.path() + "/out"))
      if (e.path().extension() == ".deb") deb = e.path().string();
    ASSERT_FALSE(deb.empty()) << made.out;
  }
  harness::TempFolder temp{"zarvek-deb"};
  std::string deb;
};

TEST_F(DebianPackage, HoldsTheCommandThePackageFolderTheManualAndTheNotes) {
  const std::vector<std::string> files = contents(deb);
  auto has = [&](const std::string& p) { return std::find(files.begin(), files.end(), p) != files.end(); };
  for (const char* p : {"usr/bin/zarvek", "usr/share/man/man1/zarvek.1", "usr/share/doc/zarvek/DEPLOYING.md",
                        "usr/share/zarvek/dist/COMMAND.COM", "usr/share/zarvek/dist/ZARVEK.EXE",
                        "usr/share/zarvek/dist/INSTALL.EXE", "usr/share/zarvek/dist/USAGE.EXE",
                        "usr/share/zarvek/dist/ZARVEK.DOC", "usr/share/zarvek/dist/PACKING.LST"})
    EXPECT_TRUE(has(p)) << p << " is not in the package: " << testing::PrintToString(files);
  // bin/ holds the one command; the DOS programs are in the package folder only.
  for (const std::string& f : files) {
    if (f.rfind("usr/bin/", 0) == 0) {
      EXPECT_TRUE(f == "usr/bin/" || f == "usr/bin/zarvek") << f;
    }
  }

  // The dependencies are the packages of the shared libraries the programs
  // load (the C++ runtime and curses may be linked in).
  const std::string depends = harness::run({"dpkg-deb", "--field", deb, "Depends"}).out;
  EXPECT_NE(depends.find("libc6"), std::string::npos) << depends;
  const std::string needed =
      harness::run({"objdump", "-p", std::string(ZARVEK_BINARY_DIR) + "/bin/zarvek", harness::dist + "/ZARVEK.EXE",
                    harness::dist + "/COMMAND.COM"}).out;
  const struct {
    const char* soname;
    const char* package;
  } libraries[] = {{"libncursesw.so.6", "libncursesw6"}, {"libtinfo.so.6", "libtinfo6"}, {"libstdc++.so.6", "libstdc++6"}};
  for (const auto& l : libraries)
    EXPECT_EQ(needed.find(l.soname) != std::string::npos, depends.find(l.package) != std::string::npos)
        << l.soname << " / " << depends;
  EXPECT_EQ(harness::run({"dpkg-deb", "--field", deb, "Package"}).out, "zarvek\n");
}

TEST_F(DebianPackage, TheExtractedCommandRunsAndFindsItsPackageFolder) {
  if (geteuid() != 0) GTEST_SKIP() << "extracting a package with its modes needs root";
  const std::string scratch = temp.path() + "/scratch";
  Ran extracted = harness::run({"dpkg-deb", "-x", deb, scratch}, {}, Stderr::Merged);
  ASSERT_EQ(extracted.status, 0) << extracted.out;
  const std::string zarvek = scratch + "/usr/bin/zarvek";
  Ran version = harness::run({zarvek, "--version"}, {}, Stderr::Merged);
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "zarvek " + std::string(platform::product::version) + "\n");

  // With no ZARVEK_DIST_DIR it takes share/zarvek/dist beside its bin/.
  Ran made = harness::run({"env", "-u", "ZARVEK_DIST_DIR", zarvek, "--make", "--root", temp.path() + "/machine"}, {},
                          Stderr::Merged);
  ASSERT_EQ(made.status, 0) << made.out;
  EXPECT_NE(made.out.find("drive A is " + scratch + "/usr/share/zarvek/dist"), std::string::npos) << made.out;
  EXPECT_EQ(harness::fileBytes(temp.path() + "/machine/C/MENUDIR/ZARVEK.DOC"),
            harness::fileBytes(scratch + "/usr/share/zarvek/dist/ZARVEK.DOC"));

  // The installed manual page renders without a warning.
  if (installed("groff")) {
    Ran manual = harness::run({"groff", "-ww", "-man", "-Tutf8", "-z", scratch + "/usr/share/man/man1/zarvek.1"}, {},
                              Stderr::Merged);
    EXPECT_EQ(manual.status, 0);
    EXPECT_EQ(manual.out, "");
  }
}

// The package's programs carry no debug information or symbol table (the
// build's own keep theirs, for the tests), and each has the hardening of
// Debian's build flags: a position-independent executable, relocations
// read-only from the start (full RELRO: GNU_RELRO and BIND_NOW), the stack
// protector and, in an optimised build without the sanitizers, the C
// library's checked calls.
TEST_F(DebianPackage, TheProgramsAreStrippedAndHardened) {
  if (geteuid() != 0) GTEST_SKIP() << "extracting a package with its modes needs root";
  if (!installed("readelf")) GTEST_SKIP() << "readelf is not installed (binutils)";
  const std::string scratch = temp.path() + "/scratch";
  Ran extracted = harness::run({"dpkg-deb", "-x", deb, scratch}, {}, Stderr::Merged);
  ASSERT_EQ(extracted.status, 0) << extracted.out;
  for (const char* program : {"usr/bin/zarvek", "usr/share/zarvek/dist/ZARVEK.EXE", "usr/share/zarvek/dist/INSTALL.EXE",
                              "usr/share/zarvek/dist/USAGE.EXE", "usr/share/zarvek/dist/COMMAND.COM"}) {
    SCOPED_TRACE(program);
    const std::string path = scratch + "/" + program;
    const std::string sections = harness::run({"readelf", "-W", "-S", path}).out;
    EXPECT_EQ(sections.find(".debug_"), std::string::npos) << sections;
    EXPECT_EQ(sections.find(".symtab"), std::string::npos) << sections;
    EXPECT_NE(harness::run({"readelf", "-h", path}).out.find("DYN (Position-Independent Executable"), std::string::npos);
    EXPECT_NE(harness::run({"readelf", "-W", "-l", path}).out.find("GNU_RELRO"), std::string::npos);
    const std::string dynamic = harness::run({"readelf", "-W", "-d", path}).out;
    EXPECT_NE(dynamic.find("NOW"), std::string::npos) << dynamic;
    EXPECT_NE(dynamic.find("PIE"), std::string::npos) << dynamic;
    const std::string symbols = harness::run({"readelf", "-W", "--dyn-syms", path}).out;
    EXPECT_NE(symbols.find("__stack_chk_fail"), std::string::npos);
    if (ZARVEK_FORTIFIED) {
      EXPECT_NE(symbols.find("_chk@"), std::string::npos) << "no checked C library call";
    }
  }
  // The build's own copy keeps what the debugger needs.
  if (const std::string type = ZARVEK_BUILD_TYPE; type == "RelWithDebInfo" || type == "Debug") {
    EXPECT_NE(harness::run({"readelf", "-W", "-S", harness::dist + "/ZARVEK.EXE"}).out.find(".debug_info"),
              std::string::npos);
  }
}

TEST_F(DebianPackage, InstallsAndRemovesCleanlyInAScratchRoot) {
  if (geteuid() != 0) GTEST_SKIP() << "dpkg in a scratch root needs root";
  const fs::path root = temp.path() + "/root", admin = root / "var/lib/dpkg";
  fs::create_directories(admin / "info");
  fs::create_directories(admin / "updates");
  for (const char* f : {"status", "available"}) std::ofstream(admin / f);
  // The scratch root holds none of the libraries: their presence is the host's.
  Ran in = harness::run({"dpkg", "--root=" + root.string(), "--force-depends", "--force-not-root", "-i", deb}, {},
                        Stderr::Merged);
  ASSERT_EQ(in.status, 0) << in.out;
  EXPECT_TRUE(fs::exists(root / "usr/bin/zarvek"));
  EXPECT_TRUE(fs::exists(root / "usr/share/zarvek/dist/COMMAND.COM"));
  Ran status = harness::run({"dpkg", "--root=" + root.string(), "-s", "zarvek"}, {}, Stderr::Merged);
  EXPECT_NE(status.out.find("Status: install ok installed"), std::string::npos) << status.out;

  Ran out = harness::run({"dpkg", "--root=" + root.string(), "--purge", "zarvek"}, {}, Stderr::Merged);
  ASSERT_EQ(out.status, 0) << out.out;
  // Nothing of it is left outside dpkg's own records.
  std::vector<std::string> left;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    if (it->path() == root / "var") {
      it.disable_recursion_pending();
      continue;
    }
    left.push_back(it->path().string());
  }
  EXPECT_TRUE(left.empty()) << testing::PrintToString(left);
}

}  // namespace
