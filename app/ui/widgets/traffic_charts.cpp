#include "app/ui/widgets/traffic_charts.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

#include <pango/pangocairo.h>

#include "app/ui/theme/theme_ui.h"
#include "app/ui/widgets/chart_text.h"

namespace velmora {

namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;

// Draws a laid-out text with its top-left corner at (x, y).
void showLayout(const Cairo::RefPtr<Cairo::Context>& cr, PangoLayout* layout, double x, double y,
                Color color) {
  setSourceColor(cr, color);
  cr->move_to(x, y);
  pango_cairo_show_layout(cr->cobj(), layout);
}

// Draws `text` vertically centred on `y`.
void drawTextCentredOn(const Cairo::RefPtr<Cairo::Context>& cr, const std::string& text, double x,
                       double y, double sizePx, bool bold, Color color) {
  PangoLayout* layout = TextLayoutCache::forUiThread().layout(cr, text, {sizePx, bold});
  int w = 0;
  int h = 0;
  pango_layout_get_pixel_size(layout, &w, &h);
  showLayout(cr, layout, x, y - h / 2.0, color);
}

}  // namespace

void drawText(const Cairo::RefPtr<Cairo::Context>& cr, const std::string& text, double x, double y,
              double sizePx, bool bold, Color color) {
  showLayout(cr, TextLayoutCache::forUiThread().layout(cr, text, {sizePx, bold}), x, y, color);
}

// --- Bandwidth graph --------------------------------------------------------------------

double BandwidthGraphPainter::scaleMax(const std::vector<double>& rx,
                                       const std::vector<double>& tx) {
  double m = 10;
  for (double v : rx)
    m = std::max(m, v);
  for (double v : tx)
    m = std::max(m, v);
  return m;
}

void BandwidthGraphPainter::paint(const Cairo::RefPtr<Cairo::Context>& cr, double width,
                                  double height) const {
  if (rx_.empty() || tx_.empty()) return;
  const Palette& colors = AppColors::current();
  const double m = scaleMax(rx_, tx_);
  const double d = height - 14;
  const double top = kPlotTop;
  const double middle = d / 2 + kPlotTop;
  const double bottom = d + kPlotTop;

  cr->save();
  setSourceColor(cr, colors.border);
  cr->set_line_width(0.8);
  for (double y : {top, middle, bottom}) {
    cr->move_to(kPlotLeft, y);
    cr->line_to(width, y);
  }
  cr->stroke();

  drawTextCentredOn(cr, formatScale(m), 2, top, 8, true, colors.textFaint);
  drawTextCentredOn(cr, formatScale(m / 2), 2, middle, 8, true, colors.textFaint);
  drawTextCentredOn(cr, "0 KB/s", 2, bottom, 8, true, colors.textFaint);

  const double plotWidth = width - kPlotLeft;
  if (plotWidth <= 0) {
    cr->restore();
    return;
  }
  auto pointX = [&](std::size_t k, std::size_t n) {
    return n > 1 ? kPlotLeft + static_cast<double>(k) * plotWidth / static_cast<double>(n - 1)
                 : kPlotLeft;
  };
  auto pointY = [&](double value) { return bottom - value / m * d; };
  auto tracePath = [&](const std::vector<double>& values) {
    for (std::size_t k = 0; k < values.size(); ++k) {
      const double x = pointX(k, values.size());
      const double y = pointY(values[k]);
      if (k == 0) {
        cr->move_to(x, y);
      } else {
        cr->line_to(x, y);
      }
    }
  };

  // The area under the receive line.
  cr->move_to(kPlotLeft, bottom);
  for (std::size_t k = 0; k < rx_.size(); ++k)
    cr->line_to(pointX(k, rx_.size()), pointY(rx_[k]));
  cr->line_to(width, bottom);
  cr->close_path();
  setSourceColor(cr, colors.ok.withAlpha(0.12));
  cr->fill();

  cr->set_line_width(1.8);
  cr->set_line_join(Cairo::LINE_JOIN_ROUND);
  tracePath(rx_);
  setSourceColor(cr, colors.ok);
  cr->stroke();
  tracePath(tx_);
  setSourceColor(cr, colors.warn);
  cr->stroke();
  cr->restore();
}

// --- Sparkline --------------------------------------------------------------------------

void SparklinePainter::paint(const Cairo::RefPtr<Cairo::Context>& cr, double width,
                             double height) const {
  const std::size_t n = std::max(rx_.size(), tx_.size());
  if (n == 0) return;
  std::int64_t m = 1;
  for (auto v : rx_)
    m = std::max(m, v);
  for (auto v : tx_)
    m = std::max(m, v);
  const double mid = height / 2;
  const double step = width / static_cast<double>(n);
  const double reach = height / 2 - 1;
  cr->save();
  cr->set_line_width(1.2);
  auto series = [&](const std::vector<std::int64_t>& values, double direction, Color color) {
    if (values.empty()) return;
    for (std::size_t i = 0; i < values.size(); ++i) {
      const double x = static_cast<double>(i) * step;
      const double y =
          mid + direction * static_cast<double>(values[i]) / static_cast<double>(m) * reach;
      if (i == 0) {
        cr->move_to(x, y);
      } else {
        cr->line_to(x, y);
      }
    }
    setSourceColor(cr, color);
    cr->stroke();
  };
  series(rx_, -1, AppColors::ok());
  series(tx_, +1, AppColors::warn());
  cr->restore();
}

// --- Donut ------------------------------------------------------------------------------

void PieChartPainter::paint(const Cairo::RefPtr<Cairo::Context>& cr, double width,
                            double height) const {
  const std::int64_t total = sliceTotal(slices_);
  if (total <= 0) return;
  const double s = std::min(width, height);
  const double ring = (1 - kDonutHoleRatio) * s / 2;
  const double radius = (s - ring) / 2;
  cr->save();
  cr->set_line_cap(Cairo::LINE_CAP_BUTT);
  double start = -std::numbers::pi / 2;
  for (std::size_t i = 0; i < slices_.size(); ++i) {
    const double sweep =
        static_cast<double>(slices_[i].value) / static_cast<double>(total) * kTwoPi;
    const double drawn = std::max(sweep - 0.01, 0.001);
    cr->set_line_width(static_cast<int>(i) == highlighted_ ? 1.18 * ring : ring);
    cr->begin_new_sub_path();
    cr->arc(width / 2, height / 2, radius, start, start + drawn);
    setSourceColor(cr, slices_[i].color);
    cr->stroke();
    start += sweep;
  }
  cr->restore();
}

// --- Widgets ----------------------------------------------------------------------------

BandwidthGraph::BandwidthGraph() {
  set_size_request(120, 60);
}

void BandwidthGraph::setHistory(std::vector<double> rx, std::vector<double> tx) {
  rx_ = std::move(rx);
  tx_ = std::move(tx);
  queue_draw();
}

bool BandwidthGraph::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  BandwidthGraphPainter(rx_, tx_).paint(cr, get_allocated_width(), get_allocated_height());
  return true;
}

Sparkline::Sparkline() {
  set_size_request(60, 20);
}

void Sparkline::setSeries(std::vector<std::int64_t> rx, std::vector<std::int64_t> tx) {
  if (rx == rx_ && tx == tx_) return;
  rx_ = std::move(rx);
  tx_ = std::move(tx);
  queue_draw();
}

bool Sparkline::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  SparklinePainter(rx_, tx_).paint(cr, get_allocated_width(), get_allocated_height());
  return true;
}

InteractivePieChart::InteractivePieChart(int size, std::string centerLabel, Formatter format)
    : size_(size),
      centerLabel_(std::move(centerLabel)),
      format_(std::move(format)),
      readOut_(Gtk::WINDOW_POPUP) {
  set_size_request(size_, size_);
  set_halign(Gtk::ALIGN_CENTER);
  set_valign(Gtk::ALIGN_CENTER);
  add_events(Gdk::POINTER_MOTION_MASK | Gdk::LEAVE_NOTIFY_MASK);
  readOut_.set_type_hint(Gdk::WINDOW_TYPE_HINT_TOOLTIP);
  readOut_.add(readOutArea_);
  readOutArea_.signal_draw().connect([this](const Cairo::RefPtr<Cairo::Context>& cr) {
    if (highlighted_ < 0 || highlighted_ >= static_cast<int>(slices_.size())) return true;
    const double w = readOutArea_.get_allocated_width();
    const double h = readOutArea_.get_allocated_height();
    setSourceColor(cr, AppColors::surfaceDeep());
    cr->rectangle(0, 0, w, h);
    cr->fill();
    setSourceColor(cr, slices_[highlighted_].color);
    cr->set_line_width(1);
    cr->rectangle(0.5, 0.5, w - 1, h - 1);
    cr->stroke();
    drawText(cr, readOutText(highlighted_), 8, 5, 12, false, AppColors::text());
    return true;
  });
}

InteractivePieChart::~InteractivePieChart() {
  readOut_.hide();
}

void InteractivePieChart::setSlices(std::vector<PieSlice> slices) {
  slices_ = std::move(slices);
  if (highlighted_ >= static_cast<int>(slices_.size())) {
    highlighted_ = -1;
    hideReadOut();
  }
  queue_draw();
}

void InteractivePieChart::setCenterLabel(std::string label) {
  centerLabel_ = std::move(label);
  queue_draw();
}

std::string InteractivePieChart::readOutText(int index) const {
  if (index < 0 || index >= static_cast<int>(slices_.size())) return {};
  return slices_[index].label + ": " + format_(slices_[index].value);
}

bool InteractivePieChart::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const double s = size_;
  PieChartPainter(slices_, highlighted_).paint(cr, s, s);
  const bool hovered = highlighted_ >= 0 && highlighted_ < static_cast<int>(slices_.size());
  const std::string text =
      hovered ? formatShare(slices_[highlighted_].value, sliceTotal(slices_)) : centerLabel_;
  const Color color = hovered ? slices_[highlighted_].color : AppColors::text();
  // Centred in the hole, inset 0.18 × size on both sides.
  PangoLayout* layout =
      TextLayoutCache::forUiThread().layout(cr, text, {13, hovered, s - 2 * 0.18 * s});
  int w = 0;
  int h = 0;
  pango_layout_get_pixel_size(layout, &w, &h);
  showLayout(cr, layout, 0.18 * s, (s - h) / 2, color);
  return true;
}

void InteractivePieChart::pointerMovedTo(double x, double y, double rootX, double rootY) {
  const int index = sliceIndexAt(slices_, x, y, size_);
  if (index == highlighted_ && x == lastX_ && y == lastY_) return;
  const bool changed = index != highlighted_;
  highlighted_ = index;
  lastX_ = x;
  lastY_ = y;
  if (changed) queue_draw();
  if (highlighted_ >= 0) {
    showReadOut(rootX, rootY);
  } else {
    hideReadOut();
  }
}

void InteractivePieChart::pointerLeft() {
  lastX_ = lastY_ = -1;
  if (highlighted_ < 0) return;
  highlighted_ = -1;
  hideReadOut();
  queue_draw();
}

bool InteractivePieChart::on_motion_notify_event(GdkEventMotion* event) {
  pointerMovedTo(event->x, event->y, event->x_root, event->y_root);
  return false;
}

bool InteractivePieChart::on_leave_notify_event(GdkEventCrossing*) {
  pointerLeft();
  return false;
}

void InteractivePieChart::showReadOut(double rootX, double rootY) {
  if (!get_realized()) return;
  // Size the box to its text, then place it 12 pixels right of and below the pointer.
  static const auto measuring =
      Cairo::Context::create(Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 1, 1));
  int w = 0;
  int h = 0;
  pango_layout_get_pixel_size(
      TextLayoutCache::forUiThread().layout(measuring, readOutText(highlighted_), {12, false}), &w,
      &h);
  readOutArea_.set_size_request(w + 16, h + 10);
  readOut_.resize(w + 16, h + 10);
  readOut_.move(static_cast<int>(rootX) + 12, static_cast<int>(rootY) + 12);
  if (auto* top = dynamic_cast<Gtk::Window*>(get_toplevel())) readOut_.set_transient_for(*top);
  readOut_.show_all();
  readOutArea_.queue_draw();
}

void InteractivePieChart::hideReadOut() {
  readOut_.hide();
}

}  // namespace velmora
