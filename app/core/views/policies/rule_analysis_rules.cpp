#include "app/core/views/policies/rule_analysis_rules.h"

#include "app/core/i18n/localization.h"

namespace velmora {

using analysis::LintKind;
using analysis::MissReason;
using analysis::UndecidedReason;
using analysis::Verdict;

namespace {

std::string quoted(const std::string& name) {
  return "\u201C" + name + "\u201D";
}

std::string undecidedWhy(const analysis::TraceResult& r) {
  static constexpr std::string_view kKeys[] = {
      "",  // none
      "trace.why_unreadable_input",  "trace.why_address_in_no_zone", "trace.why_feed_unknown",
      "trace.why_unreadable_value",  "trace.why_unreadable_service", "trace.why_unreadable_schedule",
      "trace.why_needs_time"};
  return trp(kKeys[static_cast<std::size_t>(r.undecided)], {{"subject", r.subject}});
}

std::string zonesOf(const analysis::RuleEngine::Side& side) {
  std::string out;
  for (const std::string& z : side.zones)
    out += (out.empty() ? "" : ", ") + z;
  return out;
}

}  // namespace

std::string traceVerdictText(const analysis::TraceResult& r) {
  const std::string rule = quoted(r.ruleName);
  switch (r.verdict) {
    case Verdict::accept:
      return trp("trace.verdict_accept", {{"rule", rule}});
    case Verdict::drop:
      return trp("trace.verdict_drop", {{"rule", rule}});
    case Verdict::reject:
      return trp("trace.verdict_reject", {{"rule", rule}});
    case Verdict::forward:
      return trp("trace.verdict_forward", {{"rule", rule}, {"target", r.forwardTo}});
    case Verdict::undecided:
      if (r.ruleName.empty()) return undecidedWhy(r);
      return trp("trace.verdict_undecided", {{"rule", rule}, {"why", undecidedWhy(r)}});
  }
  return {};
}

std::string traceMissText(const analysis::RuleEngine& engine, const analysis::TraceResult& r,
                          const analysis::Miss& miss) {
  std::string name;
  std::string why;
  if (miss.kind == analysis::RuleKind::automatic) {
    name = quoted(engine.automaticRules()[miss.index].name);
  } else {
    name = std::to_string(miss.index + 1) + " " +
           quoted(engine.document().policies[miss.index].name);
  }
  const auto& rule = miss.kind == analysis::RuleKind::policy ? &engine.rules()[miss.index] : nullptr;
  const auto objectName = [](const analysis::RuleEngine::Side& side) {
    return quoted(side.objectName.empty() ? side.objectRef : side.objectName);
  };
  switch (miss.reason) {
    case MissReason::disabled:
      why = tr("trace.why_disabled");
      break;
    case MissReason::localDiffers:
      why = tr(r.local ? "trace.why_through_only" : "trace.why_local_only");
      break;
    case MissReason::notToFirewall:
      why = tr("trace.why_not_to_firewall");
      break;
    case MissReason::externalAddress:
      why = tr("trace.why_external_address");
      break;
    case MissReason::sourceZone:
      why = trp("trace.why_source_zone",
                {{"actual", r.sourceZone},
                 {"zones", rule ? zonesOf(rule->source) : std::string()}});
      break;
    case MissReason::destinationZone:
      why = trp("trace.why_destination_zone",
                {{"actual", r.destinationZone},
                 {"zones", rule ? zonesOf(rule->destination) : std::string()}});
      break;
    case MissReason::sourceObject:
      why = trp("trace.why_source_object",
                {{"object", rule ? objectName(rule->source) : std::string()}});
      break;
    case MissReason::destinationObject:
      why = trp("trace.why_destination_object",
                {{"object", rule ? objectName(rule->destination) : std::string()}});
      break;
    case MissReason::service:
      why = trp("trace.why_service",
                {{"service", rule ? engine.document().policies[miss.index].service
                                  : std::string()}});
      break;
    case MissReason::schedule:
      why = tr("trace.why_schedule");
      break;
    case MissReason::missingReference:
      why = tr("trace.why_missing_reference");
      break;
  }
  return name + ": " + why;
}

std::string lintBadgeText(LintKind kind) {
  static constexpr std::string_view kKeys[] = {"lint.badge_shadowed", "lint.badge_redundant",
                                               "lint.badge_too_wide", "lint.badge_disabled",
                                               "lint.badge_dangling", "lint.badge_no_hits"};
  return std::string(tr(kKeys[static_cast<std::size_t>(kind)]));
}

std::string lintTooltip(const analysis::LintFinding& f, const ConfigModel& document) {
  const auto ruleName = [&](std::size_t i) {
    return i < document.policies.size() ? quoted(document.policies[i].name) : std::string();
  };
  switch (f.kind) {
    case LintKind::shadowed:
    case LintKind::redundant:
      return trp(f.kind == LintKind::shadowed ? "lint.tip_shadowed" : "lint.tip_redundant",
                 {{"number", std::to_string(f.coveredBy.value_or(0) + 1)},
                  {"rule", ruleName(f.coveredBy.value_or(0))}});
    case LintKind::tooWide:
      return std::string(tr("lint.tip_too_wide"));
    case LintKind::disabled:
      return std::string(tr("lint.tip_disabled"));
    case LintKind::dangling:
      return trp("lint.tip_dangling", {{"name", quoted(f.subject)}});
    case LintKind::noHits:
      return std::string(tr("lint.tip_no_hits"));
  }
  return {};
}

std::string lintSummaryText(const analysis::LintReport& report) {
  static constexpr std::string_view kKeys[] = {"lint.count_shadowed", "lint.count_redundant",
                                               "lint.count_too_wide", "lint.count_disabled",
                                               "lint.count_dangling", "lint.count_no_hits"};
  std::string out;
  for (std::size_t k = 0; k < analysis::kLintKinds; ++k) {
    if (report.counts[k] == 0) continue;
    out += (out.empty() ? "" : ", ") + trp(kKeys[k], {{"n", std::to_string(report.counts[k])}});
  }
  return out;
}

std::string lockOutQuestion(const analysis::LockOutCheck& check,
                            const analysis::Connection& management, bool standIn) {
  std::string body = trp("lockout.body", {{"source", management.source},
                                          {"agent", management.destination},
                                          {"port", std::to_string(management.port)},
                                          {"running", traceVerdictText(check.running)},
                                          {"candidate", traceVerdictText(check.candidate)}});
  if (standIn) body += "\n\n" + std::string(tr("lockout.stand_in_note"));
  return body;
}

std::string lockOutReviewLine(const analysis::LockOutCheck& check,
                              const analysis::Connection& management) {
  return trp(check.cutOff ? "lockout.review_cut" : "lockout.review_kept",
             {{"source", management.source}, {"verdict", traceVerdictText(check.candidate)}});
}

analysis::Connection traceConnectionOf(const FirewallLogModel& entry) {
  analysis::Connection c;
  c.source = entry.srcIp;
  c.destination = entry.dstIp;
  c.protocol = entry.protocol;
  c.port = entry.dstPort > 0 && entry.dstPort <= 65535 ? static_cast<std::uint32_t>(entry.dstPort) : 0;
  c.time = analysis::weekTimeOfServerText(entry.timestamp);
  c.toFirewall = entry.chain == "input";
  return c;
}

}  // namespace velmora
