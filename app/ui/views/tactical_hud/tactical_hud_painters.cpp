#include "app/ui/views/tactical_hud/tactical_hud_painters.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <pango/pangocairo.h>

#include "app/ui/theme/theme_ui.h"
#include "app/ui/widgets/chart_text.h"

namespace velmora {

namespace {

constexpr double kPi = std::numbers::pi;

void setColor(const Cairo::RefPtr<Cairo::Context>& cr, Color color, double opacity) {
  cr->set_source_rgba(color.red() / 255.0, color.green() / 255.0, color.blue() / 255.0,
                      std::clamp(opacity, 0.0, 1.0) * color.alpha() / 255.0);
}

// Draws `text` centred horizontally on `x` with its top at `y`.
void drawCentredText(const Cairo::RefPtr<Cairo::Context>& cr, const std::string& text, double x,
                     double y, double sizePx, bool bold, Color color) {
  PangoLayout* layout = TextLayoutCache::forUiThread().layout(cr, text, {sizePx, bold});
  int w = 0;
  int h = 0;
  pango_layout_get_pixel_size(layout, &w, &h);
  setSourceColor(cr, color);
  cr->move_to(x - w / 2.0, y);
  pango_cairo_show_layout(cr->cobj(), layout);
}

void roundedRectangle(const Cairo::RefPtr<Cairo::Context>& cr, double w, double h, double r) {
  cr->begin_new_sub_path();
  cr->arc(w - r, r, r, -kPi / 2, 0);
  cr->arc(w - r, h - r, r, 0, kPi / 2);
  cr->arc(r, h - r, r, kPi / 2, kPi);
  cr->arc(r, r, r, kPi, 3 * kPi / 2);
  cr->close_path();
}

}  // namespace

void paintHudGrid(const Cairo::RefPtr<Cairo::Context>& cr, double width, double height) {
  const Palette& p = AppColors::current();
  cr->save();
  setColor(cr, p.border, p.isDark ? 0.25 : 0.15);
  cr->set_line_width(0.5);
  for (double x = 0; x <= width; x += 40) {
    cr->move_to(x, 0);
    cr->line_to(x, height);
  }
  for (double y = 0; y <= height; y += 40) {
    cr->move_to(0, y);
    cr->line_to(width, y);
  }
  cr->stroke();
  cr->restore();
}

void paintShieldGauge(const Cairo::RefPtr<Cairo::Context>& cr, double width, double height,
                      std::optional<int> score, double phase) {
  const Palette& p = AppColors::current();
  const Color gauge = score ? gaugeColor(*score, p) : p.textFaint;
  const double cx = width / 2;
  const double cy = height / 2;
  const double r = width / 2 - 10;
  if (r <= 20) return;
  const double v = score ? std::clamp(*score / 100.0, 0.0, 1.0) : 0.0;
  cr->save();
  cr->set_line_cap(Cairo::LINE_CAP_ROUND);
  cr->set_line_width(10);
  setColor(cr, p.border, 0.3);
  cr->arc(cx, cy, r, 3 * kPi / 4, 3 * kPi / 4 + 3 * kPi / 2);
  cr->stroke();
  if (v > 0) {
    setColor(cr, gauge, 1);
    cr->arc(cx, cy, r, 3 * kPi / 4, 3 * kPi / 4 + v * 3 * kPi / 2);
    cr->stroke();
  }
  cr->set_line_width(2);
  setColor(cr, gauge, 0.15 + 0.15 * (std::sin(2 * kPi * phase) + 1) / 2);
  cr->arc(cx, cy, r - 20, 0, 2 * kPi);
  cr->stroke();
  cr->restore();
  if (score) {
    drawCentredText(cr, scoreText(score), cx, cy - 15, 24, true, p.text);
  } else {
    drawCentredText(cr, scoreText(score), cx, cy - 8, 11, true, p.textMuted);
  }
}

void paintStarField(const Cairo::RefPtr<Cairo::Context>& cr, double width, double height,
                    const StarField& field, double speed, double phase,
                    const std::string& warpText) {
  const Palette& p = AppColors::current();
  cr->save();
  roundedRectangle(cr, width, height, 12);
  setSourceColor(cr, p.surfaceDeep);
  cr->fill();
  // No clip to the rounded corners: a clip mask would make every star cost a composite
  // through it, and a star is drawn only while its centre is inside the area.

  const bool streaks = speed > 0.004;
  const double tailFactor = speed > 0.02 ? 14 : 6;
  const double streakWidth = speed > 0.03 ? 3 : 1.8;
  const bool glows = speed > 0.015;
  cr->set_line_cap(Cairo::LINE_CAP_ROUND);
  // Up to 110 streaks, glows and discs on every frame: the faster antialiasing and a
  // coarser curve tolerance keep a frame cheap and are invisible on moving stars.
  cairo_set_antialias(cr->cobj(), CAIRO_ANTIALIAS_FAST);
  cr->set_tolerance(0.5);
  for (const WarpStar& star : field.stars()) {
    const ScreenPoint at = projectStar(star.x, star.y, star.z, width, height);
    if (at.x < 0 || at.x > width || at.y < 0 || at.y > height) continue;
    const double c = std::clamp(1 - star.z, 0.0, 1.0);
    const double o = std::clamp(0.2 + 0.8 * c, 0.0, 1.0);
    if (streaks) {
      const double zt = std::min(star.z + speed * tailFactor, 1.0);
      const ScreenPoint tail = projectStar(star.x, star.y, zt, width, height);
      setColor(cr, p.accent, 0.85 * o);
      cr->set_line_width(std::max(streakWidth * c, 1.0));
      cr->move_to(tail.x, tail.y);
      cr->line_to(at.x, at.y);
      cr->stroke();
    }
    const double d = std::max(star.size * (1 + 2.8 * c) * (1 + 18 * speed), 1.2);
    if (glows && c > 0.3) {
      setColor(cr, p.accent, 0.3 * o);
      cr->arc(at.x, at.y, 2.2 * d, 0, 2 * kPi);
      cr->fill();
    }
    setColor(cr, c > 0.6 ? p.ok : p.accent, o);
    cr->arc(at.x, at.y, d, 0, 2 * kPi);
    cr->fill();
  }

  // The reticle.
  cairo_set_antialias(cr->cobj(), CAIRO_ANTIALIAS_DEFAULT);
  cr->set_tolerance(0.1);
  const double cx = width / 2;
  const double cy = height / 2;
  const double m = std::min(width, height) / 2 - 20;
  if (m > 10) {
    setColor(cr, p.border, 0.45);
    cr->set_line_width(1);
    for (double f : {1.0, 0.65, 0.3}) {
      cr->begin_new_sub_path();
      cr->arc(cx, cy, m * f, 0, 2 * kPi);
    }
    cr->stroke();
    const double turn = 2 * kPi * phase;
    setColor(cr, p.accent, 1);
    cr->set_line_width(2.5);
    cr->begin_new_sub_path();
    cr->arc(cx, cy, 0.85 * m, turn - kPi / 8, turn + kPi / 8);
    cr->begin_new_sub_path();
    cr->arc(cx, cy, 0.85 * m, turn + 7 * kPi / 8, turn + 9 * kPi / 8);
    cr->stroke();
    setColor(cr, p.ok, 1);
    cr->set_line_width(1.5);
    const double outer = 0.4 * m;
    if (outer > 8) {
      cr->move_to(cx + 8, cy);
      cr->line_to(cx + outer, cy);
      cr->move_to(cx - 8, cy);
      cr->line_to(cx - outer, cy);
      cr->move_to(cx, cy + 8);
      cr->line_to(cx, cy + outer);
      cr->move_to(cx, cy - 8);
      cr->line_to(cx, cy - outer);
      cr->stroke();
    }
    drawCentredText(cr, warpText, cx, cy + 0.7 * m, 10, true, p.accent);
  }
  cr->restore();
}

void paintRadar(const Cairo::RefPtr<Cairo::Context>& cr, double width, double height,
                const std::vector<DeviceStatModel>& ranked, const std::string& selectedIp,
                double phase) {
  const Palette& p = AppColors::current();
  const double cx = width / 2;
  const double cy = height / 2;
  const double r = width / 2 - 10;
  if (r <= 0) return;
  cr->save();
  setColor(cr, p.border, 0.4);
  cr->set_line_width(1);
  for (double f : {1.0, 0.66, 0.33}) {
    cr->begin_new_sub_path();
    cr->arc(cx, cy, r * f, 0, 2 * kPi);
  }
  cr->move_to(cx - r, cy);
  cr->line_to(cx + r, cy);
  cr->move_to(cx, cy - r);
  cr->line_to(cx, cy + r);
  cr->stroke();

  // The beam: a quarter turn trailing it, from transparent to 35 %, in thin wedges.
  const double lead = 2 * kPi * phase;
  constexpr int kWedges = 18;
  for (int i = 0; i < kWedges; ++i) {
    const double from = lead - kPi / 2 + i * (kPi / 2) / kWedges;
    const double to = from + (kPi / 2) / kWedges + 0.002;
    setColor(cr, p.accent, 0.35 * (i + 1) / kWedges);
    cr->move_to(cx, cy);
    cr->arc(cx, cy, r, from, to);
    cr->close_path();
    cr->fill();
  }

  const std::size_t n = std::min(ranked.size(), kRadarDevices);
  for (std::size_t i = 0; i < n; ++i) {
    const RadarBlip blip = radarBlip(i, n);
    const double x = cx + std::cos(blip.angle) * blip.distance * r;
    const double y = cy + std::sin(blip.angle) * blip.distance * r;
    if (!selectedIp.empty() && ranked[i].ip == selectedIp) {
      setColor(cr, p.accent, 1);
      cr->arc(x, y, 4.5, 0, 2 * kPi);
      cr->fill();
      setColor(cr, p.accent, 0.6);
      cr->set_line_width(1.5);
      cr->arc(x, y, 8, 0, 2 * kPi);
      cr->stroke();
    } else {
      setColor(cr, ranked[i].online ? p.ok : p.border, 1);
      cr->arc(x, y, 2.5, 0, 2 * kPi);
      cr->fill();
    }
  }
  cr->restore();
}

void paintSegments(const Cairo::RefPtr<Cairo::Context>& cr, double width, double height, int lit,
                   Color color) {
  const double segment = width / kBarSegments;
  cr->save();
  for (int i = 0; i < kBarSegments; ++i) {
    setColor(cr, color, i < lit ? 1 : 0.15);
    cr->rectangle(i * segment + 1, 0, std::max(segment - 2, 1.0), height);
    cr->fill();
  }
  cr->restore();
}

void paintStatusDot(const Cairo::RefPtr<Cairo::Context>& cr, double width, double height,
                    bool loggedIn, double phase) {
  const Palette& p = AppColors::current();
  const double opacity = loggedIn ? 0.55 + 0.45 * (std::sin(2 * kPi * phase * 3) + 1) / 2 : 1;
  cr->save();
  setColor(cr, loggedIn ? p.ok : p.warn, opacity);
  cr->arc(width / 2, height / 2, std::min(width, height) / 2, 0, 2 * kPi);
  cr->fill();
  cr->restore();
}

}  // namespace velmora
