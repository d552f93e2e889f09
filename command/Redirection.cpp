// "<", ">" and ">>" of the command processor: the files and devices a
// command's input and output are redirected to.
#include <cerrno>

#include "command/CommandProcessor.h"
#include "platform/Dos.h"
#include "platform/FileFacts.h"
#include "platform/FileSystem.h"
#include "platform/Printer.h"
#include "platform/Streams.h"

namespace command {

using namespace platform;

namespace {

constexpr std::string_view printerFault = "Write fault error writing device PRN";

}  // namespace

int CommandProcessor::openSpool() {
  // In this session's own folder, where the sweep of the host layer's
  // temporaries reaches; where that cannot be used, in the host's.
  std::optional<std::string> folder = dos_.privateFolder();
  return host::openHeldFile(dos_.fileSystem(), folder ? *folder : host::hostTemporaryFolder());
}

bool CommandProcessor::openRedirections(const std::vector<Redirection>& redirections, Streams& io,
                                        OpenedRedirections& opened) {
  for (const Redirection& r : redirections) {
    const bool input = r.kind == Redirection::Kind::input;
    const DeviceName device = deviceNamed(r.target);
    int fd = -1;
    if (device == DeviceName::console) {
      if (input)
        io.in = options_.inputFd;
      else
        io.out = options_.outputFd, io.dosText = false;
      continue;
    }
    if (device == DeviceName::printer && !input) {
      if (opened.printerSpool < 0) {
        opened.printerSpool = openSpool();
        if (opened.printerSpool < 0) {
          complain(io, printerFault);
          return false;
        }
        opened.descriptors.push_back(opened.printerSpool);
      }
      io.out = opened.printerSpool, io.dosText = true;
      continue;
    }
    if (device == DeviceName::absent && !input) {
      // Nothing is there to take the output: what the command writes is
      // held, and a write fault said when it has ended having written any.
      if (opened.absentSpool < 0) {
        opened.absentSpool = openSpool();
        opened.absentDevice = deviceTitle(r.target);
        if (opened.absentSpool < 0) {
          complain(io, "Write fault error writing device " + opened.absentDevice);
          return false;
        }
        opened.descriptors.push_back(opened.absentSpool);
      }
      io.out = opened.absentSpool, io.dosText = true;
      continue;
    }
    if (device != DeviceName::none) {
      fd = host::openNullDevice();  // NUL, and a device with nothing to read
    } else if (input) {
      // A regular file only: a FIFO or a device planted under the name would
      // hang the command or feed it what another account chose.
      File file = dos_.open(r.target, Dos::Access::read);
      fd = file.isOpen() ? file.release() : -1;
    } else if (r.kind == Redirection::Kind::append) {
      File file = dos_.append(r.target, Dos::Permissions::groupOfFolder);
      fd = file.isOpen() ? file.release() : -1;
    } else {
      Replacement file = dos_.beginReplacement(r.target, Dos::Permissions::groupOfFolder);
      if (file.isOpen()) {
        io.out = file.descriptor(), io.dosText = true;
        opened.replaced.push_back(std::move(file));
        continue;
      }
      // A folder that takes no new name but holds a file this account may
      // write: that file is written in place, as it always could be.
      if (errno == EACCES || errno == EPERM) {
        File inPlace = dos_.create(r.target, Dos::Permissions::groupOfFolder);
        fd = inPlace.isOpen() ? inPlace.release() : -1;
      }
    }
    if (fd < 0) {
      complain(io, input ? "File not found" : "File creation error");
      return false;
    }
    opened.descriptors.push_back(fd);
    if (input)
      io.in = fd;
    else
      io.out = fd, io.dosText = true;
  }
  return true;
}

void CommandProcessor::executeStage(const PipelineStage& stage, const Streams& base, bool inChild) {
  Streams io = base;
  OpenedRedirections opened;
  if (openRedirections(stage.redirections, io, opened)) {
    executeCommand(stage.command, io, inChild);
    for (Replacement& file : opened.replaced)
      if (!file.commit()) complain(base, errno == ENOSPC || errno == EDQUOT ? "Insufficient disk space" : "File creation error");
    if (opened.printerSpool >= 0) printSpool(opened.printerSpool, base);
    std::optional<host::FileFacts> absent =
        opened.absentSpool >= 0 ? host::lookAt(dos_.fileSystem(), opened.absentSpool) : std::nullopt;
    if (absent && absent->size > 0) complain(base, "Write fault error writing device " + opened.absentDevice);
  }
  for (int fd : opened.descriptors) host::closeDescriptor(fd);
}

std::string CommandProcessor::printerTarget() const {
  std::optional<std::string> target = variable("ZARVEK_PRN");
  if (target && !target->empty()) return *target;
  return dos_.options().root + "/PRN.TXT";
}

void CommandProcessor::printSpool(int spoolFd, const Streams& io) {
  HostPrinter printer(printerTarget(), dos_.criticalErrors());
  host::FileSystem& files = dos_.fileSystem();
  bool ok = true;
  bool afterCr = false;
  std::string buffer(65536, '\0');
  for (long offset = 0; ok;) {
    long n = files.pread(spoolFd, buffer.data(), buffer.size(), offset);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = n == 0;
      break;
    }
    offset += n;
    ok = printer.write(printerLines(std::string_view(buffer.data(), static_cast<size_t>(n)), afterCr));
  }
  // A failed write already ended the job; endJob reports it all the same.
  if (!printer.endJob()) ok = false;
  if (!ok) complain(io, printerFault);
}

}  // namespace command
