#pragma once
// The shell's events on the audit trail (platform/AuditLog.h): each is one
// call at the place where it happens, with the operator logged in.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/AuditLog.h"
#include "shell/Shell.h"

namespace shell {

using AuditFields = std::vector<std::pair<std::string, std::string>>;

// Operator k's number and shown name (the part of his name before any "@")
// as two fields named `prefix` ("operator") and `prefix`-name.
void addOperatorFields(AuditFields& fields, const OperatorTable& table, int operatorNumber,
                       std::string_view prefix = "operator");

// An event of this terminal with the operator logged in, then `fields`.
void audit(Shell& s, platform::AuditFacility facility, std::string_view what, AuditFields fields = {});
// An event before anyone is logged in (a refusal): `fields` only.
void auditAnonymous(Shell& s, platform::AuditFacility facility, std::string_view what,
                    AuditFields fields = {});

}  // namespace shell
