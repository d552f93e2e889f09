// A menu as text (zarvek menu import): any bytes are taken or refused with a
// line that is in the text, never a crash; a text taken gives a page whose
// export is taken again as the same page. The damage check of menu files
// runs on the same bytes, and a file it passes reads back as it was written.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "admin/MenuText.h"
#include "shell/MenuFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const shell::MenuPage current = shell::parseMenuPage(bytes);
  const admin::ImportedMenu imported = admin::importMenuText(bytes, current);
  if (imported.problem) {
    const int lines = 1 + static_cast<int>(std::count(bytes.begin(), bytes.end(), '\n'));
    if (imported.problem->line < 1 || imported.problem->line > lines || imported.problem->problem.empty()) abort();
  } else {
    const std::string text = admin::exportMenuText("MAIN", imported.page, "none");
    const admin::ImportedMenu again = admin::importMenuText(text, imported.page);
    if (again.problem || !again.page.sameContent(imported.page)) abort();
  }
  if (!shell::menuFileDamage(bytes)) {
    const shell::MenuPage page = shell::parseMenuPage(bytes);
    if (!shell::parseMenuPage(shell::encodeMenuPage(page)).sameContent(page)) abort();
  }
  return 0;
}
