#include "app/ui/widgets/logo.h"

#include <algorithm>
#include <cmath>

#include <gdkmm/general.h>
#include <gio/gio.h>

namespace velmora {

namespace {
constexpr const char* kLogoResource = "/se/velmora/gui/assets/logo.png";
constexpr double kQuarter = 1.5707963267948966;
}  // namespace

bool logoAvailable() {
  static const bool available =
      g_resources_get_info(kLogoResource, G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr, nullptr, nullptr);
  return available;
}

Glib::RefPtr<Gdk::Pixbuf> LogoImage::at(int pixels) {
  for (const auto& image : recent_) {
    if (image && image->get_width() == pixels) return image;
  }
  Glib::RefPtr<Gdk::Pixbuf> image;
  try {
    image = Gdk::Pixbuf::create_from_resource(kLogoResource, pixels, pixels, true);
  } catch (const Glib::Error&) {
    return {};
  }
  recent_[1] = recent_[0];
  recent_[0] = image;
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

void paintRoundedLogo(const Cairo::RefPtr<Cairo::Context>& cr, LogoImage& logo, double x,
                      double y, double side, double radius, int scaleFactor) {
  const int pixels = std::max(1, static_cast<int>(std::lround(side * scaleFactor)));
  const Glib::RefPtr<Gdk::Pixbuf> image = logo.at(pixels);
  if (!image) return;
  cr->save();
  roundedSquarePath(cr, x, y, side, radius);
  cr->clip();
  cr->translate(x, y);
  cr->scale(1.0 / scaleFactor, 1.0 / scaleFactor);
  Gdk::Cairo::set_source_pixbuf(cr, image, 0, 0);
  cr->paint();
  cr->restore();
}

}  // namespace velmora
