#pragma once
// The DNS views' fixture: a session logged in to the demo agent, with the view under test
// shown under its notices (ShownViewTest), and a document without its DNS section.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "config_store.h"
#include "tests/support/view_fixture.h"

namespace velmora {

template <class Screen>
class DnsViewTest : public ShownViewTest<Screen> {
 protected:
  void SetUp() override { this->logIn(); }
  // Stores the working document without its `dns` section.
  void dropDnsSection() {
    nlohmann::json doc = this->provider->workingConfig()->toJson();
    doc.erase("dns");
    auto bare = ConfigModel::fromJson(doc);
    ASSERT_TRUE(bare);
    ASSERT_TRUE(testing::blockOn(this->provider->updateCandidate(*bare)));
    ASSERT_FALSE(this->provider->workingConfig()->dns);
  }
};

}  // namespace velmora
