#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/DosText.h"

namespace command {

// The command processor's reading of batch files and command lines, on bytes
// and texts only, so that every part can be tested and fuzzed. Nothing here is
// ever given to a host shell: the only special characters are the blanks that
// split words, double quotes that group them, "@" before a line, "%" in batch
// files, and "<", ">", ">>" and "|" outside quotes.

// Line `index` (0-based) of a batch file: LF ends a line, a CR before it is
// dropped, a Ctrl-Z ends the file. None past the last line.
std::optional<std::string> batchLineAt(std::string_view bytes, size_t index);

// A batch line's "%" forms: "%0" to "%9" the parameters (missing ones empty),
// "%%" a single "%", "%NAME%" the variable (empty when it is not set). A "%"
// that starts none of these stays as it is.
using VariableLookup = std::function<std::optional<std::string>(std::string_view name)>;
std::string expandBatchLine(std::string_view line, const std::vector<std::string>& parameters,
                            const VariableLookup& variable);

struct Redirection {
  enum class Kind { input, output, append };
  Kind kind = Kind::output;
  std::string target;  // as written, quotes removed
};

// One command of a pipeline: its text without the redirections.
struct PipelineStage {
  std::string command;
  std::vector<Redirection> redirections;
};

struct CommandLine {
  bool quiet = false;                 // led by "@": not echoed
  bool label = false;                 // ":name", a GOTO target; never run
  std::vector<PipelineStage> stages;  // none for a blank line
  bool syntaxError = false;           // an empty pipeline stage or a redirection without a file
};
CommandLine parseCommandLine(std::string_view line);

// The command word and the rest of a command. The word ends at a blank or at
// "/", ",", ";", "=", "+" (switches and separators); a word that begins with
// the name of an internal command followed by "." or "\" is split after that
// name, as DOS does for "CD..", "CD\" and "ECHO.". The tail keeps its
// leading separator: "ECHO hi" gives "ECHO" and " hi".
struct CommandWord {
  std::string name;
  std::string tail;
};
CommandWord splitCommandWord(std::string_view command);
bool isInternalCommand(std::string_view upperName);

// Program arguments: words split at blanks and tabs; double quotes group
// blanks into a word and are removed. Nothing else is special.
std::vector<std::string> splitArguments(std::string_view tail);
// A batch file's parameters (%1..): split as program arguments, but the
// quotes stay in the word, as DOS keeps them, so that a quoted parameter is
// still one word in every line it is put into.
std::vector<std::string> splitBatchParameters(std::string_view tail);

// What ECHO writes of its tail: all but the one separator after the word
// ("ECHO." gives an empty line, "ECHO  x" gives " x").
std::string_view echoText(std::string_view tail);
// The argument of CD, SET, PATH and the like: leading separators and blanks on
// both sides removed.
std::string_view commandArgument(std::string_view tail);
// FOR %V IN (set) DO command: its text after the word FOR. None when it does
// not read so (a syntax error). The set is split at blanks, tabs, ",", ";"
// and "="; double quotes group blanks into an item and stay in it.
struct ForCommand {
  char variable = 0;              // the V of %V
  std::vector<std::string> set;   // the items as written
  std::string command;            // what runs for each item, %V still in it
};
std::optional<ForCommand> parseForCommand(std::string_view afterFor);
// The command of one pass: every %V replaced by the item. The item is not
// read again, so a "%" in it stays as it is.
std::string substituteForVariable(std::string_view command, char variable, std::string_view item);

// COPY's arguments: sources joined by "+", then the target; "/" starts a
// switch wherever it stands, blanks, ",", ";" and "=" separate, double quotes
// group blanks into a name. /A reads the sources as text (up to a Ctrl-Z),
// /B as bytes; /V, /Y and /-Y are taken and change nothing.
struct CopyArguments {
  std::vector<std::string> sources;
  bool joined = false;   // the sources were joined by "+"
  std::string target;    // empty: the current directory
  bool ascii = false, binary = false;  // the last of /A and /B given
  std::string error;     // what COPY says instead of copying
};
CopyArguments parseCopyArguments(std::string_view tail);
// The name a wildcard target gives a source name, as DOS fills it: "*.BAK"
// makes REPORT.TXT REPORT.BAK, "??X.*" makes ABX.TXT of ABC.TXT; name and
// extension are filled apart and kept to 8 and 3 characters.
std::string applyNameTemplate(std::string_view pattern, std::string_view name);
bool hasWildcards(std::string_view name);

// The DOS devices a command names as a file, in any folder, with or without
// an extension or a colon after them (platform::dosnames::deviceName): PRN and
// its other name LPT1, CON, NUL, and the devices this machine does not have
// (LPT2, LPT3, AUX, COM1..COM4), which give nothing to read and fail a write.
enum class DeviceName { none, printer, console, nul, absent };
DeviceName deviceNamed(std::string_view name);
// What DOS calls the device of a name in its messages ("COM1"); empty for none.
std::string deviceTitle(std::string_view name);
// The bytes DOS's text mode sends a printer for output: a line feed without a
// carriage return before it gets one. `afterCr` carries the state from one
// piece of a stream to the next (false before the first).
std::string printerLines(std::string_view bytes, bool& afterCr);
// The directory part of a DOS path with its backslash: "C:\X\" of
// "C:\X\*.BAT", "C:" of "C:*.BAT", empty for a plain name.
std::string directoryPartOf(std::string_view path);
// The last component of a DOS path, in capitals.
std::string fileNameOf(std::string_view dosPath);
// The extension of the last component of a DOS name, in capitals, without the dot.
std::string extensionOf(std::string_view name);

// The next word of the text and the text after it. Double quotes group
// blanks into the word and stay in it: IF compares "%1"=="" as DOS does.
std::string firstWord(std::string_view& text);
// A word that names a file: its quotes removed.
std::string unquoted(std::string word);
// Where "==" stands outside quotes; npos when it does not.
size_t comparisonAt(std::string_view word);

// The processor speaks the system's one DOS text vocabulary.
using platform::dostext::trimBlanks;
inline std::string upperCase(std::string_view text) {
  return platform::dostext::upperCased(text);
}
inline bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
inline bool equalNoCase(std::string_view a, std::string_view b) {
  using platform::dostext::asciiUpper;
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (asciiUpper(a[i]) != asciiUpper(b[i])) return false;
  return true;
}

}  // namespace command
