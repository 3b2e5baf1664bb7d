#include "app/widgets/logo.h"

#include <algorithm>
#include <cmath>

#include <gdkmm/general.h>

namespace velmora {

namespace {
constexpr const char* kLogoResource = "/se/velmora/gui/assets/logo.png";
constexpr double kQuarter = 1.5707963267948966;
}  // namespace

Glib::RefPtr<Gdk::Pixbuf> logoImage() {
  static const Glib::RefPtr<Gdk::Pixbuf> image = [] {
    try {
      return Gdk::Pixbuf::create_from_resource(kLogoResource);
    } catch (const Glib::Error&) {
      return Glib::RefPtr<Gdk::Pixbuf>();
    }
  }();
  return image;
}

void roundedSquarePath(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, double side,
                       double radius) {
  cr->begin_new_sub_path();
  cr->arc(x + side - radius, y + radius, radius, -kQuarter, 0);
  cr->arc(x + side - radius, y + side - radius, radius, 0, kQuarter);
  cr->arc(x + radius, y + side - radius, radius, kQuarter, 2 * kQuarter);
  cr->arc(x + radius, y + radius, radius, 2 * kQuarter, 3 * kQuarter);
  cr->close_path();
}

void paintRoundedImage(const Cairo::RefPtr<Cairo::Context>& cr,
                       const Glib::RefPtr<Gdk::Pixbuf>& image, Glib::RefPtr<Gdk::Pixbuf>& scaled,
                       double x, double y, double side, double radius, int scaleFactor) {
  cr->save();
  roundedSquarePath(cr, x, y, side, radius);
  cr->clip();
  const int pixels = std::max(1, static_cast<int>(std::lround(side * scaleFactor)));
  if (!scaled || scaled->get_width() != pixels) {
    scaled = image->scale_simple(pixels, pixels, Gdk::INTERP_BILINEAR);
  }
  cr->translate(x, y);
  cr->scale(1.0 / scaleFactor, 1.0 / scaleFactor);
  Gdk::Cairo::set_source_pixbuf(cr, scaled, 0, 0);
  cr->paint();
  cr->restore();
}

}  // namespace velmora
