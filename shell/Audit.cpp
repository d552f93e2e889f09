/*
 * Turns shell events into audit records: the operator's fields go in front of the caller's, and
 * both kinds of event reach the machine's recorder through auditAnonymous.
 */
#include "shell/Audit.h"

#include "platform/Cp437.h"
#include "screen/TextHelpers.h"

namespace shell {

void addOperatorFields(AuditFields& fields, const OperatorTable& table, int operatorNumber,
                       std::string_view prefix) {
  // A number outside the table, negative included, adds no fields, so the event is still recorded,
  // just without an operator.
  if (operatorNumber < 0 || operatorNumber >= static_cast<int>(table.records.size())) return;
  const std::string name = screen::nameBeforeAt(table.records[static_cast<size_t>(operatorNumber)].name);
  // Padded to two digits: operator 3 becomes "03".
  fields.emplace_back(std::string(prefix), screen::formatted("%02d", operatorNumber));
  fields.emplace_back(std::string(prefix) + "-name", platform::cp437ToUtf8(name));
}

void audit(Shell& s, platform::AuditFacility facility, std::string_view what, AuditFields fields) {
  AuditFields all;
  addOperatorFields(all, s.operators, s.session.operatorNumber);
  for (auto& f : fields) all.push_back(std::move(f));
  auditAnonymous(s, facility, what, std::move(all));
}

void auditAnonymous(Shell& s, platform::AuditFacility facility, std::string_view what,
                    AuditFields fields) {
  s.machine().audit.record(platform::AuditEvent{facility, std::string(what), std::move(fields)});
}

}  // namespace shell
