#include "login_guard.h"

#include <cmath>
#include <functional>

namespace velmora::agent {

namespace {
// Addresses remembered per name as the owner's.
constexpr std::size_t kTrustedAddresses = 8;
}  // namespace

LoginGuard::LoginGuard(LoginLimits limits)
    : limits_(limits),
      global_{static_cast<double>(limits.globalBurst)},
      crowd_{1.0} {}

Millis LoginGuard::Pacer::take(TimePoint now, int burst, Millis interval) {
  if (now > refilled) {
    const double earned = std::chrono::duration<double>(now - refilled) /
                          std::chrono::duration<double>(interval);
    tokens = std::min<double>(burst, tokens + earned);
    refilled = now;
  }
  tokens -= 1;
  if (tokens >= 0) return Millis(0);
  return Millis(static_cast<Millis::rep>(std::ceil(-tokens * static_cast<double>(interval.count()))));
}

bool LoginGuard::Pacer::full(TimePoint now, int burst, Millis interval) const {
  const double earned =
      now > refilled ? std::chrono::duration<double>(now - refilled) /
                           std::chrono::duration<double>(interval)
                     : 0.0;
  return tokens + earned >= burst;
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
  const bool known = named_.count(key) && addresses_.count(key.first);
  if (!known && tracked() + 2 > limits_.capacity && !makeRoom(now, 2)) return false;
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
  if (tracked() + 1 > limits_.capacity && !makeRoom(now, 1)) return nullptr;
  return &paced_.emplace(name, Pacer{static_cast<double>(limits_.accountBurst), now})
              .first->second;
}

// Drops counters without an active lock and pacers back at rest, the oldest first, down
// to three quarters of the table; an active lock or a pacer in use is never dropped.
// False when still no `needed` entries fit.
bool LoginGuard::makeRoom(TimePoint now, std::size_t needed) {
  std::vector<std::pair<TimePoint, std::function<void()>>> candidates;
  for (auto it = named_.begin(); it != named_.end(); ++it) {
    if (it->second.lockedUntil <= now) {
      candidates.emplace_back(it->second.last, [this, it] { named_.erase(it); });
    }
  }
  for (auto it = addresses_.begin(); it != addresses_.end(); ++it) {
    if (it->second.lockedUntil <= now) {
      candidates.emplace_back(it->second.last, [this, it] { addresses_.erase(it); });
    }
  }
  for (auto it = paced_.begin(); it != paced_.end(); ++it) {
    if (it->second.full(now, limits_.accountBurst, limits_.accountInterval)) {
      candidates.emplace_back(it->second.refilled, [this, it] { paced_.erase(it); });
    }
  }
  std::sort(candidates.begin(), candidates.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  const std::size_t target = limits_.capacity * 3 / 4;
  std::size_t size = tracked();
  for (auto& [last, erase] : candidates) {
    if (size <= target) break;
    erase();
    --size;
  }
  return size + needed <= limits_.capacity;
}

}  // namespace velmora::agent
