#pragma once
// A list of listeners told "something changed"; a listener reads the new state itself.
// subscribe() hands back a Subscription that removes the listener when destroyed, so a
// view that owns its Subscription is never called after it is gone.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

namespace velmora {

class ChangeNotifier;

class Subscription {
 public:
  Subscription() = default;
  Subscription(Subscription&& other) noexcept;
  Subscription& operator=(Subscription&& other) noexcept;
  Subscription(const Subscription&) = delete;
  Subscription& operator=(const Subscription&) = delete;
  ~Subscription() { reset(); }

  // Removes the listener now (also safe during a notification, and after the notifier
  // is gone).
  void reset();
  bool active() const;

 private:
  friend class ChangeNotifier;
  struct Listeners;
  Subscription(std::weak_ptr<Listeners> listeners, std::uint64_t id)
      : listeners_(std::move(listeners)), id_(id) {}
  std::weak_ptr<Listeners> listeners_;
  std::uint64_t id_ = 0;
};

class ChangeNotifier {
 public:
  ChangeNotifier();
  ChangeNotifier(const ChangeNotifier&) = delete;
  ChangeNotifier& operator=(const ChangeNotifier&) = delete;

  [[nodiscard]] Subscription subscribe(std::function<void()> listener);
  // Calls every listener subscribed when the notification starts, in subscription
  // order; one removed meanwhile is skipped.
  void notifyListeners() const;
  std::size_t listenerCount() const;

 private:
  std::shared_ptr<Subscription::Listeners> listeners_;
};

struct Subscription::Listeners {
  std::uint64_t nextId = 1;
  std::map<std::uint64_t, std::shared_ptr<std::function<void()>>> byId;
};

}  // namespace velmora
