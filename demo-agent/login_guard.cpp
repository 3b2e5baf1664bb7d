#include "login_guard.h"

#include <cmath>
#include <functional>

namespace velmora::agent {

namespace {
// Addresses remembered per name as the owner's.
constexpr std::size_t kTrustedAddresses = 8;
}  // namespace

LoginGuard::LoginGuard(LoginLimits limits)
    : limits_(limits), global_{static_cast<double>(limits.globalBurst)}, crowd_{1.0} {}

Millis LoginGuard::Pacer::take(TimePoint now, int burst, Millis interval) {
  if (now > refilled) {
    const double earned =
        std::chrono::duration<double>(now - refilled) / std::chrono::duration<double>(interval);
    tokens = std::min<double>(burst, tokens + earned);
    refilled = now;
  }
  tokens -= 1;
  if (tokens >= 0) return Millis(0);
  return Millis(
      static_cast<Millis::rep>(std::ceil(-tokens * static_cast<double>(interval.count()))));
}

bool LoginGuard::Pacer::resting(TimePoint now, Millis interval) const {
  const double earned = now > refilled ? std::chrono::duration<double>(now - refilled) /
                                             std::chrono::duration<double>(interval)
                                       : 0.0;
  return tokens + earned >= 1;
}

LoginTurn LoginGuard::admit(const std::string& name, const std::string& address, TimePoint now) {
  const NameKey key{address, name};
  if (auto until = lockedUntil(key, now)) return {LoginTurn::Kind::refused, *until};
  LoginTurn turn;
  turn.at = now;
  if (trusted(name, address)) {
    turn.counted = countFailure(key, now);
    return turn;
  }
  Millis wait{0};
  Pacer* account = pacerOf(name, now);
  if (account) wait = account->take(now, limits_.accountBurst, limits_.accountInterval);
  wait = std::max(wait, global_.take(now, limits_.globalBurst, limits_.globalInterval));
  turn.paced = true;
  turn.counted = countFailure(key, now);
  const bool crowded = !turn.counted || !account;
  if (crowded) wait = std::max(wait, crowd_.take(now, 1, limits_.crowdInterval));
  if (wait > limits_.maxWait) {
    if (crowded) crowd_.giveBack(1);
    withdrawn(name, address, turn);
    return {LoginTurn::Kind::refused, now + (wait - limits_.maxWait)};
  }
  if (wait > Millis(0)) {
    turn.kind = LoginTurn::Kind::later;
    turn.at = now + wait;
  }
  return turn;
}

void LoginGuard::succeeded(const std::string& name, const std::string& address,
                           const LoginTurn& turn) {
  if (turn.counted) {
    named_.erase(NameKey{address, name});
    auto perAddress = addresses_.find(address);
    if (perAddress != addresses_.end() && perAddress->second.count > 0) {
      --perAddress->second.count;
    }
  }
  giveBack(name, turn);
  std::vector<std::string>& known = trusted_[name];
  std::erase(known, address);
  known.push_back(address);
  if (known.size() > kTrustedAddresses) known.erase(known.begin());
}

void LoginGuard::withdrawn(const std::string& name, const std::string& address,
                           const LoginTurn& turn) {
  if (turn.counted) uncountFailure(NameKey{address, name});
  giveBack(name, turn);
}

void LoginGuard::giveBack(const std::string& name, const LoginTurn& turn) {
  if (!turn.paced) return;
  global_.giveBack(limits_.globalBurst);
  auto pacer = paced_.find(name);
  if (pacer != paced_.end()) pacer->second.giveBack(limits_.accountBurst);
}

void LoginGuard::clear() {
  named_.clear();
  addresses_.clear();
  paced_.clear();
  trusted_.clear();
  global_ = Pacer{static_cast<double>(limits_.globalBurst)};
  crowd_ = Pacer{1.0};
}

std::optional<TimePoint> LoginGuard::lockedUntil(const NameKey& key, TimePoint now) const {
  TimePoint until{};
  auto named = named_.find(key);
  if (named != named_.end()) until = std::max(until, named->second.lockedUntil);
  auto perAddress = addresses_.find(key.first);
  if (perAddress != addresses_.end()) until = std::max(until, perAddress->second.lockedUntil);
  if (until > now) return until;
  return std::nullopt;
}

bool LoginGuard::trusted(const std::string& name, const std::string& address) const {
  auto it = trusted_.find(name);
  return it != trusted_.end() &&
         std::find(it->second.begin(), it->second.end(), address) != it->second.end();
}

bool LoginGuard::countFailure(const NameKey& key, TimePoint now) {
  const std::size_t needed = (named_.count(key) ? 0 : 1) + (addresses_.count(key.first) ? 0 : 1);
  if (needed > 0 && tracked() + needed > limits_.capacity && !makeRoom(now, needed, &key)) {
    return false;
  }
  auto count = [&](Failures& f, int limit) {
    f.last = now;
    if (++f.count < limit) return false;
    f.count = 0;
    f.lockedUntil = now + kLoginLockTime;
    return true;
  };
  if (count(addresses_[key.first], kLoginAttemptsPerAddress)) {
    // The address is locked for every name, longer than any name there: their counters
    // are of no more use.
    auto it = named_.lower_bound(NameKey{key.first, ""});
    while (it != named_.end() && it->first.first == key.first)
      it = named_.erase(it);
    return true;
  }
  count(named_[key], kLoginAttemptsBeforeLock);
  return true;
}

void LoginGuard::uncountFailure(const NameKey& key) {
  auto named = named_.find(key);
  if (named != named_.end() && named->second.count > 0) --named->second.count;
  auto perAddress = addresses_.find(key.first);
  if (perAddress != addresses_.end() && perAddress->second.count > 0) {
    --perAddress->second.count;
  }
}

LoginGuard::Pacer* LoginGuard::pacerOf(const std::string& name, TimePoint now) {
  auto it = paced_.find(name);
  if (it != paced_.end()) return &it->second;
  if (tracked() + 1 > limits_.capacity && !makeRoom(now, 1, nullptr)) return nullptr;
  return &paced_.emplace(name, Pacer{static_cast<double>(limits_.accountBurst), now}).first->second;
}

// Drops what holds nothing back, pacers at rest first, then counters of names, then of
// addresses, the oldest first within each: down to three quarters of the table, or when
// active locks and pacing fill more than that, just enough for `needed` more. An active
// lock, a pacer holding checks back and the counters of `keep` are never dropped. False
// when still no `needed` entries fit.
bool LoginGuard::makeRoom(TimePoint now, std::size_t needed, const NameKey* keep) {
  struct Candidate {
    int rank;
    TimePoint last;
    std::function<void()> erase;
  };
  std::vector<Candidate> candidates;
  for (auto it = paced_.begin(); it != paced_.end(); ++it) {
    if (it->second.resting(now, limits_.accountInterval)) {
      candidates.push_back({0, it->second.refilled, [this, it] { paced_.erase(it); }});
    }
  }
  for (auto it = named_.begin(); it != named_.end(); ++it) {
    if (it->second.lockedUntil <= now && !(keep && it->first == *keep)) {
      candidates.push_back({1, it->second.last, [this, it] { named_.erase(it); }});
    }
  }
  for (auto it = addresses_.begin(); it != addresses_.end(); ++it) {
    if (it->second.lockedUntil <= now && !(keep && it->first == keep->first)) {
      candidates.push_back({2, it->second.last, [this, it] { addresses_.erase(it); }});
    }
  }
  std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
    return a.rank != b.rank ? a.rank < b.rank : a.last < b.last;
  });
  std::size_t size = tracked();
  const std::size_t kept = size - candidates.size();
  const std::size_t target = limits_.capacity * 3 / 4;
  const std::size_t goal = kept + needed <= target      ? target
                           : limits_.capacity >= needed ? limits_.capacity - needed
                                                        : 0;
  for (Candidate& c : candidates) {
    if (size <= goal) break;
    c.erase();
    --size;
  }
  return size + needed <= limits_.capacity;
}

}  // namespace velmora::agent
