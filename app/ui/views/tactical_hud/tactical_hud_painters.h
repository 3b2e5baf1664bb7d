#pragma once
// The tactical HUD's painters: the background grid, the integrity gauge, the star field
// with its reticle, the radar, the segmented bars and the status dot. Each draws onto a
// Cairo context of a given size and reads its colours from the palette while drawing;
// the animated ones take the animation phase (0…1, one turn per six seconds).

#include <optional>
#include <string>
#include <vector>

#include <cairomm/context.h>

#include "app/core/views/tactical_hud/tactical_hud_rules.h"

namespace velmora {

// Lines every 40 pixels, faint.
void paintHudGrid(const Cairo::RefPtr<Cairo::Context>& cr, double width, double height);

// The integrity gauge: a three-quarter ring filled to the score, a pulsing inner ring and
// the score in the middle; without a score an empty, faint ring that says so.
void paintShieldGauge(const Cairo::RefPtr<Cairo::Context>& cr, double width, double height,
                      std::optional<int> score, double phase);

// The star field as it stands (move it with StarField::step() first), with its reticle and
// the warp-factor text, on the deep surface colour with rounded corners.
void paintStarField(const Cairo::RefPtr<Cairo::Context>& cr, double width, double height,
                    const StarField& field, double speed, double phase,
                    const std::string& warpText);

// The radar: rings, the sweeping beam and one blip per device (the first kRadarDevices of
// `ranked`); the device at `selectedIp` is marked.
void paintRadar(const Cairo::RefPtr<Cairo::Context>& cr, double width, double height,
                const std::vector<DeviceStatModel>& ranked, const std::string& selectedIp,
                double phase);

// kBarSegments equal segments, `lit` of them from the left in `color`, the rest faint.
void paintSegments(const Cairo::RefPtr<Cairo::Context>& cr, double width, double height, int lit,
                   Color color);

// The status dot: the success colour pulsing while logged in, else the warning colour.
void paintStatusDot(const Cairo::RefPtr<Cairo::Context>& cr, double width, double height,
                    bool loggedIn, double phase);

}  // namespace velmora
