#pragma once
// Findings on a rule set, from the compiled rules of a RuleEngine:
//
//   shadowed    an earlier rule matches everything this one matches, with another action:
//               this rule never decides anything
//   redundant   an earlier rule with the same action matches everything this one matches:
//               removing this rule changes nothing
//   tooWide     accepts from any source to any destination on any service, at any time
//   disabled    switched off
//   dangling    names an object or zone that does not exist, a group without members or
//               a group with a member that does not exist
//   noHits      enabled and without a packet since the counters started
//
// Coverage is judged exactly on address and port sets (a group or a wider network covers
// its members), by one earlier rule at a time. A rule whose match the document cannot
// fully tell (a GeoIP object without addresses, a service or schedule that cannot be
// read) neither covers nor is covered. A pure function: safe on a worker thread.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/core/analysis/rule_engine.h"

namespace velmora::analysis {

enum class LintKind { shadowed, redundant, tooWide, disabled, dangling, noHits };
inline constexpr std::size_t kLintKinds = 6;

struct LintFinding {
  std::size_t rule = 0;                  // position in the policies
  LintKind kind = LintKind::disabled;
  std::optional<std::size_t> coveredBy{};// shadowed and redundant: the covering rule
  std::string subject{};                 // dangling: the missing or empty name
  bool operator==(const LintFinding&) const = default;
};

struct LintReport {
  std::vector<LintFinding> findings;  // by rule, then in the order of LintKind
  std::array<std::size_t, kLintKinds> counts{};

  std::size_t count(LintKind kind) const { return counts[static_cast<std::size_t>(kind)]; }
  std::vector<LintFinding> findingsFor(std::size_t rule) const;
};

// `packets`: the packet counter of each policy, by position (none where there is no
// counter); an empty list means the counters are not known, and no rule is judged on them.
LintReport lintRules(const RuleEngine& engine,
                     const std::vector<std::optional<std::int64_t>>& packets = {});

}  // namespace velmora::analysis
