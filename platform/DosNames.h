#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The pure name logic of the DOS layer: what a name becomes, how a host name
// is aliased, how paths split and how FCB patterns match. Nothing here touches
// the host, so all of it can be tested and fuzzed on its own.
namespace platform::dosnames {

// A DOS path separator: backslash, or the slash DOS takes as well.
bool isSeparator(char c);

// The name a new file or directory gets, or nothing when the component is no
// valid DOS name. "NAME." is NAME, as in DOS.
std::optional<std::string> creationName(std::string_view component);

// The alias of a host name that is no valid 8.3 name, as long-name file systems form it: up to
// six characters of the name, "~N", and up to three of the extension.
struct AliasStem {
  std::string base, ext;
};

AliasStem aliasStem(std::string_view host);

// The DOS path's components after the drive, with "." dropped and ".."
// taken back (never past the root), appended to `base`.
std::vector<std::string> normalizeComponents(std::vector<std::string> base, std::string_view rest);
// The components of a DOS directory, "\X\Y" -> {"X", "Y"}.
std::vector<std::string> splitDosDirectory(const std::string& dir);

// Whether a DOS name's extension, upper-cased, is `ext` (given in capitals).
bool hasExtension(std::string_view dosName, std::string_view ext);

// The 11-character FCB form of a name or search pattern: name padded to 8,
// extension padded to 3; "*" fills the rest of its field with "?".
std::string fcbForm(std::string_view name);
// Whether an FCB form matches an FCB pattern ("?" matches any character).
bool fcbMatches(const std::string& pattern, const std::string& name);
// fcbMatches(want, fcbForm(name)) for a valid 8.3 name, without building the
// form: this runs once per entry of a big folder, as a filter before isValid83.
bool plainNameMatches(const std::string& want, std::string_view name);

// The DOS device a path names, in capitals ("AUX", "COM1".."COM4", "LPT1".."LPT3",
// "PRN", "CON", "NUL"), or nothing. As DOS treats them, the last component
// names the device in any folder, with any extension and with a colon at its
// end: "C:\\MENUDIR\\NUL.TXT" and "com1:" are devices, never files.
std::optional<std::string> deviceName(std::string_view path);

// Splits a search pattern into its folder part ("C:\X\", "C:" or empty) and its name part.
void splitPattern(std::string_view pattern, std::string_view& dirPart, std::string_view& namePart);

}  // namespace platform::dosnames
