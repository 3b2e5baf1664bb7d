#pragma once
// The DNS views' fixture: a session logged in to the demo agent, the view under test shown
// with its notices, and the candidate the agent holds.
#include <memory>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/widgets/notice.h"
#include "config_store.h"
#include "tests/views_gui/view_fixture.h"

namespace velmora {

template <class Screen>
class DnsViewTest : public ViewTest {
 protected:
  void SetUp() override { logIn(); }
  void TearDown() override {
    window.reset();
    screen.reset();
  }
  // Shows a new view in a window of its own, under its notices.
  void open() {
    screen = std::make_unique<Screen>(*provider, timers);
    notices.add(*screen);
    show(notices);
  }
  // Stores the working document without its `dns` section.
  void dropDnsSection() {
    nlohmann::json doc = provider->workingConfig()->toJson();
    doc.erase("dns");
    auto bare = ConfigModel::fromJson(doc);
    ASSERT_TRUE(bare);
    ASSERT_TRUE(testing::blockOn(provider->updateCandidate(*bare)));
    ASSERT_FALSE(provider->workingConfig()->dns);
  }

  NoticeArea notices{timers};
  std::unique_ptr<Screen> screen;
};

}  // namespace velmora
