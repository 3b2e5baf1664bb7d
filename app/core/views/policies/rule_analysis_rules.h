#pragma once
// The rule engine's answers as the rule table shows them: the verdict of a trace, why
// each earlier rule did not match, the lint badges with their tooltips and the summary
// line, and the lock-out question. Texts in the current display language.

#include <string>
#include <vector>

#include "app/core/analysis/lock_out.h"
#include "app/core/analysis/rule_engine.h"
#include "app/core/analysis/rule_lint.h"
#include "app/core/models/firewall_log_model.h"

namespace velmora {

// "Accepted by "LAN out"", "Forwarded to 192.168.20.50:27016 by "Game"", "Undecided at
// "Geo": the addresses of "Country X" are not in the configuration", ...
std::string traceVerdictText(const analysis::TraceResult& result);

// One line of "Why not the others?": the rule's number and name, and the reason.
std::string traceMissText(const analysis::RuleEngine& engine, const analysis::TraceResult& result,
                          const analysis::Miss& miss);

// The short badge of a finding ("SHADOWED") and its tooltip, which names the covering rule
// ("Shadowed by rule 3 "Block all": ...").
std::string lintBadgeText(analysis::LintKind kind);
std::string lintTooltip(const analysis::LintFinding& finding, const ConfigModel& document);

// "3 shadowed, 1 redundant, 2 without hits"; empty when there is nothing to report.
std::string lintSummaryText(const analysis::LintReport& report);

// The body of the lock-out question.
std::string lockOutQuestion(const analysis::LockOutCheck& check,
                            const analysis::Connection& management, bool standIn);

// The review's line on the management connection: kept open, or cut off by the candidate.
std::string lockOutReviewLine(const analysis::LockOutCheck& check,
                              const analysis::Connection& management);

// The connection a firewall log entry records: its addresses, protocol and destination
// port, the day and time of its timestamp, and addressed to the firewall itself when the
// entry's chain is "input".
analysis::Connection traceConnectionOf(const FirewallLogModel& entry);

}  // namespace velmora
