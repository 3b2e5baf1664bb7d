#include "app/core/format/time_format.h"

#include <cstdio>

#include <glib.h>

namespace velmora {

struct TimeZone::Impl {
  GTimeZone* zone;
  explicit Impl(GTimeZone* z) : zone(z) {}
  ~Impl() { g_time_zone_unref(zone); }
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;
};

namespace {

using std::chrono::microseconds;

constexpr std::int64_t kMicrosPerSecond = 1'000'000;

struct DateTimeDeleter {
  void operator()(GDateTime* dt) const { g_date_time_unref(dt); }
};
using DateTimePtr = std::unique_ptr<GDateTime, DateTimeDeleter>;

ServerTime toServerTime(GDateTime* dt) {
  return ServerTime(
      microseconds(g_date_time_to_unix(dt) * kMicrosPerSecond + g_date_time_get_microsecond(dt)));
}

// Wall-clock fields as read from the text.
struct Fields {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, microsecond = 0;
  bool hasZone = false;
  int offsetSeconds = 0;  // east of UTC, when hasZone
};

class Scanner {
 public:
  explicit Scanner(std::string_view s) : s_(s) {}
  bool atEnd() const { return pos_ == s_.size(); }
  bool peek(char c) const { return pos_ < s_.size() && s_[pos_] == c; }
  bool accept(char c) {
    if (!peek(c)) return false;
    ++pos_;
    return true;
  }
  bool isDigit() const { return pos_ < s_.size() && s_[pos_] >= '0' && s_[pos_] <= '9'; }
  // Exactly `n` digits.
  bool digits(int n, int& out) {
    int value = 0;
    for (int i = 0; i < n; ++i) {
      if (!isDigit()) return false;
      value = value * 10 + (s_[pos_++] - '0');
    }
    out = value;
    return true;
  }

 private:
  std::string_view s_;
  std::size_t pos_ = 0;
};

// The part after the year: month, day, optional time and zone, up to the end.
bool parseAfterYear(Scanner& in, Fields& f) {
  in.accept('-');
  if (!in.digits(2, f.month)) return false;
  in.accept('-');
  if (!in.digits(2, f.day)) return false;
  if (in.atEnd()) return true;
  if (!in.accept('T') && !in.accept(' ')) return false;
  if (!in.digits(2, f.hour)) return false;
  // Minutes, seconds and fraction, each optional, colons optional.
  {
    Scanner save = in;
    in.accept(':');
    if (in.digits(2, f.minute)) {
      Scanner afterMinute = in;
      in.accept(':');
      if (in.digits(2, f.second)) {
        if (in.accept('.') || in.accept(',')) {
          if (!in.isDigit()) return false;
          int place = 100000;
          int d;
          while (in.digits(1, d)) {
            f.microsecond += d * place;
            place /= 10;  // digits beyond the sixth are dropped
          }
        }
      } else {
        in = afterMinute;
      }
    } else {
      in = save;
    }
  }
  if (in.atEnd()) return true;
  // Zone, optionally after one blank.
  in.accept(' ');
  if (in.accept('Z') || in.accept('z')) {
    f.hasZone = true;
    return in.atEnd();
  }
  int sign;
  if (in.accept('+')) {
    sign = 1;
  } else if (in.accept('-')) {
    sign = -1;
  } else {
    return false;
  }
  int hours, minutes = 0;
  if (!in.digits(2, hours)) return false;
  if (!in.atEnd()) {
    in.accept(':');
    if (!in.digits(2, minutes)) return false;
  }
  if (hours > 23 || minutes > 59) return false;
  f.hasZone = true;
  f.offsetSeconds = sign * (hours * 3600 + minutes * 60);
  return in.atEnd();
}

// Year of four to six digits with an optional sign; like a pattern match, the longest
// year that lets the rest match wins.
bool parseFields(std::string_view text, Fields& f) {
  int sign = 1;
  std::size_t start = 0;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    sign = text[0] == '-' ? -1 : 1;
    start = 1;
  }
  for (int yearDigits = 6; yearDigits >= 4; --yearDigits) {
    Scanner in(text.substr(start));
    Fields candidate;
    int year;
    if (!in.digits(yearDigits, year)) continue;
    candidate.year = sign * year;
    if (parseAfterYear(in, candidate)) {
      f = candidate;
      return true;
    }
  }
  return false;
}

std::string_view trim(std::string_view s) {
  constexpr std::string_view kBlank = " \t\n\r\f\v";
  const auto first = s.find_first_not_of(kBlank);
  if (first == std::string_view::npos) return {};
  const auto last = s.find_last_not_of(kBlank);
  return s.substr(first, last - first + 1);
}

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// "+0200" at the very end becomes "+02:00".
std::string normaliseOffset(std::string_view s) {
  std::string out(s);
  const std::size_t n = out.size();
  if (n >= 5 && (out[n - 5] == '+' || out[n - 5] == '-') && isDigit(out[n - 4]) &&
      isDigit(out[n - 3]) && isDigit(out[n - 2]) && isDigit(out[n - 1])) {
    // One character through an iterator: GCC 12 warns falsely about insert(pos, text) here.
    out.insert(out.begin() + static_cast<std::ptrdiff_t>(n - 2), ':');
  }
  return out;
}

}  // namespace

TimeZone TimeZone::local() {
  return TimeZone(std::make_shared<Impl>(g_time_zone_new_local()));
}

TimeZone TimeZone::utc() {
  return TimeZone(std::make_shared<Impl>(g_time_zone_new_utc()));
}

TimeZone TimeZone::fixedOffset(std::chrono::seconds offset) {
  GTimeZone* zone = g_time_zone_new_offset(static_cast<gint32>(offset.count()));
  return TimeZone(std::make_shared<Impl>(zone ? zone : g_time_zone_new_utc()));
}

TimeZone TimeZone::named(const std::string& identifier) {
  GTimeZone* zone = g_time_zone_new_identifier(identifier.c_str());
  return TimeZone(std::make_shared<Impl>(zone ? zone : g_time_zone_new_utc()));
}

std::optional<ServerTime> TimeZone::fromFields(int year, int month, int day, int hour, int minute,
                                               int second, int microsecond) const {
  DateTimePtr dt(g_date_time_new(impl_->zone, year, month, day, hour, minute, second));
  if (!dt) return std::nullopt;
  return toServerTime(dt.get()) + microseconds(microsecond);
}

std::string TimeZone::format(ServerTime time) const {
  const std::int64_t micros = time.time_since_epoch().count();
  std::int64_t seconds = micros / kMicrosPerSecond;
  if (micros % kMicrosPerSecond < 0) --seconds;  // floor, so fractions never round up
  DateTimePtr utc(g_date_time_new_from_unix_utc(seconds));
  if (!utc) return {};
  DateTimePtr local(g_date_time_to_timezone(utc.get(), impl_->zone));
  if (!local) return {};
  char buf[48];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", g_date_time_get_year(local.get()),
                g_date_time_get_month(local.get()), g_date_time_get_day_of_month(local.get()),
                g_date_time_get_hour(local.get()), g_date_time_get_minute(local.get()),
                g_date_time_get_second(local.get()));
  return buf;
}

std::optional<ServerTime> parseServerTime(std::string_view text, const TimeZone& zone) {
  const std::string normalised = normaliseOffset(trim(text));
  Fields f;
  if (!parseFields(normalised, f)) return std::nullopt;
  if (!f.hasZone) {
    return zone.fromFields(f.year, f.month, f.day, f.hour, f.minute, f.second, f.microsecond);
  }
  static const TimeZone kUtc = TimeZone::utc();
  auto asUtc = kUtc.fromFields(f.year, f.month, f.day, f.hour, f.minute, f.second, f.microsecond);
  if (!asUtc) return std::nullopt;
  return *asUtc - std::chrono::seconds(f.offsetSeconds);
}

std::string formatServerTime(std::string_view text, const TimeZone& zone) {
  const std::string_view trimmed = trim(text);
  if (trimmed.empty()) return {};
  auto time = parseServerTime(trimmed, zone);
  if (!time) return std::string(trimmed);
  return zone.format(*time);
}

}  // namespace velmora
