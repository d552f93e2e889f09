// The internal commands of files: TYPE, DEL and REN (COPY has a file of its
// own, CommandCopy.cpp).
#include "command/CommandProcessor.h"

#include "platform/Dos.h"
#include "platform/Streams.h"

namespace command {

using namespace platform;

// Prints, deletes and renames files through dos_. Each command cuts its words from the front of
// the argument with firstWord(), strips their quotes, and reports failure through complain().
// Deleting and renaming split off the directory part of the typed path, since the names they join
// to it are bare.
void CommandProcessor::typeCommand(std::string_view argument, const Streams& io) {
  std::string_view rest = argument;
  std::string file = unquoted(firstWord(rest));
  if (!file.empty() && typeDevice(file, io)) return;
  std::optional<std::string> bytes = file.empty() ? std::nullopt : dos_.readFile(file);
  if (!bytes) {
    complain(io, "File not found");
    return;
  }
  std::string_view text = *bytes;
  // Ctrl-Z ends a DOS text: of the bytes AB, 0x1A, CD, just AB is written.
  if (size_t eof = text.find('\x1a'); eof != std::string_view::npos) text = text.substr(0, eof);
  write(io.out, text);
}

void CommandProcessor::deleteCommand(std::string_view argument, const Streams& io) {
  std::string_view rest = argument;
  std::string pattern = unquoted(firstWord(rest));
  if (pattern.empty()) {
    complain(io, "Required parameter missing");
    return;
  }
  std::string directory = directoryPartOf(pattern);
  std::string last = upperCase(pattern.substr(directory.size()));
  // Only these two patterns ask first, with or without a directory before them; C:\TMP\*.* leaves
  // "*.*" here.
  if (last == "*.*" || last == "*") {
    write(io.out, "All files in directory will be deleted!\nAre you sure (Y/N)?");
    std::string answer;
    char c;
    while (host::readSome(io.in, &c, 1) == 1 && c != '\n') answer += c;
    // Anything but a lone Y, in either case, cancels, and so does input that ends with no answer.
    if (upperCase(trimBlanks(answer)) != "Y") return;
  }
  FindState state;
  FindData entry;
  std::vector<FindData> found;
  // The matches are gathered before the first removal, so that deleting cannot disturb the search
  // under way.
  for (bool more = dos_.findFirst(pattern, 0, state, entry); more; more = dos_.findNext(state, entry))
    found.push_back(entry);
  if (found.empty()) {
    complain(io, "File not found");
    return;
  }
  // A read-only file stays, as on DOS: this account may not write it.
  for (const FindData& f : found)
    if ((f.attributes & attr::readOnly) || !dos_.remove(directory + f.name)) complain(io, "Access denied");
}

void CommandProcessor::renameCommand(std::string_view argument, const Streams& io) {
  std::string_view rest = argument;
  std::string from = unquoted(firstWord(rest));
  std::string to = unquoted(firstWord(rest));
  if (from.empty() || to.empty() || to.find_first_of(":\\") != std::string::npos) {
    complain(io, "Invalid parameter");
    return;
  }
  if (!dos_.rename(from, directoryPartOf(from) + to)) complain(io, "Duplicate file name or File not found");
}

}  // namespace command
