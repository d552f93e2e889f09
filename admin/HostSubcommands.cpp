#include "admin/HostSubcommands.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <thread>

#include "platform/AuditLog.h"
#include "platform/HostAccount.h"
#include "platform/HostClock.h"
#include "platform/HostIo.h"
#include "platform/SecretInput.h"
#include "shell/UsageExport.h"

namespace admin {

namespace {

constexpr size_t menuTextReadLimit = (1 << 20) + 1;  // one byte over what a menu's text may be

std::optional<std::string> readCallersText(const std::string& file, std::string& problem) {
  if (file.empty()) {
    auto text = platform::host::readStandardInput(menuTextReadLimit);
    if (!text) problem = "cannot be read";
    return text;
  }
  platform::host::WholeRead read;
  // The file the caller named, read with the caller's own rights.
  if (!platform::host::withCallerRights(
          [&] { read = platform::host::readRegularFile(platform::host::kernel(), file, menuTextReadLimit); })) {
    problem = "cannot be read with the caller's rights (" + std::string(std::strerror(errno)) + ")";
    return std::nullopt;
  }
  using Outcome = platform::host::WholeRead::Outcome;
  if (read.outcome == Outcome::read) return std::move(read.bytes);
  if (read.error != 0)
    problem = std::strerror(read.error);
  else
    problem = read.outcome == Outcome::notRegular ? "is no regular file" : "cannot be read";
  return std::nullopt;
}

int runUsage(const std::vector<std::string>& words, platform::Dos::Options options) {
  platform::CriticalErrorHook hook;  // a file that cannot be read is named by the command
  platform::Dos dos(options, hook);
  if (options.machineRights) {
    platform::HostClock clock;
    platform::SystemAuditLog audit(options.root, options.session);
    const CommandStatus in = letCallerIn(hostCommandIo(), CommandMachine{dos, clock, audit});
    if (in != CommandStatus::done) return static_cast<int>(in);
  }
  const std::vector<std::string> rest(words.begin() + (words.empty() ? 0 : 1), words.end());
  const int status = static_cast<int>(shell::runUsageCommand(rest, std::cout, std::cerr, dos));
  std::cout.flush();
  return status;
}

}  // namespace

bool isHostSubcommand(std::string_view word) { return isAdminCommand(word) || word == "usage"; }

CommandIo hostCommandIo() {
  CommandIo io;
  io.out = [](std::string_view text) { (void)std::fwrite(text.data(), 1, text.size(), stdout); };
  io.err = [](std::string_view text) { (void)std::fwrite(text.data(), 1, text.size(), stderr); };
  io.readPassword = [](std::string_view prompt) { return platform::host::readSecretLine(prompt); };
  io.passwordsFromTerminal = platform::host::inputIsTerminal();
  io.readText = readCallersText;
  io.pause = [](int64_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
  return io;
}

int runHostSubcommand(const std::vector<std::string>& words, platform::Dos::Options options) {
  options.adoptEnvironment = false;  // no drive state of a parent program
  if (!words.empty() && words[0] == "usage") return runUsage(words, options);
  // Root on a kiosk account's machine: what is written stays the account's.
  if (std::optional<std::string> problem = platform::host::actAsOwnerOf(options.root)) {
    std::fprintf(stderr, "zarvek: %s\n", problem->c_str());
    return static_cast<int>(CommandStatus::noMachine);
  }
  platform::CriticalErrorHook hook;  // a disk error fails the call that met it; the command says so
  platform::Dos dos(options, hook);
  platform::HostClock clock;
  platform::SystemAuditLog audit(options.root, options.session);
  const int status = static_cast<int>(runAdminCommand(words, hostCommandIo(), CommandMachine{dos, clock, audit}));
  std::fflush(stdout);
  return status;
}

}  // namespace admin
