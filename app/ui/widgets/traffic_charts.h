#pragma once
// The chart painters that the monitoring views share, and the widgets that host them.
//
// A painter draws onto a Cairo context of a given size and holds only what it draws; it
// reads its colours from AppColors at the moment it draws, so a theme change shows at
// the next redraw. The widgets are thin Gtk::DrawingArea hosts that decide when to
// redraw (a sparkline or donut only when its data changes).

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <cairomm/context.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/window.h>

#include "app/core/format/traffic_format.h"

namespace velmora {

// Two rate histories in KB/s (receive filled in the success colour, transmit as a line
// in the warning colour) with a grid and axis labels. Draws nothing while either history
// is empty.
class BandwidthGraphPainter {
 public:
  // The plot area starts here; the axis labels sit left of it.
  static constexpr double kPlotLeft = 58;
  static constexpr double kPlotTop = 6;

  BandwidthGraphPainter(const std::vector<double>& rx, const std::vector<double>& tx)
      : rx_(rx), tx_(tx) {}
  void paint(const Cairo::RefPtr<Cairo::Context>& cr, double width, double height) const;

  // The scale of the vertical axis: the largest value, at least 10.
  static double scaleMax(const std::vector<double>& rx, const std::vector<double>& tx);

 private:
  const std::vector<double>& rx_;
  const std::vector<double>& tx_;
};

// Two integer series mirrored about the midline: receive upwards (success colour),
// transmit downwards (warning colour).
class SparklinePainter {
 public:
  SparklinePainter(const std::vector<std::int64_t>& rx, const std::vector<std::int64_t>& tx)
      : rx_(rx), tx_(tx) {}
  void paint(const Cairo::RefPtr<Cairo::Context>& cr, double width, double height) const;

 private:
  const std::vector<std::int64_t>& rx_;
  const std::vector<std::int64_t>& tx_;
};

// A donut of slices clockwise from 12 o'clock with small gaps; the highlighted slice
// (-1: none) is drawn wider.
class PieChartPainter {
 public:
  PieChartPainter(const std::vector<PieSlice>& slices, int highlighted)
      : slices_(slices), highlighted_(highlighted) {}
  void paint(const Cairo::RefPtr<Cairo::Context>& cr, double width, double height) const;

 private:
  const std::vector<PieSlice>& slices_;
  int highlighted_;
};

// Hosts a BandwidthGraphPainter; redraws on every setHistory().
class BandwidthGraph : public Gtk::DrawingArea {
 public:
  BandwidthGraph();
  void setHistory(std::vector<double> rx, std::vector<double> tx);

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  std::vector<double> rx_;
  std::vector<double> tx_;
};

// Hosts a SparklinePainter; redraws only when a series changes.
class Sparkline : public Gtk::DrawingArea {
 public:
  Sparkline();
  void setSeries(std::vector<std::int64_t> rx, std::vector<std::int64_t> tx);

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  std::vector<std::int64_t> rx_;
  std::vector<std::int64_t> tx_;
};

// A square donut of `size` with a centre text and a hover read-out: the slice under the
// pointer is highlighted, the centre shows its share of the total in its colour, and a
// box with its label and formatted value follows the pointer.
class InteractivePieChart : public Gtk::DrawingArea {
 public:
  using Formatter = std::function<std::string(std::int64_t)>;

  InteractivePieChart(int size, std::string centerLabel, Formatter format = formatBytes);
  ~InteractivePieChart() override;

  void setSlices(std::vector<PieSlice> slices);
  void setCenterLabel(std::string label);
  int highlighted() const { return highlighted_; }
  // The text of the read-out for a slice: "label: formatted value".
  std::string readOutText(int index) const;

  // Pointer handling, public so that tests can drive it without a pointer device.
  void pointerMovedTo(double x, double y, double rootX, double rootY);
  void pointerLeft();

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
  bool on_motion_notify_event(GdkEventMotion* event) override;
  bool on_leave_notify_event(GdkEventCrossing* event) override;

 private:
  void showReadOut(double rootX, double rootY);
  void hideReadOut();

  int size_;
  std::string centerLabel_;
  Formatter format_;
  std::vector<PieSlice> slices_;
  int highlighted_ = -1;
  double lastX_ = -1;
  double lastY_ = -1;
  Gtk::Window readOut_;
  Gtk::DrawingArea readOutArea_;
};

// Draws `text` with its top-left corner at (x, y), `sizePx` pixels high.
void drawText(const Cairo::RefPtr<Cairo::Context>& cr, const std::string& text, double x, double y,
              double sizePx, bool bold, Color color);

}  // namespace velmora
