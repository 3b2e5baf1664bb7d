#pragma once
// A configuration document read from JSON for the DNS and DHCP rules tests; a text that
// does not read fails the test that wrote it.
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/core/models/config_model.h"

namespace velmora::testing {

inline ConfigModel documentOf(const nlohmann::json& json) {
  std::string why;
  auto document = ConfigModel::fromJson(json, &why);
  EXPECT_TRUE(document) << why;
  return document ? *document : ConfigModel{};
}

}  // namespace velmora::testing
