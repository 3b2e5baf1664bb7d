// Listeners and their subscriptions.
#include "app/core/base/change_notifier.h"

#include <memory>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(ChangeNotifier, CallsListenersInOrderUntilTheirSubscriptionEnds) {
  ChangeNotifier notifier;
  std::vector<int> calls;
  auto first = notifier.subscribe([&] { calls.push_back(1); });
  auto second = notifier.subscribe([&] { calls.push_back(2); });
  notifier.notifyListeners();
  EXPECT_EQ(calls, (std::vector<int>{1, 2}));
  {
    Subscription moved = std::move(first);
    EXPECT_FALSE(first.active());
    EXPECT_TRUE(moved.active());
  }  // the moved-to handle ends the first listener
  notifier.notifyListeners();
  EXPECT_EQ(calls, (std::vector<int>{1, 2, 2}));
  EXPECT_EQ(notifier.listenerCount(), 1u);
}

TEST(ChangeNotifier, ListenersMayUnsubscribeDuringANotification) {
  ChangeNotifier notifier;
  int firstCalls = 0, secondCalls = 0;
  Subscription second;
  auto first = notifier.subscribe([&] {
    ++firstCalls;
    second.reset();  // removes a listener not yet called in this round
  });
  second = notifier.subscribe([&] { ++secondCalls; });
  notifier.notifyListeners();
  EXPECT_EQ(firstCalls, 1);
  EXPECT_EQ(secondCalls, 0);
}

TEST(ChangeNotifier, SubscriptionOutlivingTheNotifierIsHarmless) {
  Subscription sub;
  {
    auto notifier = std::make_unique<ChangeNotifier>();
    sub = notifier->subscribe([] {});
  }
  EXPECT_FALSE(sub.active());
  sub.reset();
}

}  // namespace
}  // namespace velmora
