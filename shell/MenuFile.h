#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "shell/Shell.h"

namespace shell {

// A menu file: the heading, then for each of the 16 slots the letter with the
// description, the allowed mask and 10 command lines: 193 DOS text lines.
inline constexpr int menuFileLines = 193;
inline constexpr size_t headingWidth = 50, descriptionWidth = 31, maskWidth = 64,
                        commandWidth = 127, globalMessageRead = 69, globalMessageWidth = 64;

// The page the bytes of a menu file give, read line by line as fgets reads a
// text file with the field limits of the format; what the bytes do not reach
// stays empty. Reads nothing else.
MenuPage parseMenuPage(std::string_view bytes);
// Why the bytes are not a menu file as the shell writes one, or nothing:
// fewer than its 193 lines (text after them must be blank), a zero byte, a
// carriage return within a line, or
// a line longer than the field it holds (heading 50, letter and description
// 32, mask 64, command 127), which would shift every line after it. The
// shell reads any bytes; this tells a command that must not build on them.
std::optional<std::string> menuFileDamage(std::string_view bytes);
// The bytes saveMenuPage writes (CR LF line ends).
std::string encodeMenuPage(const MenuPage& page);
// The default page of a menu that has no file: A "Previous Menu", open to
// everyone, leading back with "CM <previous menu>".
MenuPage previousMenuPage(std::string_view previousMenu);
// The first line of MENU.GLO, at most 69 characters, without its line end.
std::string parseGlobalMessage(std::string_view bytes);

// "%c:%s%s.MNU" of the menu named `menu`.
std::string menuFilePath(const ShellSettings& settings, std::string_view menu);
// The three-way merge of an allowed mask that two terminals changed from the
// same base: each position takes the side that changed it. Nothing when one
// side lets an operator in where the other takes him out.
std::optional<std::string> mergeMask(std::string_view base, std::string_view mine,
                                     std::string_view theirs);
// The page that holds both terminals' changes to `base`, field by field (the
// heading; each slot's letter, description, mask by position, command lines);
// nothing when both changed the same field differently.
std::optional<MenuPage> mergeMenuPages(const MenuPage& base, const MenuPage& mine,
                                       const MenuPage& theirs);

// The page of `menu` as its file holds it (remembering what it read); nothing
// when it has no file or the file cannot be read.
std::optional<MenuPage> readMenuFile(Shell& s, std::string_view menu);
std::optional<MenuPage> readMenuFile(const DataFiles& files, std::string_view menu);
// The page of `menu` from its file; without one, the default page leading
// back to `previousMenu` for any menu but the start menu, which is empty.
MenuPage loadMenuPage(Shell& s, std::string_view menu, std::string_view previousMenu);
MenuPage loadMenuPage(const DataFiles& files, std::string_view menu, std::string_view previousMenu);
// Writes the page to the file of `menu` whole. When another terminal wrote
// the file since this page was loaded, the two changes are merged field by
// field; when both changed the same field (or the file went), nothing is
// written (refused); when the file cannot be written (a full disk, a disk
// error) the old file stays as it was (failed). Either way the operator is
// told in a message box and the page becomes the file's.
SaveOutcome saveMenuPage(Shell& s, std::string_view menu, MenuPage& page);
// The message box of a save refused for another terminal's change.
void tellMenuChangedElsewhere(Shell& s);
// The text of the message box of a save that did not store the page; empty
// for one that did.
std::string_view menuNotSavedText(SaveOutcome outcome);
// The same save, telling nobody: on a refusal or a failure the page becomes
// the file's (the default page leading back to `previousMenu` when there is
// no file).
SaveOutcome storeMenuPage(const DataFiles& files, std::string_view menu, MenuPage& page,
                          std::string_view previousMenu);
std::string readGlobalMessage(Shell& s);
// F9: asks for the new global message; Esc keeps the old one. A message
// that cannot be written is told in a message box (the old one stays).
void editGlobalMessage(Shell& s);

}  // namespace shell
