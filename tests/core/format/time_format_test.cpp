// Reading and showing the agent's time stamps, with the desktop's zone fixed.
#include "app/core/format/time_format.h"

#include <string>

#include <gtest/gtest.h>

namespace velmora {
namespace {

const TimeZone kUtcPlusOne = TimeZone::fixedOffset(std::chrono::hours(1));

TEST(FormatServerTime, ShowsLocalWallClockTime) {
  const struct {
    const char* text;
    const char* shown;
  } cases[] = {
      {"2025-03-09T06:05:00Z", "2025-03-09 07:05:00"},
      {"2025-03-09 07:05:00+0100", "2025-03-09 07:05:00"},
      {"2025-03-09T07:05:00+01:00", "2025-03-09 07:05:00"},
      {"2025-03-09 07:05:00", "2025-03-09 07:05:00"},  // no zone: already local
      {"  2025-03-09T06:05:00.987654Z  ", "2025-03-09 07:05:00"},
      {"2025-03-09T06:05:59,9999999Z", "2025-03-09 07:05:59"},  // fractions never round up
      {"20250309T060500Z", "2025-03-09 07:05:00"},
      {"2025-03-09T06Z", "2025-03-09 07:00:00"},
      {"2025-03-09T0605Z", "2025-03-09 07:05:00"},
      {"2025-03-09T06:05:00 -05:30", "2025-03-09 12:35:00"},
      {"2025-03-09T06:05:00+02", "2025-03-09 05:05:00"},
      {"2025-12-31T23:30:00Z", "2026-01-01 00:30:00"},
      {"2025-03-09", "2025-03-09 00:00:00"},
      {"1969-12-31T23:59:59.5Z", "1970-01-01 00:59:59"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(formatServerTime(c.text, kUtcPlusOne), c.shown) << c.text;
  }
}

TEST(FormatServerTime, LeavesOtherTextsAsSent) {
  const struct {
    const char* text;
    const char* shown;
  } cases[] = {
      {"", ""},
      {"   ", ""},
      {"—", "—"},
      {" never ", "never"},
      {"-", "-"},
      {"2025-13-01T00:00:00Z", "2025-13-01T00:00:00Z"},  // no 13th month
      {"2025-02-30", "2025-02-30"},
      {"2025-03-09T25:00:00Z", "2025-03-09T25:00:00Z"},
      {"2025-03-09T07:05:00Zulu", "2025-03-09T07:05:00Zulu"},
      {"2025-03-09T07:05:00.Z", "2025-03-09T07:05:00.Z"},
      {"2025-03-09T07:5", "2025-03-09T07:5"},
      {"01/15/2026-10:00:00.123456", "01/15/2026-10:00:00.123456"},
      {"2025-0309", "2025-0309"},  // the offset rule turns it into "2025-03:09"
  };
  for (const auto& c : cases) {
    EXPECT_EQ(formatServerTime(c.text, kUtcPlusOne), c.shown) << c.text;
  }
}

TEST(ParseServerTime, GivesThePointInTime) {
  using std::chrono::seconds;
  const auto t = parseServerTime("2025-03-09T06:05:00.25Z", kUtcPlusOne);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->time_since_epoch(), std::chrono::microseconds(1741500300LL * 1'000'000 + 250'000));
  // The same instant written in another zone, and as local time of the given zone.
  EXPECT_EQ(parseServerTime("2025-03-09T07:05:00.25+0100", kUtcPlusOne), t);
  EXPECT_EQ(parseServerTime("2025-03-09 07:05:00.250", kUtcPlusOne), t);
  EXPECT_EQ(parseServerTime("2025-03-09 07:05:00.250", TimeZone::utc()),
            *t + std::chrono::hours(1));
  EXPECT_FALSE(parseServerTime("yesterday", kUtcPlusOne));
}

TEST(TimeZone, NamedZonesFollowDaylightSaving) {
  const TimeZone stockholm = TimeZone::named("Europe/Stockholm");
  // Summer time (UTC+2) in July, standard time (UTC+1) in January.
  EXPECT_EQ(formatServerTime("2025-07-01T10:00:00Z", stockholm), "2025-07-01 12:00:00");
  EXPECT_EQ(formatServerTime("2025-01-01T10:00:00Z", stockholm), "2025-01-01 11:00:00");
}

}  // namespace
}  // namespace velmora
