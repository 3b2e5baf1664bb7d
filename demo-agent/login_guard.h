#pragma once
// How fast a password may be guessed: the lock-outs of logins, and the pacing that keeps
// guessing at one account slow without keeping its owner out. Every check of a password
// a client sends (a login, a change of one's own password, a factory reset) passes here.
//
// - Failures lock a user name at one client address (kLoginAttemptsBeforeLock) and a client
//   address for every name (kLoginAttemptsPerAddress), each for kLoginLockTime.
// - Each user name is paced, whatever the address: `accountBurst` checks at once, then one
//   every `accountInterval`; a check over that waits its turn, or is refused when its turn
//   is further than `maxWait` away. Addresses the name has logged in from lately (the
//   last few, and those of its sessions) are not paced, so guessing from elsewhere never
//   keeps the owner out there.
// - All checks together are paced the same way (`globalBurst`, `globalInterval`).
// - Counters are kept for at most `capacity` names and addresses, room being made from
//   those without an active lock or pacing in force. When none can be made, a check is not refused:
//   it is paced with every other check that found no room (`crowdInterval`).
// A check that succeeds, or does not run after all, gives back what it took.

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "clock.h"

namespace velmora::agent {

inline constexpr int kLoginAttemptsBeforeLock = 5;
inline constexpr int kLoginAttemptsPerAddress = 20;
inline constexpr auto kLoginLockTime = std::chrono::seconds(60);
// Failure counters kept at most.
inline constexpr std::size_t kMaxTrackedFailures = 10000;

struct LoginLimits {
  std::size_t capacity = kMaxTrackedFailures;
  int accountBurst = 10;
  Millis accountInterval{5000};
  int globalBurst = 100;
  Millis globalInterval{250};
  Millis crowdInterval{1000};
  Millis maxWait{30000};
};

// When a password check may run.
struct LoginTurn {
  enum class Kind { now, later, refused };
  Kind kind = Kind::now;
  TimePoint at{};  // later: when it runs; refused: when a new try may be made
  // What the check took, given back when it succeeds or does not run.
  bool counted = false;  // in the lock counters
  bool paced = false;    // a turn of its name and of all checks
};

class LoginGuard {
 public:
  explicit LoginGuard(LoginLimits limits = {});

  // Counts a check of `name`'s password from `address` as a failure in advance (so that
  // checks running at the same time cannot pass a limit) and says when it may run.
  LoginTurn admit(const std::string& name, const std::string& address, TimePoint now);
  // The check succeeded: its failure was none, and `address` is one the owner uses.
  void succeeded(const std::string& name, const std::string& address, const LoginTurn& turn);
  // The check did not run after all (the agent was busy): nothing of it is counted.
  void withdrawn(const std::string& name, const std::string& address, const LoginTurn& turn);
  void clear();

  // Names and addresses with a counter (for tests).
  std::size_t tracked() const { return named_.size() + addresses_.size() + paced_.size(); }

 private:
  struct Failures {
    int count = 0;
    TimePoint lockedUntil{};
    TimePoint last{};
  };
  // Lets `burst` checks through at once and one more every interval; the others wait.
  struct Pacer {
    double tokens;  // below zero: checks waiting their turn
    TimePoint refilled{};
    // Takes a turn; how long it waits for it.
    Millis take(TimePoint now, int burst, Millis interval);
    void giveBack(int burst) { tokens = std::min<double>(burst, tokens + 1); }
    // Would let a check through at once: it holds nothing back, and may be forgotten.
    bool resting(TimePoint now, Millis interval) const;
  };
  using NameKey = std::pair<std::string, std::string>;  // (address, name)

  std::optional<TimePoint> lockedUntil(const NameKey& key, TimePoint now) const;
  bool trusted(const std::string& name, const std::string& address) const;
  // Counts the failure in the lock counters; false when there is no room for them.
  bool countFailure(const NameKey& key, TimePoint now);
  void uncountFailure(const NameKey& key);
  // The pacer of `name`; null when there is no room for it.
  Pacer* pacerOf(const std::string& name, TimePoint now);
  bool makeRoom(TimePoint now, std::size_t needed, const NameKey* keep);
  void giveBack(const std::string& name, const LoginTurn& turn);

  LoginLimits limits_;
  std::map<NameKey, Failures> named_;
  std::map<std::string, Failures> addresses_;
  std::map<std::string, Pacer> paced_;  // by user name
  Pacer global_;
  Pacer crowd_;  // the checks that found no room in the table
  std::map<std::string, std::vector<std::string>> trusted_;  // name -> addresses, newest last
};

}  // namespace velmora::agent
