#include "platform/AuditLog.h"

#include <syslog.h>

#include <cstdio>

namespace platform {

namespace {

bool needsQuotes(std::string_view value) {
  if (value.empty()) return true;
  for (char c : value)
    if (c == ' ' || c == '"' || c == '=' || c == '\\' || static_cast<unsigned char>(c) < 32 || c == 0x7f)
      return true;
  return false;
}

void appendValue(std::string& out, std::string_view value) {
  const bool quoted = needsQuotes(value);
  if (quoted) out += '"';
  for (char c : value) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 32 || u == 0x7f) {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", u);
      out += hex;
    } else if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else {
      out += c;
    }
  }
  if (quoted) out += '"';
}

}  // namespace

std::string auditLine(const AuditEvent& event, std::string_view root, std::string_view session) {
  std::string line;
  for (char c : event.what) line += static_cast<unsigned char>(c) < 32 ? ' ' : c;
  line += ':';
  auto field = [&line](std::string_view name, std::string_view value) {
    line += ' ';
    line += name;
    line += '=';
    appendValue(line, value);
  };
  field("root", root);
  field("session", session);
  for (const auto& [name, value] : event.fields) field(name, value);
  return line;
}

SystemAuditLog::SystemAuditLog(std::string root, std::string session)
    : root_(std::move(root)), session_(std::move(session)) {
  // No LOG_NDELAY: the socket is opened at the first event, so a program
  // that records nothing touches no socket.
  openlog("zarvek", LOG_PID, LOG_USER);
}

SystemAuditLog::~SystemAuditLog() { closelog(); }

void SystemAuditLog::record(const AuditEvent& event) {
  const int priority = event.facility == AuditFacility::authpriv ? (LOG_AUTHPRIV | LOG_NOTICE)
                                                                 : (LOG_USER | LOG_INFO);
  syslog(priority, "%s", auditLine(event, root_, session_).c_str());
}

}  // namespace platform
