#pragma once
// Method channels between the application library and the native window program.
//
// A channel is a name on a messenger. One side registers a handler for the channel;
// the other invokes a method with an argument and gets an answer later: success with
// a value, an error, or "not implemented". Calls and answers travel as bytes in the
// standard method codec, which carries nothing, flags, numbers, texts, lists and maps
// with text keys (EncodableValue).
//
// The library sends "setTheme" over "velmora/window_theme"; the native program
// registers the handler on the same process-wide messenger (defaultMessenger()).

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/core/base/async.h"

namespace velmora {

inline constexpr std::string_view kWindowThemeChannel = "velmora/window_theme";
inline constexpr std::string_view kSetThemeMethod = "setTheme";

class EncodableValue;
using EncodableList = std::vector<EncodableValue>;
using EncodableMap = std::map<std::string, EncodableValue>;

// A value the codec carries: none, a flag, a whole number, a floating-point number,
// a text, a list or a map from texts to values.
class EncodableValue : public std::variant<std::monostate, bool, std::int64_t, double, std::string,
                                           EncodableList, EncodableMap> {
 public:
  using Variant = std::variant<std::monostate, bool, std::int64_t, double, std::string,
                               EncodableList, EncodableMap>;
  using Variant::Variant;
  EncodableValue() = default;
  EncodableValue(int value) : Variant(std::int64_t{value}) {}
  EncodableValue(const char* value) : Variant(std::string(value)) {}
  EncodableValue(std::string_view value) : Variant(std::string(value)) {}

  bool isNull() const { return std::holds_alternative<std::monostate>(*this); }
  template <class T>
  const T* get() const {
    return std::get_if<T>(static_cast<const Variant*>(this));
  }
  // For a map: the value under `key`, or null when this is no map or lacks the key.
  const EncodableValue* find(const std::string& key) const;
  bool operator==(const EncodableValue& other) const {
    return static_cast<const Variant&>(*this) == static_cast<const Variant&>(other);
  }
};

using Bytes = std::vector<std::uint8_t>;

// The binary form of values, calls and answers.
namespace standard_codec {
Bytes encodeValue(const EncodableValue& value);
// None when the bytes are not exactly one well-formed value.
std::optional<EncodableValue> decodeValue(const Bytes& bytes);
}  // namespace standard_codec

struct MethodCall {
  std::string method;
  EncodableValue arguments;
};

// The answer to a call.
struct MethodResponse {
  enum class Kind { success, error, notImplemented };
  Kind kind = Kind::notImplemented;
  EncodableValue value;  // success
  std::string errorCode;
  std::string errorMessage;
  EncodableValue errorDetails;

  static MethodResponse success(EncodableValue value = {});
  static MethodResponse error(std::string code, std::string message = {},
                              EncodableValue details = {});
  static MethodResponse notImplemented();
  bool isSuccess() const { return kind == Kind::success; }
};

// The standard method codec: calls, success and error envelopes. A "not implemented"
// answer is the empty message.
class StandardMethodCodec {
 public:
  static Bytes encodeMethodCall(const MethodCall& call);
  static std::optional<MethodCall> decodeMethodCall(const Bytes& bytes);
  static Bytes encodeResponse(const MethodResponse& response);
  static std::optional<MethodResponse> decodeResponse(const Bytes& bytes);
};

// Routes messages between the two sides. A message sent to a channel without a
// handler is answered with no reply at all.
class BinaryMessenger {
 public:
  using Reply = std::function<void(std::optional<Bytes>)>;
  using Handler = std::function<void(const Bytes& message, Reply reply)>;
  virtual ~BinaryMessenger() = default;
  virtual void send(std::string_view channel, const Bytes& message, Reply reply) = 0;
  // Sets or (with an empty handler) removes the handler of a channel.
  virtual void setHandler(std::string_view channel, Handler handler) = 0;
};

// Both sides in one process: send() runs the handler at once, and the handler answers
// whenever it likes through its Reply.
class InProcessMessenger final : public BinaryMessenger {
 public:
  void send(std::string_view channel, const Bytes& message, Reply reply) override;
  void setHandler(std::string_view channel, Handler handler) override;
  bool hasHandler(std::string_view channel) const;

 private:
  std::map<std::string, std::shared_ptr<Handler>, std::less<>> handlers_;
};

// The messenger shared by the library and the native program in this process.
InProcessMessenger& defaultMessenger();

// The handler side's answer to one call. Answer once; later answers are ignored. A
// call dropped without an answer is answered with the error "no_reply".
class MethodResult {
 public:
  explicit MethodResult(BinaryMessenger::Reply reply);
  void success(EncodableValue value = {}) const;
  void error(std::string code, std::string message = {}, EncodableValue details = {}) const;
  void notImplemented() const;

 private:
  struct State;
  std::shared_ptr<State> state_;
  void answer(const MethodResponse& response) const;
};

class MethodChannel {
 public:
  using Handler = std::function<void(const MethodCall& call, MethodResult result)>;
  using ResponseCallback = std::function<void(const MethodResponse& response)>;

  MethodChannel(BinaryMessenger& messenger, std::string name);
  const std::string& name() const { return name_; }

  // Registers (or, when empty, removes) the handler of this channel on the messenger.
  // Calls that cannot be decoded are answered with the error "bad_call".
  void setMethodCallHandler(Handler handler);

  // Sends a call; onResponse (optional) gets the answer. With no handler on the other
  // side the answer is the error "channel_error".
  void invokeMethod(std::string_view method, EncodableValue arguments = {},
                    ResponseCallback onResponse = {});
  // The same, awaited.
  CallbackAwaiter<MethodResponse> call(std::string_view method, EncodableValue arguments = {});

 private:
  BinaryMessenger& messenger_;
  std::string name_;
};

}  // namespace velmora
