// COPY of the command processor: files to files, directories, drives and the
// DOS devices, as DOS's copies them.
#include <cerrno>
#include <cstdio>

#include "command/CommandProcessor.h"
#include "platform/Dos.h"
#include "platform/FileFacts.h"
#include "platform/FileSystem.h"
#include "platform/HostIo.h"
#include "platform/Printer.h"
#include "platform/Streams.h"

namespace command {

using namespace platform;

namespace {

constexpr size_t copyChunk = 65536;

bool sameHostFile(host::FileSystem& fs, const std::string& a, const std::string& b) {
  std::optional<host::FileFacts> fa = host::look(fs, a), fb = fa ? host::look(fs, b) : std::nullopt;
  return fa && fb && fa->sameFileAs(*fb);
}

// The last component of a DOS path.
std::string lastName(std::string_view path) { return std::string(path.substr(directoryPartOf(path).size())); }

bool isDiskFull(int error) { return error == ENOSPC || error == EDQUOT || error == EFBIG; }

}  // namespace

struct CommandProcessor::CopySource {
  std::string dosPath;  // empty for a device
  std::string shown;    // the name COPY shows while it copies from several
  DeviceName device = DeviceName::none;
  std::string hostPath;
  bool leftOut = false;  // the target itself as a later part of a join
};

bool CommandProcessor::namesDirectory(const std::string& dosPath) {
  if (hasWildcards(dosPath)) return false;
  std::optional<std::string> hostFile = dos_.hostPath(dosPath);
  std::optional<host::FileFacts> file = hostFile ? host::look(dos_.fileSystem(), *hostFile) : std::nullopt;
  return file && file->isFolder();
}

CommandProcessor::CopyResult CommandProcessor::readCopySource(
    const CopySource& source, bool ascii, const Streams& io,
    const std::function<bool(std::string_view)>& take) {
  std::string buffer(copyChunk, '\0');
  if (source.device == DeviceName::nul || source.device == DeviceName::absent) return CopyResult::copied;
  if (source.device == DeviceName::console) {
    // The keyboard's text ends with Ctrl-Z or the end of the input.
    for (;;) {
      long n = host::readSome(io.in, buffer.data(), buffer.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return CopyResult::copied;
      std::string_view piece(buffer.data(), static_cast<size_t>(n));
      size_t eof = piece.find('\x1a');
      if (!take(piece.substr(0, eof))) return CopyResult::writeFailed;
      if (eof != std::string_view::npos) return CopyResult::copied;
    }
  }
  File file = dos_.open(source.dosPath, Dos::Access::read);
  if (!file.isOpen()) return CopyResult::readFailed;
  for (;;) {
    long n = file.read(buffer.data(), buffer.size());
    if (n < 0) return CopyResult::readFailed;
    if (n == 0) return CopyResult::copied;
    std::string_view piece(buffer.data(), static_cast<size_t>(n));
    // A text file ends at its Ctrl-Z.
    size_t eof = ascii ? piece.find('\x1a') : std::string_view::npos;
    if (!take(piece.substr(0, eof))) return CopyResult::writeFailed;
    if (eof != std::string_view::npos) return CopyResult::copied;
  }
}

bool CommandProcessor::copyIntoFile(const std::vector<CopySource>& parts, const std::string& target,
                                    bool ascii, bool showNames, const Streams& io) {
  host::FileSystem& files = dos_.fileSystem();
  std::optional<std::string> hostFile = dos_.hostPath(target);
  if (!hostFile) {
    complain(io, "File creation error");
    return false;
  }
  // Only a regular file is replaced: a link there is not written through,
  // and not replaced either (it is its maker's), as Dos::replaceFile does.
  std::optional<host::FileFacts> old = host::lookAtEntry(files, *hostFile);
  bool hadOld = old.has_value();
  if (hadOld && !old->isRegular()) {
    complain(io, "File creation error");
    return false;
  }
  if (hadOld) {
    FindState probe;
    FindData entry;
    if (dos_.findFirst(target, attr::hidden | attr::system, probe, entry) &&
        (entry.attributes & attr::readOnly)) {
      complain(io, "Access denied");
      return false;
    }
  }
  // A per-session file (MTMP.BAT) has its folder made with its first write.
  bool madeEmpty = false;
  std::string folder = hostFile->substr(0, hostFile->rfind('/'));
  if (!host::look(files, folder)) {
    if (!dos_.appendFile(target, "")) {
      complain(io, "File creation error");
      return false;
    }
    madeEmpty = true;
  }

  // A new file gets the data directory's rules whatever the umask (for the
  // group of a setgid folder, else the owner's alone), an old one keeps its
  // mode; and the copy may be read by no one the sources keep out: group and
  // others keep their bits only when every source is readable to them.
  std::optional<uint32_t> rule = dos_.creationModeOf(target, Dos::Permissions::groupOfFolder);
  if (!hadOld && !rule) {
    if (madeEmpty) (void)dos_.remove(target);  // best effort: the copy has failed and says so
    complain(io, "File creation error");
    return false;
  }
  uint32_t mode = hadOld ? old->mode : *rule;
  bool first = true;
  for (const CopySource& p : parts) {
    std::optional<host::FileFacts> source = p.leftOut || p.hostPath.empty() ? std::nullopt : host::look(files, p.hostPath);
    if (!source) continue;
    // A program copied alone stays one, for whoever may read the copy.
    if (first && !hadOld && parts.size() == 1 && (source->mode & 0100)) mode |= (mode & 0440) >> 2;
    first = false;
    if (!(source->mode & 040)) mode &= ~070u;  // group and others keep only what they may read
    if (!(source->mode & 04)) mode &= ~07u;
  }

  // What a killed copy left in the folder goes first, as every writer of it does.
  host::sweepTemporaries(files, folder);
  std::string temp;
  int fd = host::createTemporary(files, folder, mode, temp);
  auto giveUp = [&](std::string_view message) {
    if (fd >= 0) files.close(fd);
    if (fd >= 0) files.unlink(temp);
    // best effort: the copy has failed and says so.
    if (madeEmpty) (void)dos_.remove(target);
    complain(io, message);
    return false;
  };
  if (fd < 0) return giveUp("File creation error");
  if (hadOld && files.fchown(fd, old->owner, old->group) != 0) {
    // Only root may give a file away; the copy is then ours.
  }
  files.fchmod(fd, mode);

  int writeError = 0;
  auto take = [&](std::string_view bytes) {
    if (host::writeAll(files, fd, bytes)) return true;
    writeError = errno;
    return false;
  };
  for (const CopySource& p : parts) {
    if (showNames) say(io, p.shown);
    if (p.leftOut) {
      complain(io, "Content of destination lost before copy");
      continue;
    }
    CopyResult r = readCopySource(p, ascii, io, take);
    if (r == CopyResult::readFailed) return giveUp("Read error in " + p.shown);
    if (r == CopyResult::writeFailed)
      return giveUp(isDiskFull(writeError) ? "Insufficient disk space" : "File creation error");
  }
  // A file copied as it is keeps its date and time, as on DOS.
  if (parts.size() == 1 && !ascii && !parts[0].hostPath.empty()) {
    if (std::optional<host::FileFacts> source = host::look(files, parts[0].hostPath))
      host::setModified(files, fd, source->modified);
  }
  if (files.fsync(fd) != 0) return giveUp(isDiskFull(errno) ? "Insufficient disk space" : "File creation error");
  int closed = files.close(fd);
  fd = -1;
  if (closed != 0 || files.rename(temp, *hostFile) != 0) {
    int e = errno;
    files.unlink(temp);
    return giveUp(isDiskFull(e) ? "Insufficient disk space" : "File creation error");
  }
  (void)host::syncFolder(files, folder);  // the rename itself survives a power cut
  return true;
}

bool CommandProcessor::typeDevice(const std::string& name, const Streams& io) {
  const DeviceName device = deviceNamed(name);
  if (device == DeviceName::none) return false;
  if (device == DeviceName::console) {
    (void)readCopySource(CopySource{{}, "CON", device, {}}, true, io, [&](std::string_view bytes) {
      write(io.out, bytes);
      return true;
    });
  }
  return true;  // the others have nothing to read
}

size_t CommandProcessor::copyToDevice(const std::vector<CopySource>& parts, DeviceName device,
                                      const std::string& deviceName, bool ascii, bool showNames,
                                      const Streams& io) {
  std::optional<HostPrinter> printer;
  if (device == DeviceName::printer) printer.emplace(printerTarget(), dos_.criticalErrors());
  bool afterCr = false;
  bool printed = true;
  auto take = [&](std::string_view bytes) {
    if (device == DeviceName::console) {
      write(io.out, bytes);
    } else if (printer) {
      printed = printer->write(ascii ? printerLines(bytes, afterCr) : std::string(bytes));
    } else if (device == DeviceName::absent && !bytes.empty()) {
      printed = false;  // nothing is there to take it
    }
    return printed;
  };
  size_t copied = 0;
  for (const CopySource& p : parts) {
    if (showNames) say(io, p.shown);
    CopyResult r = readCopySource(p, ascii, io, take);
    if (r == CopyResult::readFailed) complain(io, "Read error in " + p.shown);
    if (r == CopyResult::writeFailed) break;
    if (r == CopyResult::copied) ++copied;
  }
  if (printer && (!printer->endJob() || !printed)) {
    complain(io, "Write fault error writing device PRN");
    return 0;  // what reached the printer is no printout
  }
  if (!printed) {
    complain(io, "Write fault error writing device " + deviceName);
    return 0;
  }
  return copied;
}

void CommandProcessor::copyCommand(std::string_view tail, const Streams& io) {
  CopyArguments args = parseCopyArguments(tail);
  if (!args.error.empty()) {
    complain(io, args.error);
    return;
  }
  auto countLine = [&](size_t n) {
    char line[48];
    std::snprintf(line, sizeof line, "%9zu file(s) copied", n);
    say(io, line);
  };

  // The sources, wildcards expanded in search order; a directory or a drive
  // stands for all its files.
  std::vector<CopySource> sources;
  bool several = args.joined;
  for (const std::string& s : args.sources) {
    DeviceName device = deviceNamed(s);
    if (device == DeviceName::console || device == DeviceName::nul || device == DeviceName::absent) {
      sources.push_back(CopySource{{}, upperCase(s), device, {}});
      continue;
    }
    if (device == DeviceName::printer) {
      complain(io, "Invalid parameter");
      return;
    }
    std::string pattern = s;
    if (pattern.back() == '\\' || pattern.back() == ':')
      pattern += "*.*";
    else if (namesDirectory(pattern))
      pattern += "\\*.*";
    if (hasWildcards(pattern)) several = true;
    std::string directory = directoryPartOf(pattern);
    FindState state;
    FindData entry;
    for (bool more = dos_.findFirst(pattern, 0, state, entry); more; more = dos_.findNext(state, entry))
      sources.push_back(CopySource{directory + entry.name, upperCase(directory) + entry.name,
                                   DeviceName::none, entry.hostPath});
  }
  if (sources.empty()) {
    complain(io, "File not found");
    countLine(0);
    return;
  }

  // The target: a device, a directory (a drive, "\" at its end, or one that
  // exists), a name with wildcards to fill from each source, or one file.
  std::string target = args.target;
  DeviceName device = deviceNamed(target);
  bool toDirectory = false, toTemplate = false;
  if (device == DeviceName::none) {
    if (target.empty()) {
      toDirectory = !args.joined;
      if (args.joined) target = sources[0].dosPath;  // A+B adds B to A
    } else if (target.back() == '\\' || target.back() == ':') {
      toDirectory = true;
      if (!namesDirectory(target)) {
        complain(io, "Invalid directory");
        countLine(0);
        return;
      }
    } else if (namesDirectory(target)) {
      toDirectory = true;
      target += '\\';
    } else {
      toTemplate = hasWildcards(target);
    }
  }
  // Several sources into one file are joined, as "+" joins them.
  bool joined = device == DeviceName::none && !toDirectory && (args.joined || (several && !toTemplate));
  bool ascii = args.ascii || (!args.binary && (joined || device != DeviceName::none));
  bool showNames = several;

  if (device != DeviceName::none) {
    size_t copied = copyToDevice(sources, device, deviceTitle(target), ascii, showNames, io);
    countLine(args.joined ? (copied > 0 ? 1 : 0) : copied);
    return;
  }
  auto hostOf = [this](const std::string& dosPath) {
    std::optional<std::string> h = dos_.hostPath(dosPath);
    return h ? *h : std::string();
  };
  auto isTarget = [&](const CopySource& s, const std::string& to) {
    std::string h = hostOf(to);
    return !s.hostPath.empty() && !h.empty() && sameHostFile(dos_.fileSystem(), s.hostPath, h);
  };

  if (joined) {
    std::string to = toTemplate ? directoryPartOf(target) +
                                      applyNameTemplate(lastName(target), lastName(sources[0].dosPath))
                                : target;
    // The target may be the first part (the others are added to it); as a
    // later part its old contents would already be gone on DOS, so it is left out.
    std::vector<CopySource> parts = sources;
    size_t taken = parts.size();
    for (size_t i = 1; i < parts.size(); ++i)
      if (isTarget(parts[i], to)) {
        parts[i].leftOut = true;
        --taken;
      }
    if (taken == 1 && isTarget(parts[0], to)) {
      complain(io, "File cannot be copied onto itself");
      countLine(0);
      return;
    }
    countLine(copyIntoFile(parts, to, ascii, showNames, io) ? 1 : 0);
    return;
  }

  size_t copied = 0;
  for (const CopySource& s : sources) {
    if (s.device != DeviceName::none && (toDirectory || toTemplate)) {
      complain(io, "Invalid parameter");
      continue;
    }
    std::string name = lastName(s.dosPath);
    std::string to = toDirectory  ? target + name
                     : toTemplate ? directoryPartOf(target) + applyNameTemplate(lastName(target), name)
                                  : target;
    if (isTarget(s, to)) {
      // As on DOS this ends the COPY: the rest would most likely go the same way.
      if (showNames) say(io, s.shown);
      complain(io, "File cannot be copied onto itself");
      break;
    }
    if (copyIntoFile({s}, to, ascii, showNames, io)) ++copied;
  }
  countLine(copied);
}

}  // namespace command
