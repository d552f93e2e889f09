/*
 * Cuts batch files and command lines into the pieces that the processor runs, working on text
 * alone. A line picked by number has its "%" forms filled in first, because the command line
 * parser gives "%" no meaning; the parser then makes pipeline stages, and each stage's text can be
 * split into a command word and its tail. FOR and COPY have parsers of their own that work on such
 * a tail. No state is kept between calls: the one thing carried over, the printer's carriage
 * return flag, belongs to the caller. Bad input comes back as an empty optional, a flag or an
 * error text, which callers must test before using the rest.
 */
#include "command/BatchFile.h"

#include <algorithm>
#include <array>
#include <utility>

#include "platform/DosNames.h"

namespace command {


namespace {

using platform::dostext::asciiUpper;
using platform::dostext::isBlank;
// Wider than isSeparator by "/" and "+", so "DIR/W" ends its command word at the slash and leaves
// "/W" as the tail.
bool isWordEnd(char c) {
  return isBlank(c) || c == '/' || c == ',' || c == ';' || c == '=' || c == '+';
}

// Compared exactly, so entries must be in capitals. The array size has to grow with the list; a
// size larger than the list would leave empty entries that match an empty name.
constexpr std::array<std::string_view, 27> internalCommands = {
    "CALL", "CD",   "CHDIR", "CLS",  "COPY",  "DEL",   "DIR",    "ECHO", "ERASE",
    "EXIT", "FOR",  "GOTO",  "IF",   "MD",    "MKDIR", "PATH",   "PAUSE", "PROMPT",
    "RD",   "REM",  "REN",   "RENAME", "RMDIR", "SET", "SHIFT",  "TYPE", "VER"};

// The separators of DOS's command arguments besides blanks.
bool isSeparator(char c) { return isBlank(c) || c == ',' || c == ';' || c == '='; }

// Word `word` of a text as the keyword FOR's syntax needs, without regard to case.
bool startsWithKeyword(std::string_view text, std::string_view word) {
  // Only the text is raised to capitals, so `word` must be given in capitals. This tests a prefix:
  // "INTO" passes for "IN", and the caller has to check what follows.
  if (text.size() < word.size()) return false;
  for (size_t i = 0; i < word.size(); ++i)
    if (asciiUpper(text[i]) != word[i]) return false;
  return true;
}

// Works by position: "?" takes the source character at the same index, or nothing past its end,
// and "*" takes the source from that index on and ends the pattern. "A*" over "REPORT" gives
// "AEPORT".
std::string fillField(std::string_view pattern, std::string_view source, size_t width) {
  std::string out;
  for (size_t i = 0; i < pattern.size() && out.size() < width; ++i) {
    char c = pattern[i];
    if (c == '*') {
      if (i < source.size()) out += source.substr(i);
      break;
    }
    if (c == '?') {
      if (i < source.size()) out += source[i];
    } else {
      out += c;
    }
  }
  // The loop tests the width only before each pattern character, and a "*" can add many at once.
  if (out.size() > width) out.resize(width);
  return out;
}

}  // namespace

std::optional<std::string> batchLineAt(std::string_view bytes, size_t index) {
  // The cut comes before any counting, so line feeds after the Ctrl-Z never make lines.
  if (size_t eof = bytes.find('\x1a'); eof != std::string_view::npos) bytes = bytes.substr(0, eof);
  size_t pos = 0;
  // Every call counts line feeds from the start of the bytes, so `index` needs no state but a high
  // one costs a longer scan.
  for (size_t i = 0; i < index; ++i) {
    size_t lf = bytes.find('\n', pos);
    if (lf == std::string_view::npos) return std::nullopt;
    pos = lf + 1;
  }
  if (pos >= bytes.size()) return std::nullopt;
  size_t lf = bytes.find('\n', pos);
  std::string_view line = bytes.substr(pos, lf == std::string_view::npos ? std::string_view::npos : lf - pos);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return std::string(line);
}

// One pass from left to right. Values go straight to the output and are never scanned again, so a
// "%" inside a parameter or variable starts nothing.
std::string expandBatchLine(std::string_view line, const std::vector<std::string>& parameters,
                            const VariableLookup& variable) {
  std::string out;
  size_t i = 0;
  while (i < line.size()) {
    char c = line[i];
    if (c != '%' || i + 1 >= line.size()) {
      out += c;
      ++i;
      continue;
    }
    char next = line[i + 1];
    // This is how a batch file's "FOR %%V" becomes the "%V" that parseForCommand expects.
    if (next == '%') {
      out += '%';
      i += 2;
    } else if (next >= '0' && next <= '9') {
      // Only one digit is read: "%10" is parameter 1 followed by "0".
      size_t k = static_cast<size_t>(next - '0');
      if (k < parameters.size()) out += parameters[k];
      i += 2;
    } else {
      size_t close = line.find('%', i + 1);
      std::string_view name =
          close == std::string_view::npos ? std::string_view() : line.substr(i + 1, close - i - 1);
      bool plausible = !name.empty() &&
                       std::none_of(name.begin(), name.end(), [](char ch) { return isBlank(ch); });
      // Only this "%" is copied, and the scan resumes right after it, so the sign that looked like
      // its end can still open a form. In "50% of %X%" the text " of " holds blanks, the first "%"
      // stays, and %X% is replaced.
      if (!plausible) {
        out += c;
        ++i;
        continue;
      }
      if (variable) {
        if (std::optional<std::string> value = variable(upperCase(name))) out += *value;
      }
      i = close + 1;
    }
  }
  return out;
}

CommandLine parseCommandLine(std::string_view line) {
  CommandLine result;
  std::string_view rest = trimBlanks(line);
  while (!rest.empty() && rest.front() == '@') {
    result.quiet = true;
    rest = trimBlanks(rest.substr(1));
  }
  // A blank line or a lone "@" has no stages and is not an error, so callers must not assume a
  // first stage.
  if (rest.empty()) return result;
  if (rest.front() == ':') {
    result.label = true;
    return result;
  }

  PipelineStage stage;
  size_t kept = 0;  // the command's length where its last redirection began
  bool quoted = false;
  size_t i = 0;
  // Closes the stage being built. `kept` counts from the untrimmed text, so the leading blanks
  // removed are subtracted from it. For " ECHO hi " with `kept` 9, one blank goes and `keep` is 8,
  // which saves the blank after "hi". Without a redirection `kept` is 0 and all trailing blanks
  // go.
  auto finishStage = [&]() {
    std::string_view text = stage.command;
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    // Catches "A || B", a "|" at either end, and a redirection with no command such as "> F". The
    // stage is still added, so the flag must be checked before running anything.
    if (trimBlanks(text).empty()) result.syntaxError = true;
    // Blanks just before the first redirection stay; those at the end do not.
    size_t keep = kept > stage.command.size() - text.size() ? kept - (stage.command.size() - text.size()) : 0;
    while (text.size() > keep && isBlank(text.back())) text.remove_suffix(1);
    stage.command = std::string(text);
    kept = 0;
    result.stages.push_back(std::move(stage));
    stage = PipelineStage{};
  };
  while (i < rest.size()) {
    char c = rest[i];
    if (c == '"') {
      quoted = !quoted;
      stage.command += c;
      ++i;
      continue;
    }
    if (quoted || (c != '<' && c != '>' && c != '|')) {
      stage.command += c;
      ++i;
      continue;
    }
    if (c == '|') {
      finishStage();
      ++i;
      continue;
    }
    Redirection r;
    // Set by the first redirection only; later ones leave the mark where it is.
    if (stage.redirections.empty()) kept = stage.command.size();
    if (c == '<') {
      r.kind = Redirection::Kind::input;
      // A second "<" is not consumed here, so "<<" finds an empty target and becomes a syntax
      // error.
      ++i;
    } else if (i + 1 < rest.size() && rest[i + 1] == '>') {
      r.kind = Redirection::Kind::append;
      i += 2;
    } else {
      r.kind = Redirection::Kind::output;
      ++i;
    }
    while (i < rest.size() && isBlank(rest[i])) ++i;
    bool targetQuoted = false;
    while (i < rest.size()) {
      char t = rest[i];
      if (t == '"') {
        targetQuoted = !targetQuoted;
        ++i;
        continue;
      }
      // Only blanks and the three operators end a target; "," and "/" are part of it.
      if (!targetQuoted && (isBlank(t) || t == '<' || t == '>' || t == '|')) break;
      r.target += t;
      ++i;
    }
    if (r.target.empty()) result.syntaxError = true;
    stage.redirections.push_back(std::move(r));
    // The redirection separates what stands around it; a blank before it stays
    // in the command, as DOS's ECHO writes it ("ECHO hi > F" writes "hi ").
    while (i < rest.size() && isBlank(rest[i])) ++i;
    if (i < rest.size() && rest[i] != '<' && rest[i] != '>' && rest[i] != '|') stage.command += ' ';
  }
  // The last stage has no "|" after it to close it.
  finishStage();
  return result;
}

bool isInternalCommand(std::string_view upperName) {
  return std::find(internalCommands.begin(), internalCommands.end(), upperName) !=
         internalCommands.end();
}

// Returns the name in the case it was written, so callers that compare it must ignore case.
CommandWord splitCommandWord(std::string_view command) {
  size_t i = 0;
  while (i < command.size() && (isBlank(command[i]) || command[i] == ',' || command[i] == ';' ||
                                command[i] == '='))
    ++i;
  size_t start = i;
  while (i < command.size() && !isWordEnd(command[i])) {
    if (command[i] == '"') {  // a quoted program name keeps its blanks
      // Jumps over the quoted part so that blanks and slashes in it do not end the word; an
      // unclosed quote takes the rest of the command.
      size_t close = command.find('"', i + 1);
      i = close == std::string_view::npos ? command.size() : close + 1;
      continue;
    }
    ++i;
  }
  std::string_view word = command.substr(start, i - start);
  // Only the first "." or "\" counts. "CD..\X" splits into "CD" and "..\X", while "EDIT.COM" stays
  // whole because "EDIT" is not in the table. Starting at 1 keeps the part before it from being
  // empty.
  for (size_t k = 1; k < word.size(); ++k) {
    if (word[k] != '.' && word[k] != '\\') continue;
    if (isInternalCommand(upperCase(word.substr(0, k))))
      return CommandWord{std::string(word.substr(0, k)), std::string(command.substr(start + k))};
    break;
  }
  std::string name;
  for (char c : word)
    if (c != '"') name += c;
  return CommandWord{name, std::string(command.substr(i))};
}

namespace {

// Words split at blanks outside double quotes; the quotes kept or dropped.
std::vector<std::string> splitWords(std::string_view tail, bool keepQuotes) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < tail.size()) {
    while (i < tail.size() && isBlank(tail[i])) ++i;
    if (i >= tail.size()) break;
    std::string word;
    bool quoted = false;
    while (i < tail.size() && (quoted || !isBlank(tail[i]))) {
      if (tail[i] == '"') quoted = !quoted;
      if (tail[i] != '"' || keepQuotes) word += tail[i];
      ++i;
    }
    // Added even when empty, so with quotes dropped a bare pair of quotes still counts as an
    // argument.
    words.push_back(std::move(word));
  }
  return words;
}

}  // namespace

std::vector<std::string> splitArguments(std::string_view tail) { return splitWords(tail, false); }

std::vector<std::string> splitBatchParameters(std::string_view tail) { return splitWords(tail, true); }

// Consumes `rest` from the front, each step relying on the one before: variable, IN, the set, DO,
// command.
std::optional<ForCommand> parseForCommand(std::string_view afterFor) {
  std::string_view rest = afterFor;
  while (!rest.empty() && isSeparator(rest.front())) rest.remove_prefix(1);
  ForCommand f;
  // The separator in third place holds the variable to one character. Its case is kept, and
  // substituteForVariable matches it exactly, so %v and %V differ.
  if (rest.size() < 3 || rest[0] != '%' || isSeparator(rest[1]) || rest[1] == '%' ||
      !isSeparator(rest[2]))
    return std::nullopt;
  f.variable = rest[1];
  rest.remove_prefix(2);
  while (!rest.empty() && isSeparator(rest.front())) rest.remove_prefix(1);
  if (!startsWithKeyword(rest, "IN")) return std::nullopt;
  rest.remove_prefix(2);
  while (!rest.empty() && isSeparator(rest.front())) rest.remove_prefix(1);
  if (rest.empty() || rest.front() != '(') return std::nullopt;
  rest.remove_prefix(1);
  // The set ends at the first ")" outside quotes: a quoted item may hold one.
  size_t close = std::string_view::npos;
  for (size_t i = 0, quoted = 0; i < rest.size(); ++i) {
    if (rest[i] == '"') quoted ^= 1;
    if (!quoted && rest[i] == ')') {
      close = i;
      break;
    }
  }
  if (close == std::string_view::npos) return std::nullopt;
  std::string_view set = rest.substr(0, close);
  rest.remove_prefix(close + 1);
  // An empty set "()" is accepted and yields no items, so the FOR then runs nothing.
  for (size_t i = 0; i < set.size();) {
    while (i < set.size() && isSeparator(set[i])) ++i;
    if (i >= set.size()) break;
    std::string item;
    bool quoted = false;
    while (i < set.size() && (quoted || !isSeparator(set[i]))) {
      if (set[i] == '"') quoted = !quoted;
      item += set[i++];
    }
    f.set.push_back(std::move(item));
  }
  while (!rest.empty() && isSeparator(rest.front())) rest.remove_prefix(1);
  // The blank after DO is required, which refuses "DODIR"; the size test comes first so that
  // rest[2] exists.
  if (!startsWithKeyword(rest, "DO") || rest.size() < 3 || !isBlank(rest[2])) return std::nullopt;
  f.command = std::string(trimBlanks(rest.substr(2)));
  if (f.command.empty()) return std::nullopt;
  return f;
}

std::string substituteForVariable(std::string_view command, char variable, std::string_view item) {
  std::string out;
  for (size_t i = 0; i < command.size(); ++i) {
    if (command[i] == '%' && i + 1 < command.size() && command[i + 1] == variable) {
      out += item;
      ++i;
    } else {
      out += command[i];
    }
  }
  return out;
}

// Splits the tail into tokens first, then gives each a role by its order. "A+B C" makes A and B
// joined sources and C the target. An error returns at once with the other fields half filled, so
// `error` must be looked at first.
CopyArguments parseCopyArguments(std::string_view tail) {
  CopyArguments a;
  enum class Kind { name, plus, option };
  std::vector<std::pair<Kind, std::string>> tokens;
  size_t i = 0;
  while (i < tail.size()) {
    char c = tail[i];
    if (isSeparator(c)) {
      ++i;
    } else if (c == '+') {
      tokens.emplace_back(Kind::plus, "+");
      ++i;
    } else if (c == '/') {
      std::string sw(1, '/');
      // Stops at the next "/", so "/A/B" is two switches.
      for (++i; i < tail.size() && !isSeparator(tail[i]) && tail[i] != '+' && tail[i] != '/'; ++i)
        sw += asciiUpper(tail[i]);
      tokens.emplace_back(Kind::option, std::move(sw));
    } else {
      std::string name;
      bool quoted = false;
      while (i < tail.size() && (quoted || (!isSeparator(tail[i]) && tail[i] != '+' && tail[i] != '/'))) {
        if (tail[i] == '"')
          quoted = !quoted;
        else
          name += tail[i];
        ++i;
      }
      if (!name.empty()) tokens.emplace_back(Kind::name, std::move(name));
    }
  }
  bool afterPlus = false;
  for (auto& [kind, text] : tokens) {
    if (kind == Kind::option) {
      if (text == "/A") {
        a.ascii = true;
        a.binary = false;
      } else if (text == "/B") {
        a.binary = true;
        a.ascii = false;
      } else if (text != "/V" && text != "/Y" && text != "/-Y") {
        a.error = "Invalid switch - " + text;
        return a;
      }
    } else if (kind == Kind::plus) {
      // A "+" may not follow the target: in "A B+C", B is already the target when the sign comes.
      if (!a.target.empty()) {
        a.error = "Too many parameters";
        return a;
      }
      // A "+" before the first source is passed over.
      if (!a.sources.empty()) afterPlus = true;
    } else if (a.sources.empty() || afterPlus) {
      if (afterPlus) a.joined = true;
      a.sources.push_back(std::move(text));
      afterPlus = false;
    } else if (a.target.empty()) {
      a.target = std::move(text);
    } else {
      a.error = "Too many parameters";
      return a;
    }
  }
  if (a.sources.empty()) a.error = "Required parameter missing";
  return a;
}

std::string applyNameTemplate(std::string_view pattern, std::string_view name) {
  // Splits at the last dot; a dot in first place belongs to the base. Neither argument has a
  // directory removed, so both should be plain names.
  auto split = [](std::string_view n) {
    size_t dot = n.rfind('.');
    if (dot == std::string_view::npos || dot == 0)
      return std::pair<std::string_view, std::string_view>(n, {});
    return std::pair<std::string_view, std::string_view>(n.substr(0, dot), n.substr(dot + 1));
  };
  auto [pBase, pExt] = split(pattern);
  auto [nBase, nExt] = split(name);
  std::string out = fillField(pBase, nBase, 8);
  std::string ext = fillField(pExt, nExt, 3);
  if (!ext.empty()) out += "." + ext;
  return upperCase(out);
}

bool hasWildcards(std::string_view name) { return name.find_first_of("*?") != std::string_view::npos; }

std::string deviceTitle(std::string_view name) {
  return platform::dosnames::deviceName(trimBlanks(name)).value_or("");
}

DeviceName deviceNamed(std::string_view name) {
  const std::string device = deviceTitle(name);
  if (device.empty()) return DeviceName::none;
  if (device == "PRN" || device == "LPT1") return DeviceName::printer;
  if (device == "CON") return DeviceName::console;
  if (device == "NUL") return DeviceName::nul;
  // Any other title that deviceTitle returns counts as a device this machine lacks.
  return DeviceName::absent;
}

std::string printerLines(std::string_view bytes, bool& afterCr) {
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 16);
  for (char c : bytes) {
    // With the flag updated on every byte, a CR ending one piece and an LF starting the next gain
    // nothing, while "\r\n\n" becomes "\r\n\r\n".
    if (c == '\n' && !afterCr) out += '\r';
    out += c;
    afterCr = c == '\r';
  }
  return out;
}

std::string directoryPartOf(std::string_view path) {
  size_t cut = path.find_last_of("\\:");
  // The separator is kept so that forCommand can put the result directly before each name found.
  return cut == std::string_view::npos ? std::string() : std::string(path.substr(0, cut + 1));
}

std::string_view echoText(std::string_view tail) {
  // Removes one character at most. The tail of "ECHO." is ".", which leaves an empty text.
  if (!tail.empty() &&
      (isBlank(tail.front()) || tail.front() == '.' || tail.front() == '/' ||
       tail.front() == ',' || tail.front() == ';' || tail.front() == '=' || tail.front() == '+'))
    tail.remove_prefix(1);
  return tail;
}

std::string_view commandArgument(std::string_view tail) {
  // Separators go from the front only, so "SET A=" keeps its "=", and "/" stays for switches.
  while (!tail.empty() && (isBlank(tail.front()) || tail.front() == ',' || tail.front() == ';' ||
                           tail.front() == '='))
    tail.remove_prefix(1);
  return trimBlanks(tail);
}

std::string fileNameOf(std::string_view dosPath) {
  size_t cut = dosPath.find_last_of("\\:");
  return upperCase(cut == std::string_view::npos ? dosPath : dosPath.substr(cut + 1));
}

std::string extensionOf(std::string_view name) {
  size_t cut = name.find_last_of("\\:");
  std::string_view last = cut == std::string_view::npos ? name : name.substr(cut + 1);
  // Looks in the last component only, so the dot in "C:\A.B\FILE" is not taken for an extension.
  size_t dot = last.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return {};
  return upperCase(last.substr(dot + 1));
}

// Moves the caller's text past the word. When nothing is left both are empty, which is how
// ifCommand notices a missing command. An unclosed quote takes all the remaining text.
std::string firstWord(std::string_view& text) {
  text = trimBlanks(text);
  size_t end = 0;
  bool quoted = false;
  while (end < text.size() && (quoted || (text[end] != ' ' && text[end] != '\t'))) {
    if (text[end] == '"') quoted = !quoted;
    ++end;
  }
  std::string word(text.substr(0, end));
  text = trimBlanks(text.substr(end));
  return word;
}

std::string unquoted(std::string word) {
  std::erase(word, '"');
  return word;
}

size_t comparisonAt(std::string_view word) {
  bool quoted = false;
  // Adding to `i` instead of subtracting from the size keeps an empty word from wrapping around.
  // In "X"=="" the result is 3, and ifCommand reads the right side from two places on.
  for (size_t i = 0; i + 1 < word.size(); ++i) {
    if (word[i] == '"') quoted = !quoted;
    if (!quoted && word[i] == '=' && word[i + 1] == '=') return i;
  }
  return std::string_view::npos;
}

}  // namespace command
