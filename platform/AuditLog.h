#pragma once
// The audit trail: who logged in or was refused, what ran, what the key
// operator changed. Each event is one line to the system log, so that
// journald and rsyslog keep it with sshd's and sudo's lines. Programs record
// events through this interface; the headless machine keeps them for tests.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

// authpriv: log-ins, refused passwords and log-offs; user: everything else.
enum class AuditFacility { authpriv, user };

struct AuditEvent {
  AuditFacility facility = AuditFacility::user;
  std::string what;  // what happened, in a few words: "login", "item started"
  // Named values after the machine root and the session name, in order. No
  // password, bracket answer or message text is ever one of them.
  std::vector<std::pair<std::string, std::string>> fields;
};

class AuditLog {
 public:
  virtual ~AuditLog() = default;
  virtual void record(const AuditEvent& event) = 0;
};

// The line of an event: "what: root=R session=S name=value ...". A value
// that is empty or holds a blank, '"', '=' or '\' is put in double quotes
// with '"' and '\' escaped; control characters are written \xHH, so that no
// value can end the line or pass for another field.
std::string auditLine(const AuditEvent& event, std::string_view root, std::string_view session);

// The system log through syslog(3), under the name "zarvek" with the process
// id, for one machine root and terminal session.
class SystemAuditLog : public AuditLog {
 public:
  SystemAuditLog(std::string root, std::string session);
  ~SystemAuditLog() override;
  SystemAuditLog(const SystemAuditLog&) = delete;
  SystemAuditLog& operator=(const SystemAuditLog&) = delete;
  void record(const AuditEvent& event) override;

 private:
  std::string root_, session_;
};

}  // namespace platform
