#pragma once
// The network-health view's rules, without a display: reading counters from a snapshot,
// the increases and rates between two snapshots, the texts and colour roles of every
// cell, the number, uptime and clock formats, and the summary's problem lines.
//
// A snapshot is the agent's JSON object as it came; every counter is read as an integer
// (a number truncated, anything else 0), so an odd answer shows zeros, never fails.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/core/format/time_format.h"
#include "app/core/theme/tone.h"

namespace velmora {

using Snapshot = nlohmann::json;

// The last two snapshots of an open view.
struct HealthSnapshots {
  std::optional<Snapshot> current;
  std::optional<Snapshot> previous;

  // Takes a new snapshot: the current one becomes the previous one, unless the uptime went
  // down (the appliance rebooted and its counters restarted), which drops the previous.
  void accept(Snapshot snapshot);
};

// --- Reading ---------------------------------------------------------------------------

// The counter `key` of `object` (a number truncated to an integer; else 0).
std::int64_t counterOf(const nlohmann::json& object, std::string_view key);
// The member `key` when it is an object; else an empty object.
const nlohmann::json& sectionOf(const nlohmann::json& object, std::string_view key);
// The member `key` as text; "" when it is not one.
std::string textOf(const nlohmann::json& object, std::string_view key);
// The interfaces of a snapshot (objects only).
std::vector<const nlohmann::json*> interfacesOf(const Snapshot& snapshot);
// The interface of `snapshot` with the kernel name `device`; null when none.
const nlohmann::json* interfaceByDevice(const Snapshot* snapshot, std::string_view device);

// The increase of the sum of `keys` from `previous` to `current`: none without a previous
// object or when any one counter decreased.
std::optional<std::int64_t> increaseOf(const nlohmann::json& current,
                                       const nlohmann::json* previous,
                                       std::initializer_list<std::string_view> keys);
// Seconds between the snapshots' "collected_at"; none when either is unreadable.
std::optional<double> elapsedSeconds(const Snapshot& current, const Snapshot* previous,
                                     const TimeZone& zone = TimeZone::local());

// --- Formats ---------------------------------------------------------------------------

// 9999, 10.0 k, 1.5 M, 2.0 G.
std::string formatHealthNumber(std::int64_t n);
// 3d 4h, 5h 12m, 42m.
std::string formatUptime(std::int64_t seconds);
// An ISO-8601 time as local HH:MM:SS; "" when unreadable.
std::string formatClock(std::string_view iso, const TimeZone& zone = TimeZone::local());

// --- Cells -----------------------------------------------------------------------------

// One cell of a card: a small label, a value and an optional sub-line.
struct HealthCell {
  std::string label;
  std::string value;
  Tone tone = Tone::text;
  bool bold = false;
  std::string sub;
  bool operator==(const HealthCell&) const = default;
};

// A counter cell: "+n" (bold in `alert` above 0), "–" without an increase, and the
// sub-line "total n".
HealthCell counterCell(std::string label, const nlohmann::json& current,
                       const nlohmann::json* previous, std::initializer_list<std::string_view> keys,
                       Tone alert);
// A rate cell: the increase of `key` per second, rounded; "–" without an increase or
// a positive elapsed time.
HealthCell rateCell(std::string label, const nlohmann::json& current,
                    const nlohmann::json* previous, std::string_view key,
                    std::optional<double> elapsed);

// An interface's label: "name (device)", the device when the name is empty or the same.
std::string interfaceLabel(const nlohmann::json& iface);

struct HealthBadge {
  std::string text;
  Tone tone;
  bool operator==(const HealthBadge&) const = default;
};
// The badges beside an interface's label: state, zone, VLAN, virtual, speed.
std::vector<HealthBadge> interfaceBadges(const nlohmann::json& iface);
// The cells of an interface card (the physical error counters only for physical NICs).
std::vector<HealthCell> interfaceCells(const nlohmann::json& iface, const nlohmann::json* previous,
                                       std::optional<double> elapsed);

// Retransmitted share of the firewall's TCP segments in the last interval (known when
// at least 50 segments went out) and since boot (known when any went out), in percent.
std::optional<double> intervalRetransPercent(const Snapshot& current, const Snapshot* previous);
std::optional<double> bootRetransPercent(const Snapshot& current);
// The conntrack table's fill in percent (0 when its size is below 1).
double conntrackPercent(const Snapshot& current);

std::vector<HealthCell> tcpCells(const Snapshot& current, const Snapshot* previous);
std::vector<HealthCell> kernelCells(const Snapshot& current, const Snapshot* previous);
// Empty when the snapshot holds no IDS statistics.
std::vector<HealthCell> idsCells(const Snapshot& current, const Snapshot* previous);

// --- Summary ---------------------------------------------------------------------------

struct ProblemLine {
  std::string text;
  Tone tone;
  bool operator==(const ProblemLine&) const = default;
};

// The problems of the current snapshot in plain words, in the order: per interface
// (errors, drops, half duplex, down, broadcast storm), retransmissions, kernel drops,
// conntrack, IDS drops, IP conflicts.
std::vector<ProblemLine> healthProblems(const Snapshot& current, const Snapshot* previous,
                                        const TimeZone& zone = TimeZone::local());
// The summary's text when there is no problem.
std::string healthOkText(bool hasPrevious);

}  // namespace velmora
