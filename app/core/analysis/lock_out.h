#pragma once
// Whether applying a candidate would cut off the administrator's own management
// connection: the running document lets it through (accept, or forwarded), the candidate
// does not (drops, rejects, or cannot tell).

#include "app/core/analysis/rule_engine.h"

namespace velmora::analysis {

struct LockOutCheck {
  bool cutOff = false;
  TraceResult running;
  TraceResult candidate;
};

inline bool letsThrough(Verdict v) {
  return v == Verdict::accept || v == Verdict::forward;
}

inline LockOutCheck checkLockOut(const RuleEngine& running, const RuleEngine& candidate,
                                 const Connection& management) {
  LockOutCheck check{.running = running.trace(management),
                     .candidate = candidate.trace(management)};
  check.cutOff = letsThrough(check.running.verdict) && !letsThrough(check.candidate.verdict);
  return check;
}

}  // namespace velmora::analysis
