#include "app/core/base/method_channel.h"

#include <cstring>
#include <limits>

namespace velmora {

namespace {

// Type tags of the standard codec.
enum Tag : std::uint8_t {
  kNull = 0,
  kTrue = 1,
  kFalse = 2,
  kInt32 = 3,
  kInt64 = 4,
  kFloat64 = 6,
  kString = 7,
  kList = 12,
  kMap = 13,
};

// Deeper nesting than this is refused while decoding (the stack stays bounded).
constexpr int kMaxDepth = 64;

class Writer {
 public:
  Bytes bytes;

  void byte(std::uint8_t b) { bytes.push_back(b); }
  template <class T>
  void raw(T value) {  // in the machine's byte order (little-endian here), as the codec does
    std::uint8_t buf[sizeof(T)];
    std::memcpy(buf, &value, sizeof(T));
    bytes.insert(bytes.end(), buf, buf + sizeof(T));
  }
  void size(std::size_t n) {
    if (n < 254) {
      byte(static_cast<std::uint8_t>(n));
    } else if (n <= 0xffff) {
      byte(254);
      raw(static_cast<std::uint16_t>(n));
    } else {
      byte(255);
      raw(static_cast<std::uint32_t>(n));
    }
  }
  void align(std::size_t to) {
    while (bytes.size() % to != 0)
      byte(0);
  }
  void text(const std::string& s) {
    size(s.size());
    bytes.insert(bytes.end(), s.begin(), s.end());
  }
  void value(const EncodableValue& v) {
    if (v.isNull()) {
      byte(kNull);
    } else if (auto b = v.get<bool>()) {
      byte(*b ? kTrue : kFalse);
    } else if (auto i = v.get<std::int64_t>()) {
      if (*i >= std::numeric_limits<std::int32_t>::min() &&
          *i <= std::numeric_limits<std::int32_t>::max()) {
        byte(kInt32);
        raw(static_cast<std::int32_t>(*i));
      } else {
        byte(kInt64);
        raw(*i);
      }
    } else if (auto d = v.get<double>()) {
      byte(kFloat64);
      align(8);
      raw(*d);
    } else if (auto s = v.get<std::string>()) {
      byte(kString);
      text(*s);
    } else if (auto list = v.get<EncodableList>()) {
      byte(kList);
      size(list->size());
      for (const auto& item : *list)
        value(item);
    } else if (auto map = v.get<EncodableMap>()) {
      byte(kMap);
      size(map->size());
      for (const auto& [key, item] : *map) {
        byte(kString);
        text(key);
        value(item);
      }
    }
  }
};

class Reader {
 public:
  explicit Reader(const Bytes& bytes) : bytes_(bytes) {}
  bool atEnd() const { return pos_ == bytes_.size(); }

  bool byte(std::uint8_t& out) {
    if (pos_ >= bytes_.size()) return false;
    out = bytes_[pos_++];
    return true;
  }
  template <class T>
  bool raw(T& out) {
    if (bytes_.size() - pos_ < sizeof(T)) return false;
    std::memcpy(&out, bytes_.data() + pos_, sizeof(T));
    pos_ += sizeof(T);
    return true;
  }
  bool size(std::size_t& out) {
    std::uint8_t first;
    if (!byte(first)) return false;
    if (first < 254) {
      out = first;
    } else if (first == 254) {
      std::uint16_t n;
      if (!raw(n)) return false;
      out = n;
    } else {
      std::uint32_t n;
      if (!raw(n)) return false;
      out = n;
    }
    // Every element takes at least one byte: a larger count cannot be right.
    return out <= bytes_.size() - pos_;
  }
  bool align(std::size_t to) {
    while (pos_ % to != 0) {
      if (pos_ >= bytes_.size()) return false;
      ++pos_;
    }
    return true;
  }
  bool text(std::string& out) {
    std::size_t n;
    if (!size(n)) return false;
    out.assign(reinterpret_cast<const char*>(bytes_.data() + pos_), n);
    pos_ += n;
    return true;
  }
  bool value(EncodableValue& out, int depth = 0) {
    if (depth > kMaxDepth) return false;
    std::uint8_t tag;
    if (!byte(tag)) return false;
    switch (tag) {
      case kNull:
        out = EncodableValue();
        return true;
      case kTrue:
      case kFalse:
        out = EncodableValue(tag == kTrue);
        return true;
      case kInt32: {
        std::int32_t i;
        if (!raw(i)) return false;
        out = EncodableValue(std::int64_t{i});
        return true;
      }
      case kInt64: {
        std::int64_t i;
        if (!raw(i)) return false;
        out = EncodableValue(i);
        return true;
      }
      case kFloat64: {
        double d;
        if (!align(8) || !raw(d)) return false;
        out = EncodableValue(d);
        return true;
      }
      case kString: {
        std::string s;
        if (!text(s)) return false;
        out = EncodableValue(std::move(s));
        return true;
      }
      case kList: {
        std::size_t n;
        if (!size(n)) return false;
        EncodableList list;
        list.reserve(n);
        for (std::size_t i = 0; i < n; ++i) {
          EncodableValue item;
          if (!value(item, depth + 1)) return false;
          list.push_back(std::move(item));
        }
        out = EncodableValue(std::move(list));
        return true;
      }
      case kMap: {
        std::size_t n;
        if (!size(n)) return false;
        EncodableMap map;
        for (std::size_t i = 0; i < n; ++i) {
          EncodableValue key, item;
          if (!value(key, depth + 1) || !value(item, depth + 1)) return false;
          auto name = key.get<std::string>();
          if (!name) return false;  // only text keys are carried
          map.insert_or_assign(*name, std::move(item));
        }
        out = EncodableValue(std::move(map));
        return true;
      }
      default:
        return false;
    }
  }

 private:
  const Bytes& bytes_;
  std::size_t pos_ = 0;
};

}  // namespace

const EncodableValue* EncodableValue::find(const std::string& key) const {
  auto map = get<EncodableMap>();
  if (!map) return nullptr;
  auto it = map->find(key);
  return it == map->end() ? nullptr : &it->second;
}

namespace standard_codec {

Bytes encodeValue(const EncodableValue& value) {
  Writer w;
  w.value(value);
  return std::move(w.bytes);
}

std::optional<EncodableValue> decodeValue(const Bytes& bytes) {
  Reader r(bytes);
  EncodableValue value;
  if (!r.value(value) || !r.atEnd()) return std::nullopt;
  return value;
}

}  // namespace standard_codec

MethodResponse MethodResponse::success(EncodableValue value) {
  MethodResponse r;
  r.kind = Kind::success;
  r.value = std::move(value);
  return r;
}

MethodResponse MethodResponse::error(std::string code, std::string message,
                                     EncodableValue details) {
  MethodResponse r;
  r.kind = Kind::error;
  r.errorCode = std::move(code);
  r.errorMessage = std::move(message);
  r.errorDetails = std::move(details);
  return r;
}

MethodResponse MethodResponse::notImplemented() {
  return MethodResponse{};
}

Bytes StandardMethodCodec::encodeMethodCall(const MethodCall& call) {
  Writer w;
  w.value(EncodableValue(call.method));
  w.value(call.arguments);
  return std::move(w.bytes);
}

std::optional<MethodCall> StandardMethodCodec::decodeMethodCall(const Bytes& bytes) {
  Reader r(bytes);
  EncodableValue method, arguments;
  if (!r.value(method) || !r.value(arguments) || !r.atEnd()) return std::nullopt;
  auto name = method.get<std::string>();
  if (!name) return std::nullopt;
  return MethodCall{*name, std::move(arguments)};
}

Bytes StandardMethodCodec::encodeResponse(const MethodResponse& response) {
  Writer w;
  switch (response.kind) {
    case MethodResponse::Kind::notImplemented:
      break;
    case MethodResponse::Kind::success:
      w.byte(0);
      w.value(response.value);
      break;
    case MethodResponse::Kind::error:
      w.byte(1);
      w.value(EncodableValue(response.errorCode));
      w.value(response.errorMessage.empty() ? EncodableValue()
                                            : EncodableValue(response.errorMessage));
      w.value(response.errorDetails);
      break;
  }
  return std::move(w.bytes);
}

std::optional<MethodResponse> StandardMethodCodec::decodeResponse(const Bytes& bytes) {
  if (bytes.empty()) return MethodResponse::notImplemented();
  Reader r(bytes);
  std::uint8_t envelope;
  r.byte(envelope);
  if (envelope == 0) {
    EncodableValue value;
    if (!r.value(value) || !r.atEnd()) return std::nullopt;
    return MethodResponse::success(std::move(value));
  }
  if (envelope == 1) {
    EncodableValue code, message, details;
    if (!r.value(code) || !r.value(message) || !r.value(details) || !r.atEnd()) {
      return std::nullopt;
    }
    auto codeText = code.get<std::string>();
    auto messageText = message.get<std::string>();
    if (!codeText || (!messageText && !message.isNull())) return std::nullopt;
    return MethodResponse::error(*codeText, messageText ? *messageText : std::string(),
                                 std::move(details));
  }
  return std::nullopt;
}

void InProcessMessenger::send(std::string_view channel, const Bytes& message, Reply reply) {
  auto it = handlers_.find(channel);
  if (it == handlers_.end()) {
    if (reply) reply(std::nullopt);
    return;
  }
  auto handler = it->second;  // survives the handler replacing itself
  (*handler)(message, reply ? std::move(reply) : Reply([](std::optional<Bytes>) {}));
}

void InProcessMessenger::setHandler(std::string_view channel, Handler handler) {
  if (handler) {
    handlers_.insert_or_assign(std::string(channel), std::make_shared<Handler>(std::move(handler)));
  } else {
    auto it = handlers_.find(channel);
    if (it != handlers_.end()) handlers_.erase(it);
  }
}

bool InProcessMessenger::hasHandler(std::string_view channel) const {
  return handlers_.find(channel) != handlers_.end();
}

InProcessMessenger& defaultMessenger() {
  static InProcessMessenger messenger;
  return messenger;
}

struct MethodResult::State {
  BinaryMessenger::Reply reply;
  bool answered = false;
  ~State() {
    if (!answered && reply) {
      reply(StandardMethodCodec::encodeResponse(
          MethodResponse::error("no_reply", "the handler did not answer")));
    }
  }
};

MethodResult::MethodResult(BinaryMessenger::Reply reply) : state_(std::make_shared<State>()) {
  state_->reply = std::move(reply);
}

void MethodResult::answer(const MethodResponse& response) const {
  if (state_->answered) return;
  state_->answered = true;
  if (state_->reply) state_->reply(StandardMethodCodec::encodeResponse(response));
}

void MethodResult::success(EncodableValue value) const {
  answer(MethodResponse::success(std::move(value)));
}

void MethodResult::error(std::string code, std::string message, EncodableValue details) const {
  answer(MethodResponse::error(std::move(code), std::move(message), std::move(details)));
}

void MethodResult::notImplemented() const {
  answer(MethodResponse::notImplemented());
}

MethodChannel::MethodChannel(BinaryMessenger& messenger, std::string name)
    : messenger_(messenger), name_(std::move(name)) {}

void MethodChannel::setMethodCallHandler(Handler handler) {
  if (!handler) {
    messenger_.setHandler(name_, {});
    return;
  }
  messenger_.setHandler(
      name_, [handler = std::move(handler)](const Bytes& message, BinaryMessenger::Reply reply) {
        MethodResult result(std::move(reply));
        auto call = StandardMethodCodec::decodeMethodCall(message);
        if (!call) {
          result.error("bad_call", "the message is not a method call");
          return;
        }
        handler(*call, std::move(result));
      });
}

void MethodChannel::invokeMethod(std::string_view method, EncodableValue arguments,
                                 ResponseCallback onResponse) {
  BinaryMessenger::Reply reply;
  if (onResponse) {
    reply = [onResponse = std::move(onResponse)](std::optional<Bytes> bytes) {
      if (!bytes) {
        onResponse(MethodResponse::error("channel_error", "no handler on the channel"));
        return;
      }
      auto response = StandardMethodCodec::decodeResponse(*bytes);
      onResponse(response ? *response
                          : MethodResponse::error("bad_response", "the answer is malformed"));
    };
  }
  messenger_.send(
      name_, StandardMethodCodec::encodeMethodCall({std::string(method), std::move(arguments)}),
      std::move(reply));
}

CallbackAwaiter<MethodResponse> MethodChannel::call(std::string_view method,
                                                    EncodableValue arguments) {
  return awaitCallback<MethodResponse>(
      [this, method = std::string(method),
       arguments = std::move(arguments)](Resolver<MethodResponse> resolve) mutable {
        invokeMethod(method, std::move(arguments),
                     [resolve](const MethodResponse& response) { resolve(response); });
      });
}

}  // namespace velmora
