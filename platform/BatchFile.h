#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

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

// What ECHO writes of its tail: all but the one separator after the word
// ("ECHO." gives an empty line, "ECHO  x" gives " x").
std::string_view echoText(std::string_view tail);
// The argument of CD, SET, PATH and the like: leading separators and blanks on
// both sides removed.
std::string_view commandArgument(std::string_view tail);
// Blanks trimmed on both sides.
std::string_view trimBlanks(std::string_view text);
std::string upperCase(std::string_view text);

}  // namespace platform
