#pragma once
// Display of the agent's time stamps: ISO 8601 texts in the appliance's zone or in UTC
// become one local form, "2025-03-09 07:05:00"; texts that are not time stamps are
// shown as sent.

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace velmora {

using ServerTime = std::chrono::sys_time<std::chrono::microseconds>;

// A time zone for converting between points in time and wall-clock fields. The
// desktop's zone by default; tests fix one.
class TimeZone {
 public:
  // The desktop's local zone (as the process sees it now).
  static TimeZone local();
  static TimeZone utc();
  // A fixed offset east of UTC.
  static TimeZone fixedOffset(std::chrono::seconds offset);
  // A zone of the system's database, e.g. "Europe/Stockholm"; UTC when unknown.
  static TimeZone named(const std::string& identifier);

  // The point in time that reads as these fields in this zone; none when the fields
  // do not name a valid date and time.
  std::optional<ServerTime> fromFields(int year, int month, int day, int hour, int minute,
                                       int second, int microsecond) const;
  // The wall-clock text "YYYY-MM-DD hh:mm:ss" of `time` in this zone.
  std::string format(ServerTime time) const;

 private:
  struct Impl;
  explicit TimeZone(std::shared_ptr<const Impl> impl) : impl_(std::move(impl)) {}
  std::shared_ptr<const Impl> impl_;
};

// Reads an agent time stamp: a date (dashes optional), optionally "T" or a blank and a
// time (minutes, seconds and a fraction after "." or "," optional, colons optional),
// and an optional zone ("Z" or an offset, optionally after a blank; "+0200" is read as
// "+02:00"). Without a zone the text is a wall-clock time in `zone`. None for any
// other text, and for dates or times that do not exist (a month 13, a 25th hour).
std::optional<ServerTime> parseServerTime(std::string_view text,
                                          const TimeZone& zone = TimeZone::local());

// The time stamp as "YYYY-MM-DD hh:mm:ss" in `zone`; "" for a blank text; any text
// that is no time stamp comes back trimmed but otherwise as sent.
std::string formatServerTime(std::string_view text, const TimeZone& zone = TimeZone::local());

}  // namespace velmora
