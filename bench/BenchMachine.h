#pragma once
// The machine the start-up benchmarks open: a key password and a menu of
// `items` items, in a folder of this process under the temporary directory.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "shell/MenuFile.h"
#include "shell/OperatorFile.h"

namespace bench {

// `installer` is copied into the data directory when given (a start checks it
// is there); else a stand-in file takes its place.
inline std::string makeBenchMachine(int items, const std::string& installer = "") {
  namespace fs = std::filesystem;
  std::string root = (fs::temp_directory_path() / ("zarvek-bench-" + std::to_string(getpid()))).string();
  fs::create_directories(root + "/C/MENUDIR");
  if (installer.empty())
    std::ofstream(root + "/C/MENUDIR/INSTALL.EXE") << "installer";
  else
    fs::copy_file(installer, root + "/C/MENUDIR/INSTALL.EXE", fs::copy_options::overwrite_existing);
  std::string operators(shell::operatorFileSize, '\0');
  operators.replace(0, shell::operatorRecordSize,
                    shell::encodeOperatorRecord({'N', "BENCH", "Bench", ""}, {2000, 1, 1}));
  std::ofstream(root + "/C/MENUDIR/MENU.DAT", std::ios::binary) << operators;
  shell::MenuPage page;
  page.heading = "Benchmark";
  for (int i = 0; i < items; ++i) {
    auto& item = page.items[i];
    item.letter = static_cast<char>('A' + i);
    item.description = "Menu item number " + std::to_string(i + 1);
    item.allowedMask = std::string(64, 'X');
    item.commands[0] = "ECHO " + std::to_string(i + 1);
  }
  std::ofstream(root + "/C/MENUDIR/MAIN.MNU", std::ios::binary) << shell::encodeMenuPage(page);
  return root;
}

}  // namespace bench
