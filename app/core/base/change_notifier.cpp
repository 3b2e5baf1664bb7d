#include "app/core/base/change_notifier.h"

#include <utility>
#include <vector>

namespace velmora {

Subscription::Subscription(Subscription&& other) noexcept
    : listeners_(std::move(other.listeners_)), id_(std::exchange(other.id_, 0)) {}

Subscription& Subscription::operator=(Subscription&& other) noexcept {
  if (this != &other) {
    reset();
    listeners_ = std::move(other.listeners_);
    id_ = std::exchange(other.id_, 0);
  }
  return *this;
}

void Subscription::reset() {
  if (auto listeners = listeners_.lock()) listeners->byId.erase(id_);
  listeners_.reset();
  id_ = 0;
}

bool Subscription::active() const {
  auto listeners = listeners_.lock();
  return listeners && listeners->byId.count(id_) != 0;
}

ChangeNotifier::ChangeNotifier() : listeners_(std::make_shared<Subscription::Listeners>()) {}

Subscription ChangeNotifier::subscribe(std::function<void()> listener) {
  const std::uint64_t id = listeners_->nextId++;
  listeners_->byId.emplace(id, std::make_shared<std::function<void()>>(std::move(listener)));
  return Subscription(listeners_, id);
}

void ChangeNotifier::notifyListeners() const {
  // Keep the list alive and take the ids first: a listener may subscribe, unsubscribe
  // or destroy this notifier.
  auto listeners = listeners_;
  std::vector<std::uint64_t> ids;
  ids.reserve(listeners->byId.size());
  for (const auto& entry : listeners->byId)
    ids.push_back(entry.first);
  for (std::uint64_t id : ids) {
    auto it = listeners->byId.find(id);
    if (it == listeners->byId.end()) continue;
    auto call = it->second;  // stays valid if the listener removes itself
    (*call)();
  }
}

std::size_t ChangeNotifier::listenerCount() const {
  return listeners_->byId.size();
}

}  // namespace velmora
