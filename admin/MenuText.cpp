/*
 * Turns a menu page into UTF-8 text and such text back into a page, all in memory. Export writes
 * fields through one helper that converts code page 437 to UTF-8; import converts line by line the
 * other way, so widths and character ranges are checked on single-byte text. Import works in two
 * passes: the first sorts lines into slots and remembers their numbers, the second compares each
 * slot with the current page and builds the result. The first problem found ends the import and
 * carries the number of the line to blame.
 */
#include "admin/MenuText.h"

#include <array>
#include <cstdio>
#include <vector>

#include "admin/MenuItemEditor.h"
#include "platform/Cp437.h"
#include "platform/DosText.h"
#include "screen/TextHelpers.h"
#include "shell/MenuFile.h"

namespace admin {

namespace {

using platform::dostext::asciiUpper;

constexpr size_t itemCount = 16;

// The operators a mask lets in, by number; "ALL" is all 64.
std::array<bool, shell::operatorMaskWidth> operatorSet(std::string_view mask) {
  std::array<bool, shell::operatorMaskWidth> set{};
  for (size_t k = 0; k < set.size(); ++k) set[k] = shell::maskMarks(mask, static_cast<int>(k));
  return set;
}

// A mask marking positions 1, 2 and 5 gives "01, 02, 05"; one that marks nobody gives an empty
// text, which parseOperators reads back as the empty set.
std::string operatorsLine(std::string_view mask) {
  if (shell::maskMarksAll(mask)) return "ALL";
  std::string text;
  const auto set = operatorSet(mask);
  for (size_t k = 0; k < set.size(); ++k) {
    if (!set[k]) continue;
    if (!text.empty()) text += ", ";
    text += screen::formatted("%02d", static_cast<int>(k));
  }
  return text;
}

// An empty value gives a bare "Key:" with no blank after the colon. Otherwise exactly one blank is
// added, and the importer takes exactly one off, so blanks that lead the value itself survive the
// round trip.
void addLine(std::string& out, std::string_view key, std::string_view value) {
  out += key;
  out += ':';
  if (!value.empty()) {
    out += ' ';
    out += platform::cp437ToUtf8(value);
  }
  out += '\n';
}

// One line of the text in code page 437, or why it cannot be: text that is
// no UTF-8, or a character a menu file cannot hold.
std::optional<std::string> toCodePage(std::string_view line, std::string& problem) {
  // Decodes one UTF-8 character a turn: the first byte gives the length and the top bits, each
  // further byte adds six bits. C3 A9 starts as 3, then 3 * 64 + 41 = 233, which is U+00E9.
  std::string out;
  for (size_t i = 0; i < line.size();) {
    const auto b = static_cast<unsigned char>(line[i]);
    char32_t u = 0;
    size_t length = 1;
    if (b < 0x80) {
      u = b;
    } else if ((b & 0xE0) == 0xC0) {
      u = b & 0x1F, length = 2;
    } else if ((b & 0xF0) == 0xE0) {
      u = b & 0x0F, length = 3;
    } else if ((b & 0xF8) == 0xF0) {
      u = b & 0x07, length = 4;
    } else {
      problem = "the text is not UTF-8";
      return std::nullopt;
    }
    // Must come before the loop below, which reads the following bytes without looking at the end
    // of the line again.
    if (i + length > line.size()) {
      problem = "the text is not UTF-8";
      return std::nullopt;
    }
    for (size_t k = 1; k < length; ++k) {
      const auto c = static_cast<unsigned char>(line[i + k]);
      if ((c & 0xC0) != 0x80) {
        problem = "the text is not UTF-8";
        return std::nullopt;
      }
      u = (u << 6) | (c & 0x3F);
    }
    const std::optional<uint8_t> code = platform::unicodeToCp437(u);
    // A code of zero is refused like a character with no code at all, so no zero byte gets into a
    // field.
    if (!code || *code == 0) {
      problem = screen::formatted("the character U+%04X cannot be held in a menu file",
                                  static_cast<unsigned>(u));
      return std::nullopt;
    }
    out += static_cast<char>(*code);
    i += length;
  }
  return out;
}

// Why a field of `width` that takes codes lowest..highest cannot hold the text.
std::optional<std::string> fieldProblem(std::string_view what, std::string_view text, size_t width,
                                        int lowest, int highest) {
  // The text is already in the code page here, so its size in bytes is its number of characters.
  if (text.size() > width)
    return screen::formatted("the %.*s is longer than %zu characters", static_cast<int>(what.size()),
                             what.data(), width);
  for (char c : text) {
    // Without the cast, codes above 127 could come out negative where char is signed, and a
    // heading, which may hold codes up to 255, would be refused.
    const int code = static_cast<unsigned char>(c);
    if (code < lowest || code > highest)
      return screen::formatted("the %.*s holds a character the editor does not take (code %d)",
                               static_cast<int>(what.size()), what.data(), code);
  }
  return std::nullopt;
}

// What the first pass gathers for one slot. The optionals tell a field that was not given from one
// given empty, which is how a repeated field is noticed. The line numbers let the second pass
// point at the right line; 0 in fieldLines means the field was not given, and commandLines runs
// parallel to commands.
struct ItemInText {
  int line = 0;  // of its Item line
  std::optional<std::string> letter, description, operators;
  std::vector<std::string> commands;
  std::array<int, 3> fieldLines{};  // of the letter, description and operators
  std::vector<int> commandLines;
};

// Only ASCII case is ignored, so "heading" and "HEADING" are the same key.
bool sameKey(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (asciiUpper(a[i]) != asciiUpper(b[i])) return false;
  return true;
}

// "01, 02 05" or "ALL" or nothing: the operators, or why not.
std::optional<std::array<bool, shell::operatorMaskWidth>> parseOperators(std::string_view text,
                                                                         std::string& problem) {
  std::array<bool, shell::operatorMaskWidth> set{};
  const std::string_view trimmed = platform::dostext::trimBlanks(text);
  if (sameKey(trimmed, "ALL")) {
    set.fill(true);
    return set;
  }
  // Commas and blanks separate in any number and mix, and a number given twice simply marks its
  // place again. Empty text skips the loop and returns the set with nobody in it.
  size_t i = 0;
  while (i < trimmed.size()) {
    const char c = trimmed[i];
    if (c == ',' || platform::dostext::isBlank(c)) {
      ++i;
      continue;
    }
    size_t end = i;
    while (end < trimmed.size() && trimmed[end] != ',' && !platform::dostext::isBlank(trimmed[end])) ++end;
    const std::string_view word = trimmed.substr(i, end - i);
    int number = 0;
    // One or two digits are taken, so "5" and "05" both mean operator 5, while "005" is refused
    // for its length and "64" for its value.
    bool digits = word.size() <= 2;
    for (char d : word) {
      digits = digits && d >= '0' && d <= '9';
      if (!digits) break;  // a long or broken number is refused, never computed
      number = number * 10 + (d - '0');
    }
    if (!digits || number >= static_cast<int>(shell::operatorMaskWidth)) {
      problem = "operator '" + std::string(word) + "' is not one of 00 to 63 (or ALL)";
      return std::nullopt;
    }
    set[static_cast<size_t>(number)] = true;
    i = end;
  }
  return set;
}

// The mask is written at full width, with a blank for each operator left out, so position k stands
// for operator k.
std::string maskOf(const std::array<bool, shell::operatorMaskWidth>& set) {
  std::string mask(set.size(), ' ');
  for (size_t k = 0; k < set.size(); ++k)
    if (set[k]) mask[k] = 'X';
  return mask;
}

}  // namespace

// A 32-bit FNV-1a hash: the multiplication wraps around on purpose, and the order of the bytes
// counts. An empty file still gets eight digits (811c9dc5), so it differs from a missing one,
// which gives "none". Two different files can share a value, though rarely.
std::string menuFileVersion(const std::optional<std::string>& bytes) {
  if (!bytes) return std::string(noFileVersion);
  uint32_t h = 2166136261u;
  for (char c : *bytes) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
  return screen::formatted("%08x", h);
}

std::string exportMenuText(std::string_view name, const shell::MenuPage& page,
                           std::string_view version) {
  std::string out;
  out += "# ZARVEK menu " + std::string(name) + ": edit it, then load it back with\n";
  out += "# zarvek menu import " + std::string(name) +
         " FILE. An item left out is emptied; lines with # are notes.\n";
  addLine(out, "Version", version);
  addLine(out, "Heading", page.heading);
  for (size_t i = 0; i < page.items.size(); ++i) {
    const shell::MenuItem& item = page.items[i];
    if (item.description.empty()) continue;  // an empty slot, as the editor shows it
    out += "\nItem " + std::to_string(i + 1) + "\n";
    // A blank or zero letter is written as an empty field; the importer turns that into a blank
    // letter.
    addLine(out, "Letter", item.letter == ' ' || item.letter == '\0' ? "" : std::string(1, item.letter));
    addLine(out, "Description", item.description);
    addLine(out, "Operators", operatorsLine(item.allowedMask));
    // Empty command lines at the end are dropped, but those between filled ones are written as a
    // bare "Command:" to hold their place. With "CD \WP", "", "WP.EXE" and the rest empty, three
    // lines are written.
    size_t last = item.commands.size();
    while (last > 0 && item.commands[last - 1].empty()) --last;
    for (size_t k = 0; k < last; ++k) addLine(out, "Command", item.commands[k]);
  }
  return out;
}

ImportedMenu importMenuText(std::string_view text, const shell::MenuPage& current) {
  ImportedMenu result;
  // Starting from a copy keeps whatever the text cannot express, such as the page's origin.
  result.page = current;
  // Hands back the result as far as it was built, so on a problem the page may already hold some
  // of the changes; look at problem before using page.
  auto fail = [&result](int line, std::string problem) {
    result.problem = MenuTextProblem{line, std::move(problem)};
    return result;
  };

  std::optional<std::string> heading;
  int headingLine = 0;
  std::array<std::optional<ItemInText>, itemCount> items;
  // Points into the fixed array above, whose elements do not move, so it stays valid while further
  // items are opened. Null means that no Item line has come yet.
  ItemInText* open = nullptr;
  int number = 0;
  while (!text.empty()) {
    ++number;
    // The last line may lack its line feed: find then gives npos, substr takes the whole rest, and
    // the text is set empty to end the loop. A carriage return before the line feed is dropped.
    const size_t lf = text.find('\n');
    std::string_view raw = text.substr(0, lf);
    text = lf == std::string_view::npos ? std::string_view() : text.substr(lf + 1);
    if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
    const std::string_view bare = platform::dostext::trimBlanks(raw);
    // Notes are skipped before the conversion, so they may hold characters the code page lacks.
    // They are still counted, which keeps reported numbers equal to those an editor shows.
    if (bare.empty() || bare.front() == '#') continue;

    std::string problem;
    std::optional<std::string> line = toCodePage(raw, problem);
    if (!line) return fail(number, problem);
    // A view into this turn's converted line, so whatever must outlive the turn is copied into a
    // string below.
    const std::string_view whole = *line;

    // The first colon ends the key; later ones belong to the value, so "Command: COPY A:X B:"
    // keeps its drive letters.
    const size_t colon = whole.find(':');
    const std::string_view key =
        platform::dostext::trimBlanks(whole.substr(0, colon == std::string_view::npos ? whole.size() : colon));
    if (colon == std::string_view::npos) {
      // "Item N" opens an item.
      if (key.size() > 4 && sameKey(key.substr(0, 4), "ITEM") && platform::dostext::isBlank(key[4])) {
        const std::string_view digits = platform::dostext::trimBlanks(key.substr(5));
        int slot = 0;
        bool ok = !digits.empty() && digits.size() <= 2;
        for (char d : digits) {
          ok = ok && d >= '0' && d <= '9';
          if (!ok) break;  // a long or broken number is refused, never computed
          slot = slot * 10 + (d - '0');
        }
        if (!ok || slot < 1 || slot > static_cast<int>(itemCount))
          return fail(number, "an item's number is 1 to 16");
        if (items[static_cast<size_t>(slot - 1)])
          return fail(number, screen::formatted("item %d is given twice", slot));
        items[static_cast<size_t>(slot - 1)] = ItemInText{};
        open = &*items[static_cast<size_t>(slot - 1)];
        open->line = number;
        continue;
      }
      return fail(number, "this is no line of a menu (Heading:, Item N, Letter:, Description:, "
                          "Operators: or Command:)");
    }
    std::string_view value = whole.substr(colon + 1);
    if (!value.empty() && value.front() == ' ') value.remove_prefix(1);

    // The version is only passed on to the caller; nothing here compares it with the current file.
    if (sameKey(key, "Version")) {
      if (result.version || open) return fail(number, "the Version line comes once, before the items");
      result.version = std::string(platform::dostext::trimBlanks(value));
      continue;
    }
    if (sameKey(key, "Heading")) {
      if (heading || open) return fail(number, "the Heading line comes once, before the items");
      heading = std::string(value);
      headingLine = number;
      continue;
    }
    const bool letter = sameKey(key, "Letter"), description = sameKey(key, "Description"),
               operators = sameKey(key, "Operators"), command = sameKey(key, "Command");
    if (!letter && !description && !operators && !command)
      return fail(number, "'" + platform::cp437ToUtf8(key) + "' is no field of a menu");
    if (!open) return fail(number, "an item's field before its Item line");
    // For a command line this ends up at the operators field, but the command branch continues
    // before the pointer is used. The index below must follow the same order as fieldLines.
    std::optional<std::string>* field = letter ? &open->letter : description ? &open->description
                                                                               : &open->operators;
    const size_t index = letter ? 0 : description ? 1 : 2;
    if (command) {
      if (open->commands.size() >= shell::MenuItem{}.commands.size())
        return fail(number, "an item has at most 10 command lines");
      open->commandLines.push_back(number);
      open->commands.emplace_back(value);
      continue;
    }
    if (*field) return fail(number, "this field is given twice in the item");
    *field = std::string(value);
    open->fieldLines[index] = number;
  }

  // The heading: the text's, checked when it changed.
  if (heading && *heading != current.heading) {
    if (auto p = fieldProblem("heading", *heading, shell::headingWidth, headingLowest, headingHighest))
      return fail(headingLine, *p);
    result.page.heading = *heading;
  } else if (!heading) {
    // A missing Heading line empties the heading rather than keeping the old one, in line with
    // items that are left out.
    result.page.heading.clear();
  }

  for (size_t i = 0; i < itemCount; ++i) {
    const shell::MenuItem& was = current.items[i];
    shell::MenuItem& item = result.page.items[i];
    if (!items[i]) {
      // Left out: an empty slot, and one that was empty stays as its file has it.
      if (!was.description.empty()) item = shell::MenuItem{};
      continue;
    }
    const ItemInText& given = *items[i];
    const int slot = static_cast<int>(i) + 1;

    const std::string description = given.description.value_or("");
    if (description.empty())
      return fail(given.line, screen::formatted("item %d has no description (an item without one "
                                                "is an empty slot: leave it out)",
                                                slot));
    if (description != was.description) {
      if (auto p = fieldProblem("description", description, shell::descriptionWidth,
                                descriptionLowest, descriptionHighest))
        return fail(given.fieldLines[1], *p);
    }
    item.description = description;

    std::string letter = std::string(platform::dostext::trimBlanks(given.letter.value_or("")));
    const int letterLine = given.fieldLines[0] ? given.fieldLines[0] : given.line;
    if (letter.size() > 1) return fail(letterLine, "a letter is one character");
    // A missing letter becomes a blank, whose code 32 is the lowest the range allows, and small
    // letters are raised first. A slot whose file holds a small "a" therefore counts as changed
    // and is stored as "A".
    const char chosen = letter.empty() ? ' ' : asciiUpper(letter[0]);
    if (chosen != was.letter) {
      if (isReservedLetter(chosen)) return fail(letterLine, "? and ! are the menu's own keys");
      const int code = static_cast<unsigned char>(chosen);
      if (code < letterLowest || code > letterHighest)
        return fail(letterLine, "the letter is not one the editor takes");
    }
    item.letter = chosen;

    std::string problem;
    const auto set = parseOperators(given.operators.value_or(""), problem);
    if (!set) return fail(given.fieldLines[2] ? given.fieldLines[2] : given.line, problem);
    // Sets are compared, not mask strings, because different strings can mark the same operators.
    // A slot that had no description always gets a fresh mask, so nothing from its old one is
    // carried over.
    if (*set != operatorSet(was.allowedMask) || was.description.empty())
      item.allowedMask = maskOf(*set);
    else
      item.allowedMask = was.allowedMask;  // the same operators, kept as the file writes them

    for (size_t k = 0; k < item.commands.size(); ++k) {
      // Places beyond the lines given count as empty, so deleting Command lines from the text
      // clears them in the item.
      const std::string line = k < given.commands.size() ? given.commands[k] : std::string();
      if (line != was.commands[k]) {
        if (auto p = fieldProblem("command line", line, shell::commandWidth, commandLowest,
                                  commandHighest))
          return fail(k < given.commandLines.size() ? given.commandLines[k] : given.line, *p);
      }
      item.commands[k] = line;
    }
  }
  return result;
}

}  // namespace admin
