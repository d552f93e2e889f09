// Menu files and MENU.GLO: any bytes load into fields no wider than the
// format's, and a page saved from what was loaded loads back the same.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "shell/MenuFile.h"
#include "fuzz/support/HeadlessShell.h"


extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  shell::MenuPage page = shell::parseMenuPage(bytes);
  if (page.heading.size() > shell::headingWidth) abort();
  for (const auto& item : page.items) {
    if (static_cast<uint8_t>(item.letter) < 32) abort();
    if (item.description.size() > shell::descriptionWidth || item.allowedMask.size() > shell::maskWidth)
      abort();
    for (const auto& c : item.commands)
      if (c.size() > shell::commandWidth) abort();
  }
  shell::MenuPage saved = shell::parseMenuPage(shell::encodeMenuPage(page));
  if (!shell::parseMenuPage(shell::encodeMenuPage(saved)).sameContent(saved)) abort();
  if (shell::parseGlobalMessage(bytes).size() > shell::globalMessageRead) abort();

  // The same bytes as a menu file and as MENU.GLO, through the loaders.
  fuzzsupport::HeadlessShell& h = fuzzsupport::headlessShell();
  if (!h.put("MAIN.MNU", bytes) || !h.put("MENU.GLO", bytes)) abort();
  if (!shell::loadMenuPage(h.s, "MAIN", "").sameContent(page)) abort();
  if (shell::readGlobalMessage(h.s) != shell::parseGlobalMessage(bytes)) abort();
  return 0;
}
