#pragma once
// A menu as text a person reads, edits and diffs (`zarvek menu export` and
// `import`): the heading, then each item's slot, letter, description,
// operators and command lines, one field a line, in UTF-8. Pure functions:
// no disk.
//
//   # comment lines and blank lines are left out
//   Version: 5d41402a        (the menu file the text was taken from)
//   Heading: Main Menu
//
//   Item 1
//   Letter: A
//   Description: Word processing
//   Operators: 01, 02, 05    (or ALL, or nothing)
//   Command: CD \WP          (up to 10; an empty one keeps a place)
//   Command: WP.EXE [File:]
#include <optional>
#include <string>
#include <string_view>

#include "shell/Shell.h"

namespace admin {

// What stands on the Version line for a menu that has no file yet.
inline constexpr std::string_view noFileVersion = "none";
// The version of a menu file's bytes (8 hex digits), or noFileVersion.
std::string menuFileVersion(const std::optional<std::string>& bytes);

// The text of the page of menu `name` whose file has this version. Items
// with an empty description (empty slots) are left out.
std::string exportMenuText(std::string_view name, const shell::MenuPage& page,
                           std::string_view version);

// The page a text gives, built on `current` (the page as its file now
// holds it): a field the text leaves as `current` has it is taken as it
// stands (as the editor keeps a field nobody typed in), a changed one must
// pass the editor's checks; a slot the text leaves out is emptied, unless
// it is empty already. On the first line that does not pass, its number
// (1-based) and why.
struct MenuTextProblem {
  int line = 0;
  std::string problem;
};
struct ImportedMenu {
  shell::MenuPage page;                 // heading and items; its origin is `current`'s
  std::optional<std::string> version;   // the Version line, when the text has one
  std::optional<MenuTextProblem> problem;
};
ImportedMenu importMenuText(std::string_view text, const shell::MenuPage& current);

}  // namespace admin
