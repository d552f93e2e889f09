// Batch files as the command processor runs them: started (a batch file
// started from a batch file replaces it), read afresh for every line, and
// ended (an MTMP.BAT never runs twice).
#include "command/CommandProcessor.h"

#include "platform/Dos.h"
#include "platform/FileFacts.h"
#include "platform/FileSystem.h"
#include "platform/HostIo.h"

namespace command {

using namespace platform;

namespace {

constexpr size_t maxBatchNesting = 32;

}  // namespace

int CommandProcessor::runBatch(std::string_view dosPath, const std::vector<std::string>& arguments) {
  if (!mayRunBatch(std::string(dosPath), {options_.inputFd, options_.outputFd, options_.errorFd}))
    return errorLevel_;
  size_t floor = batches_.size();
  std::vector<std::string> parameters{std::string(dosPath)};
  parameters.insert(parameters.end(), arguments.begin(), arguments.end());
  startBatch(std::string(dosPath), std::move(parameters), true);
  runBatches(floor);
  if (batches_.empty()) echo_ = true;
  return errorLevel_;
}

void CommandProcessor::startBatch(const std::string& dosPath, std::vector<std::string> parameters,
                                  bool call) {
  Batch b;
  b.dosPath = dos_.fullDosPath(dosPath);
  b.parameters = std::move(parameters);
  if (!call) ++batchCourse_;
  if (handedFd_ && equalNoCase(b.dosPath, handedPath_)) {
    b.handedFd = std::move(handedFd_);
    handedPath_.clear();
  } else if (fileNameOf(b.dosPath) == mtmpName) {
    // Not handed over: one left by an earlier run (a hang-up during its item,
    // a menu killed before it wrote a new one) never runs again.
    std::optional<std::string> hostFile = dos_.hostPath(b.dosPath);
    std::optional<host::FileFacts> file = hostFile ? host::look(dos_.fileSystem(), *hostFile) : std::nullopt;
    b.stale = !file || file->changed < lastChildStart_;
  }
  if (fileNameOf(b.dosPath) == mtmpName) {
    menuDirectory_ = directoryPartOf(b.dosPath);
    ++menuRuns_;
  }
  if (!call && !batches_.empty()) {
    batchEnded(batches_.back());
    batches_.back() = std::move(b);  // a batch file started from a batch file does not return
  } else if (batches_.size() < maxBatchNesting) {
    batches_.push_back(std::move(b));
  } else {
    complain({options_.inputFd, options_.outputFd, options_.errorFd}, "Batch files nested too deep");
  }
}

std::optional<std::string> CommandProcessor::readBatchLine(Batch& batch) {
  // Read afresh for every line, as DOS does: a batch file may be rewritten while
  // it runs (INSTALL rewrites MENU.BAT), and MTMP.BAT is new on every pass. An
  // unchanged file is not read again.
  if (batch.stale) return std::nullopt;
  std::string stamp;
  std::optional<host::FileFacts> file;
  if (batch.handedFd) {
    file = host::lookAt(dos_.fileSystem(), *batch.handedFd);
  } else if (std::optional<std::string> hostFile = dos_.hostPath(batch.dosPath)) {
    file = host::look(dos_.fileSystem(), *hostFile);
  }
  if (file)
    stamp = std::to_string(file->device) + ":" + std::to_string(file->inode) + ":" + std::to_string(file->size) +
            ":" + std::to_string(file->modified.seconds) + "." + std::to_string(file->modified.nanoseconds);
  if (stamp.empty() || stamp != batch.stamp) {
    std::optional<std::string> bytes =
        batch.handedFd ? host::readWholeDescriptor(*batch.handedFd, maxBatchFile) : dos_.readFile(batch.dosPath, maxBatchFile);
    if (!bytes) {
      complain({options_.inputFd, options_.outputFd, options_.errorFd}, "Batch file missing");
      return std::nullopt;
    }
    batch.bytes = std::move(*bytes);
    batch.stamp = stamp;
    batch.nextOffset = std::string::npos;
    if (size_t eof = batch.bytes.find('\x1a'); eof != std::string::npos) batch.bytes.resize(eof);
  }
  if (batch.nextOffset == std::string::npos) {
    // Where line nextLine begins in the bytes read.
    size_t pos = 0;
    for (size_t i = 0; i < batch.nextLine && pos != std::string::npos; ++i) {
      size_t lf = batch.bytes.find('\n', pos);
      pos = lf == std::string::npos ? std::string::npos : lf + 1;
    }
    batch.nextOffset = pos;
  }
  if (batch.nextOffset == std::string::npos || batch.nextOffset >= batch.bytes.size()) return std::nullopt;
  std::optional<std::string> line = batchLineAt(std::string_view(batch.bytes).substr(batch.nextOffset), 0);
  size_t lf = batch.bytes.find('\n', batch.nextOffset);
  batch.nextOffset = lf == std::string::npos ? batch.bytes.size() : lf + 1;
  ++batch.nextLine;
  return line;
}

void CommandProcessor::runBatches(size_t floor) {
  while (batches_.size() > floor && !exitRequested_ && !terminalGone()) {
    std::optional<std::string> line = readBatchLine(batches_.back());
    if (!line) {
      batchEnded(batches_.back());
      batches_.pop_back();
      continue;
    }
    if (options_.batchLineLimit != 0 && ++batchLinesRun_ > options_.batchLineLimit) {
      exitRequested_ = true;
      break;
    }
    executeLine(*line, true);
  }
}

void CommandProcessor::batchEnded(const Batch& batch) {
  // A stale MTMP.BAT is only tidied; a disk error was asked about. It is gone
  // as a name at once; the file itself is freed while the next child runs.
  if (fileNameOf(batch.dosPath) == mtmpName && dos_.exists(batch.dosPath))
    (void)dos_.removeSoon(batch.dosPath);
}

}  // namespace command
