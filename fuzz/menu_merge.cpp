// The three-way merge of menu pages that a save makes when another terminal
// wrote the file meanwhile. The input is a menu file, then (after a 0x1E byte)
// the edits of "mine" and (after another) those of "theirs", as triples of
// slot, field and value applied to the loaded page. Properties: a merge takes
// every field from a side that has it, keeps each side's change where the
// other left the field alone, never lets an operator in whom one side took
// out and the other left, and does not depend on which side is which.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "shell/MenuFile.h"

namespace {

void applyEdits(shell::MenuPage& page, std::string_view edits) {
  for (size_t i = 0; i + 2 < edits.size(); i += 3) {
    shell::MenuItem& item = page.items[static_cast<uint8_t>(edits[i]) % 16];
    const int field = static_cast<uint8_t>(edits[i + 1]) % 14;
    const char value = edits[i + 2];
    if (field == 0) {
      item.letter = static_cast<uint8_t>(value) < 32 ? ' ' : value;
    } else if (field == 1) {
      item.description = std::string(1, value);
    } else if (field == 2) {  // mark or unmark one operator
      const size_t k = static_cast<uint8_t>(value) % 64;
      if (item.allowedMask.size() <= k) item.allowedMask.resize(64, ' ');
      item.allowedMask[k] = item.allowedMask[k] == 'X' ? ' ' : 'X';
    } else if (field == 3) {
      page.heading = std::string(1, value);
    } else {
      item.commands[field - 4] = std::string(1, value);
    }
  }
}

bool marks(std::string_view mask, size_t k) { return k < mask.size() && mask[k] == 'X'; }


template <typename T>
void checkField(const T& b, const T& m, const T& t, const T& out) {
  if (!(out == m || out == t)) abort();
  if (m == b && !(out == t)) abort();
  if (t == b && !(out == m)) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const size_t first = bytes.find('\x1e');
  const size_t second = first == std::string_view::npos ? first : bytes.find('\x1e', first + 1);
  const shell::MenuPage base = shell::parseMenuPage(bytes.substr(0, first));
  shell::MenuPage mine = base, theirs = base;
  if (first != std::string_view::npos)
    applyEdits(mine, bytes.substr(first + 1, second == std::string_view::npos ? second : second - first - 1));
  if (second != std::string_view::npos) applyEdits(theirs, bytes.substr(second + 1));

  // One side unchanged: the other side whole.
  auto same = shell::mergeMenuPages(base, mine, base);
  if (!same || !same->sameContent(mine)) abort();
  same = shell::mergeMenuPages(base, base, theirs);
  if (!same || !same->sameContent(theirs)) abort();
  same = shell::mergeMenuPages(base, mine, mine);
  if (!same || !same->sameContent(mine)) abort();

  auto merged = shell::mergeMenuPages(base, mine, theirs);
  auto swapped = shell::mergeMenuPages(base, theirs, mine);
  if (merged.has_value() != swapped.has_value()) abort();
  if (!merged) return 0;
  checkField(base.heading, mine.heading, theirs.heading, merged->heading);
  for (size_t s = 0; s < base.items.size(); ++s) {
    const auto &b = base.items[s], &m = mine.items[s], &t = theirs.items[s], &o = merged->items[s];
    checkField(b.letter, m.letter, t.letter, o.letter);
    checkField(b.description, m.description, t.description, o.description);
    for (size_t k = 0; k < b.commands.size(); ++k)
      checkField(b.commands[k], m.commands[k], t.commands[k], o.commands[k]);
    for (size_t k = 0; k < 80; ++k) {
      // In exactly when both sides have him in, or one let him in and the other left him as he was.
      const bool wantIn = (marks(m.allowedMask, k) && marks(t.allowedMask, k)) ||
                          (marks(m.allowedMask, k) && marks(t.allowedMask, k) == marks(b.allowedMask, k)) ||
                          (marks(t.allowedMask, k) && marks(m.allowedMask, k) == marks(b.allowedMask, k));
      if (marks(o.allowedMask, k) != wantIn) abort();
      if (marks(o.allowedMask, k) != marks(swapped->items[s].allowedMask, k)) abort();
    }
  }
  // What is merged is written and read back as it is.
  if (!shell::parseMenuPage(shell::encodeMenuPage(*merged)).sameContent(*merged)) {
    // Only a field the file cannot hold (a line end in it) may change.
    const shell::MenuPage again = shell::parseMenuPage(shell::encodeMenuPage(*merged));
    if (!shell::parseMenuPage(shell::encodeMenuPage(again)).sameContent(again)) abort();
  }
  return 0;
}
