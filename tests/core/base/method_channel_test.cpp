// The standard codec and method channels over the in-process messenger.
#include "app/core/base/method_channel.h"

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/core/base/async.h"

namespace velmora {
namespace {

using standard_codec::decodeValue;
using standard_codec::encodeValue;

EncodableValue sampleMap() {
  return EncodableMap{
      {"bg", "#24283b"},
      {"isDark", true},
      {"count", 3},
      {"big", std::int64_t{1} << 40},
      {"ratio", 0.25},
      {"none", EncodableValue()},
      {"list", EncodableList{1, "two", false, EncodableList{}}},
      {"nested", EncodableMap{{"k", "v"}}},
  };
}

TEST(StandardCodec, ValuesRoundTrip) {
  const std::vector<EncodableValue> values{
      EncodableValue(),
      true,
      false,
      0,
      -1,
      std::numeric_limits<std::int64_t>::min(),
      std::numeric_limits<std::int64_t>::max(),
      1.5,
      -0.0,
      "",
      "åäö ✕",
      std::string(300, 'x'),    // a two-byte length
      std::string(70000, 'y'),  // a four-byte length
      EncodableList{},
      sampleMap(),
  };
  for (const auto& value : values) {
    auto decoded = decodeValue(encodeValue(value));
    ASSERT_TRUE(decoded);
    EXPECT_TRUE(*decoded == value);
  }
}

TEST(StandardCodec, KnownEncodings) {
  EXPECT_EQ(encodeValue(EncodableValue()), (Bytes{0}));
  EXPECT_EQ(encodeValue(true), (Bytes{1}));
  EXPECT_EQ(encodeValue(7), (Bytes{3, 7, 0, 0, 0}));
  EXPECT_EQ(encodeValue("ab"), (Bytes{7, 2, 'a', 'b'}));
  // A float is aligned to eight bytes after its tag.
  EXPECT_EQ(encodeValue(1.0).size(), 16u);
  EXPECT_EQ(encodeValue(EncodableMap{{"a", false}}), (Bytes{13, 1, 7, 1, 'a', 2}));
}

TEST(StandardCodec, RejectsMalformedBytes) {
  Bytes deep;
  for (int i = 0; i < 200; ++i)
    deep.insert(deep.end(), {12, 1});
  deep.push_back(0);
  const std::vector<Bytes> malformed{
      {},                            // nothing
      {3, 1, 2},                     // truncated number
      {7, 5, 'a'},                   // text shorter than its length
      {7, 255, 255, 255, 255, 127},  // absurd length
      {12, 2, 0},                    // list missing an element
      {13, 1, 3, 1, 0, 0, 0, 0},     // map with a number as key
      {42},                          // unknown tag
      {0, 0},                        // trailing bytes
      {6, 0, 0},                     // truncated float
      deep,                          // nesting beyond the limit
  };
  for (const auto& bytes : malformed)
    EXPECT_FALSE(decodeValue(bytes)) << bytes.size();
}

TEST(StandardMethodCodec, CallsAndResponsesRoundTrip) {
  const auto call = StandardMethodCodec::decodeMethodCall(
      StandardMethodCodec::encodeMethodCall({"setTheme", sampleMap()}));
  ASSERT_TRUE(call);
  EXPECT_EQ(call->method, "setTheme");
  EXPECT_TRUE(call->arguments == sampleMap());
  EXPECT_FALSE(StandardMethodCodec::decodeMethodCall(encodeValue(5)));

  auto ok = StandardMethodCodec::decodeResponse(
      StandardMethodCodec::encodeResponse(MethodResponse::success("done")));
  ASSERT_TRUE(ok);
  EXPECT_TRUE(ok->isSuccess());
  EXPECT_TRUE(ok->value == EncodableValue("done"));

  auto error = StandardMethodCodec::decodeResponse(StandardMethodCodec::encodeResponse(
      MethodResponse::error("bad", "it failed", EncodableList{1})));
  ASSERT_TRUE(error);
  EXPECT_EQ(error->kind, MethodResponse::Kind::error);
  EXPECT_EQ(error->errorCode, "bad");
  EXPECT_EQ(error->errorMessage, "it failed");
  EXPECT_TRUE(error->errorDetails == EncodableValue(EncodableList{1}));

  EXPECT_TRUE(StandardMethodCodec::encodeResponse(MethodResponse::notImplemented()).empty());
  EXPECT_EQ(StandardMethodCodec::decodeResponse({})->kind, MethodResponse::Kind::notImplemented);
  EXPECT_FALSE(StandardMethodCodec::decodeResponse({2, 0}));
}

struct ChannelFixture : ::testing::Test {
  InProcessMessenger messenger;
  MethodChannel native{messenger, "test/channel"};
  MethodChannel library{messenger, "test/channel"};
  std::vector<MethodResponse> responses;
  MethodChannel::ResponseCallback record = [this](const MethodResponse& r) {
    responses.push_back(r);
  };
};

TEST_F(ChannelFixture, HandlerAnswersSuccessErrorOrNotImplemented) {
  native.setMethodCallHandler([](const MethodCall& call, MethodResult result) {
    if (call.method == "echo") {
      result.success(call.arguments);
    } else if (call.method == "fail") {
      result.error("failed", "on purpose");
    } else {
      result.notImplemented();
    }
  });
  library.invokeMethod("echo", sampleMap(), record);
  library.invokeMethod("fail", {}, record);
  library.invokeMethod("getTheme", {}, record);
  ASSERT_EQ(responses.size(), 3u);
  EXPECT_TRUE(responses[0].isSuccess());
  EXPECT_TRUE(responses[0].value == sampleMap());
  EXPECT_EQ(responses[1].errorCode, "failed");
  EXPECT_EQ(responses[2].kind, MethodResponse::Kind::notImplemented);
}

TEST_F(ChannelFixture, OnlyTheFirstAnswerCountsAndAnUnansweredCallFails) {
  std::optional<MethodResult> held;
  native.setMethodCallHandler([&](const MethodCall&, MethodResult result) { held = result; });
  library.invokeMethod("later", {}, record);
  EXPECT_TRUE(responses.empty());  // the answer may come later
  held->success(1);
  held->error("again");
  ASSERT_EQ(responses.size(), 1u);
  EXPECT_TRUE(responses[0].isSuccess());
  held.reset();

  native.setMethodCallHandler([](const MethodCall&, MethodResult) {});
  library.invokeMethod("dropped", {}, record);
  ASSERT_EQ(responses.size(), 2u);
  EXPECT_EQ(responses[1].errorCode, "no_reply");
}

TEST_F(ChannelFixture, NoHandlerAndMalformedCalls) {
  library.invokeMethod("setTheme", {}, record);
  ASSERT_EQ(responses.size(), 1u);
  EXPECT_EQ(responses[0].errorCode, "channel_error");
  library.invokeMethod("setTheme");  // no callback: nothing to report

  bool called = false;
  native.setMethodCallHandler([&](const MethodCall&, MethodResult r) {
    called = true;
    r.success();
  });
  std::optional<Bytes> answer;
  messenger.send("test/channel", Bytes{99}, [&](std::optional<Bytes> b) { answer = b; });
  EXPECT_FALSE(called);
  ASSERT_TRUE(answer);
  EXPECT_EQ(StandardMethodCodec::decodeResponse(*answer)->errorCode, "bad_call");

  native.setMethodCallHandler({});
  EXPECT_FALSE(messenger.hasHandler("test/channel"));
}

TEST_F(ChannelFixture, CallCanBeAwaited) {
  std::optional<MethodResult> held;
  native.setMethodCallHandler([&](const MethodCall&, MethodResult result) { held = result; });
  std::optional<MethodResponse> got;
  Scope scope;
  scope.spawn([](MethodChannel& channel, std::optional<MethodResponse>& out) -> Task<void> {
    out = co_await channel.call("ask", "question");
  }(library, got));
  EXPECT_FALSE(got);
  held->success("answer");
  ASSERT_TRUE(got);
  EXPECT_TRUE(got->value == EncodableValue("answer"));
  EXPECT_EQ(scope.active(), 0u);
}

}  // namespace
}  // namespace velmora
