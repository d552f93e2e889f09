// Menu files and MENU.GLO: any bytes load into fields no wider than the
// format's, and a page saved from what was loaded loads back the same.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "shell/MenuFile.h"
#include "fuzz/support/HeadlessShell.h"

namespace {
bool samePage(const shell::MenuPage& a, const shell::MenuPage& b) {
  if (a.heading != b.heading) return false;
  for (size_t s = 0; s < a.items.size(); ++s) {
    const auto& x = a.items[s];
    const auto& y = b.items[s];
    if (x.letter != y.letter || x.description != y.description || x.allowedMask != y.allowedMask ||
        x.commands != y.commands)
      return false;
  }
  return true;
}
}  // namespace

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
  if (!samePage(shell::parseMenuPage(shell::encodeMenuPage(saved)), saved)) abort();
  if (shell::parseGlobalMessage(bytes).size() > shell::globalMessageRead) abort();

  // The same bytes as a menu file and as MENU.GLO, through the loaders.
  fuzzsupport::HeadlessShell& h = fuzzsupport::headlessShell();
  if (!h.put("MAIN.MNU", bytes) || !h.put("MENU.GLO", bytes)) abort();
  if (!samePage(shell::loadMenuPage(h.s, "MAIN", ""), page)) abort();
  if (shell::readGlobalMessage(h.s) != shell::parseGlobalMessage(bytes)) abort();
  return 0;
}
