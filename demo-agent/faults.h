#pragma once
// Fault injection for end-to-end failure tests of the client: chosen operations answer a
// given status, a body that is not JSON, a JSON body of the wrong shape, late, or not at
// all (the connection is dropped).
//
// Faults are added at start (--fault SPEC) or at run time through the administration path
// "/_faults". The path needs no session, so it is served only when the agent was started
// with --fault-path (AgentOptions::faultPath), and then only to this machine (loopback):
//
//   POST   /_faults  {"path": "/api/v1/diagnostics/bandwidth", "method": "GET",
//                     "status": 500, "count": 3}         adds one fault
//   GET    /_faults                                      lists the faults in force
//   DELETE /_faults                                      removes every fault
//
// A fault names a "path" (exact, or a prefix when it ends in "*"), optionally a "method",
// and any of: "status" (answer this status; "body" is then its text), "body" (answer 200
// with this text as the body), "shape" ("wrong": an array where an object is due and the
// other way round; "types": every number becomes a text and every text a number),
// "delay_ms" (answer that much later; on its own the answer is otherwise normal), "drop"
// (close the connection without answering). "count" limits how many requests it hits
// (default: until removed).

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "clock.h"
#include "http.h"
#include "router.h"

namespace velmora::agent {

inline constexpr const char* kFaultPath = "/_faults";

struct Fault {
  std::string path;
  std::string method;  // "" = every method
  int status = 0;      // 0 = the route's own
  std::optional<std::string> body;
  std::string shape;  // "", "wrong" or "types"
  long long delayMs = 0;
  bool drop = false;
  long long count = -1;  // requests still to hit; -1 = until removed

  // Reads a fault from its JSON form; throws HttpError 400 for one that is not valid.
  static Fault fromJson(const Json& spec);
  Json toJson() const;
  bool matches(const std::string& requestMethod, const std::string& requestPath) const;
};

// The same value with the wrong shape: `mode` "wrong" swaps objects and arrays at the top,
// "types" turns every number into a text and every text into a number.
Json misshape(const Json& value, const std::string& mode);

class FaultInjector {
 public:
  using Continue = std::function<void(Request, Reply)>;

  explicit FaultInjector(Clock& clock) : clock_(clock) {}
  ~FaultInjector();
  FaultInjector(const FaultInjector&) = delete;
  FaultInjector& operator=(const FaultInjector&) = delete;

  void add(Fault fault) { faults_.push_back(std::move(fault)); }
  void clear() { faults_.clear(); }
  const std::vector<Fault>& faults() const { return faults_; }

  // The administration path: answers `request` (any method) through `reply`.
  void administer(const Request& request, const Reply& reply);
  // When a fault hits the request, answers it (perhaps later, perhaps through `next` for
  // the route's own answer) and returns true; otherwise returns false and does nothing.
  bool intercept(Request& request, Reply& reply, const Continue& next);

 private:
  void apply(const Fault& fault, Request request, Reply reply, const Continue& next);
  Json list() const;

  Clock& clock_;
  std::vector<Fault> faults_;
  std::set<Clock::TimerId> timers_;
};

}  // namespace velmora::agent
