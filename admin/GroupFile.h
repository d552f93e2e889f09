#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "shell/Shell.h"

namespace admin {

// Operator groups: a saved allowed mask (64 positions, "X" where the operator
// is in the group) under a name, kept as "%c:%s%s.GRP" in the data directory.
// The file holds the mask text and nothing else, no line end.

inline constexpr size_t groupMaskWidth = 64;
inline constexpr size_t groupNameWidth = 8;

// Whether a typed group name can name a group file: 1 to 8 characters that DOS
// allows in a file name. Anything that could reach outside the data directory
// or another file ("..", "\", ":", wildcards, a dot, blanks) is refused.
bool isGroupName(std::string_view name);
// "%c:%s%s.GRP" with the name in capitals and trailing blanks dropped; nothing
// for a name isGroupName refuses.
std::optional<std::string> groupFilePath(const shell::ShellSettings& settings,
                                         std::string_view name);

// The mask text a group file's bytes give, read as a text file: the first line,
// at most 64 characters, without its line end, up to a zero byte. Nothing when
// the file holds no line at all.
std::optional<std::string> parseGroupFile(std::string_view bytes);
// The bytes a group file holds for a mask: exactly 64 characters, the mask's
// first 64 padded with blanks, the bytes that would end a line or the text
// file written as blanks.
std::string encodeGroupFile(std::string_view mask);

// Replaces the mask with the group's text, padded with blanks to 64 positions
// (positions a short file does not reach mean "not in the group"). A missing,
// unreadable or empty file, or a refused name, leaves the mask as it was.
// Returns whether the mask was replaced.
// `seen`, when given, receives the text as read, for saveChangedOperatorGroup.
bool loadOperatorGroup(shell::Shell& s, std::string_view name, std::string& mask,
                       std::string* seen = nullptr);
// Writes the mask as the group file, whole. A refused name or a file that
// cannot be written writes nothing. Returns whether the file was written.
bool saveOperatorGroup(shell::Shell& s, std::string_view name, std::string_view mask);
// Saves a mask that was loaded from this group (`seen`, as loadOperatorGroup
// gave it) and changed since. When another terminal saved the group
// meanwhile, both changes are merged position by position, into the file and
// into the mask (merged); when one lets an operator in where the other takes
// him out, nothing is written and the mask becomes the file's (refused).
shell::SaveOutcome saveChangedOperatorGroup(shell::Shell& s, std::string_view name,
                                            std::string& mask, std::string_view seen);

}  // namespace admin
