#include "app/ui/frame/nav_rail.h"

#include <algorithm>
#include <cmath>

#include <gtkmm/separator.h>
#include <pangomm/layout.h>

#include "app/core/i18n/localization.h"
#include "app/core/theme/theme.h"
#include "app/ui/theme/theme_ui.h"
#include "app/ui/widgets/logo.h"
#include "app/ui/frame/main_screen_style.h"
#include "app/ui/widgets/view_helpers.h"

namespace velmora {

namespace {

// Sets or clears a style class.
void setClass(Gtk::Widget& widget, const char* name, bool on) {
  if (on) {
    widget.get_style_context()->add_class(name);
  } else {
    widget.get_style_context()->remove_class(name);
  }
}

// A button with the destination's icon above (rail) or before (drawer) its label.
Gtk::Button* destinationButton(const Destination& destination, Gtk::Orientation orientation) {
  const Glib::ustring label = tr(destination.labelKey).data();
  auto* button = Gtk::make_managed<Gtk::Button>();
  button->set_relief(Gtk::RELIEF_NONE);
  const bool rail = orientation == Gtk::ORIENTATION_VERTICAL;
  button->get_style_context()->add_class(rail ? "rail-item" : "drawer-item");
  auto* box = Gtk::make_managed<Gtk::Box>(orientation, rail ? 2 : 16);
  auto* indicator = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL);
  indicator->get_style_context()->add_class("indicator");
  Gtk::Label* icon = iconLabel(destinationIcon(destination.view), 22);
  icon->get_accessible()->set_name(label);
  indicator->pack_start(*icon, Gtk::PACK_EXPAND_WIDGET);
  indicator->set_halign(rail ? Gtk::ALIGN_CENTER : Gtk::ALIGN_START);
  box->pack_start(*indicator, Gtk::PACK_SHRINK);
  auto* text = Gtk::make_managed<Gtk::Label>(label);
  text->get_style_context()->add_class("item-label");
  if (rail) {
    text->set_justify(Gtk::JUSTIFY_CENTER);
    text->set_line_wrap(true);
    text->set_max_width_chars(11);
  } else {
    text->set_xalign(0);
  }
  box->pack_start(*text, Gtk::PACK_SHRINK);
  button->add(*box);
  button->get_accessible()->set_name(label);
  button->show_all();
  return button;
}

}  // namespace

Icon destinationIcon(DestinationView view) {
  switch (view) {
    case DestinationView::dashboard:
      return Icon::dashboard;
    case DestinationView::tacticalHud:
      return Icon::radar;
    case DestinationView::interfaces:
      return Icon::router;
    case DestinationView::policies:
      return Icon::shield;
    case DestinationView::objects:
      return Icon::category;
    case DestinationView::staticRoutes:
      return Icon::route;
    case DestinationView::sniRoutes:
      return Icon::altRoute;
    case DestinationView::vpn:
      return Icon::vpnLock;
    case DestinationView::dns:
      return Icon::dns;
    case DestinationView::dnsDevices:
      return Icon::devices;
    case DestinationView::dhcp:
      return Icon::devicesOther;
    case DestinationView::firewallLog:
      return Icon::list;
    case DestinationView::securityEvents:
      return Icon::gppMaybe;
    case DestinationView::idsRules:
      return Icon::rule;
    case DestinationView::services:
      return Icon::miscellaneousServices;
    case DestinationView::networkHealth:
      return Icon::monitorHeart;
    case DestinationView::tools:
      return Icon::buildCircle;
    case DestinationView::settings:
      return Icon::settings;
    case DestinationView::deviceDashboard:
      break;
  }
  return Icon::devices;
}

// ---- LogoBadge ----------------------------------------------------------------------------

LogoBadge::LogoBadge(int size) : size_(size), hasImage_(logoAvailable()) {
  // Room for the grown badge, its border and its glow.
  const int room = static_cast<int>(std::ceil(size * kPulseScale)) + 8;
  set_size_request(room, room);
  get_accessible()->set_name("Velmora");
  get_accessible()->set_role(Atk::ROLE_IMAGE);
}

void LogoBadge::setState(bool active, bool pulse) {
  if (active == active_ && pulse == pulse_) return;
  active_ = active;
  pulse_ = pulse;
  queue_draw();
}

bool LogoBadge::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const double width = get_allocated_width();
  const double height = get_allocated_height();
  const double side = size_ * (pulse_ ? kPulseScale : 1.0);
  const double x = (width - side) / 2;
  const double y = (height - side) / 2;
  const double radius = side / 5;
  const Color accent = AppColors::accent();

  if (pulse_) {
    // The glow: the accent fading out around the badge.
    auto glow = Cairo::RadialGradient::create(width / 2, height / 2, side / 2, width / 2,
                                              height / 2, side / 2 + 4);
    glow->add_color_stop_rgba(0, accent.red() / 255.0, accent.green() / 255.0,
                              accent.blue() / 255.0, 0.55);
    glow->add_color_stop_rgba(1, accent.red() / 255.0, accent.green() / 255.0,
                              accent.blue() / 255.0, 0);
    cr->set_source(glow);
    cr->paint();
  }
  if (active_ || pulse_) {
    roundedSquarePath(cr, x - 2, y - 2, side + 4, radius + 2);
    setSourceColor(cr, accent.withAlpha(0.12));
    cr->fill_preserve();
    setSourceColor(cr, accent);
    cr->set_line_width(1);
    cr->stroke();
  }

  if (hasImage_) {
    paintRoundedLogo(cr, logo_, x, y, side, radius, get_scale_factor());
  } else {
    auto layout = create_pango_layout(Glib::ustring(1, static_cast<gunichar>(Icon::shield)));
    Pango::FontDescription font(kIconFontFamily);
    font.set_absolute_size((side - 2) * PANGO_SCALE);
    layout->set_font_description(font);
    int w = 0;
    int h = 0;
    layout->get_pixel_size(w, h);
    setSourceColor(cr, accent);
    cr->move_to((width - w) / 2, (height - h) / 2);
    layout->show_in_cairo_context(cr);
  }
  return true;
}

// ---- NavRail ------------------------------------------------------------------------------

NavRail::NavRail()
    : column_(Gtk::ORIENTATION_VERTICAL, 4), logo_(kLogoSize), list_(Gtk::ORIENTATION_VERTICAL, 2) {
  installMainScreenStyle();
  get_style_context()->add_class("nav-rail");
  set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  set_size_request(kMinWidth, -1);
  set_propagate_natural_width(true);

  const Glib::ustring name = tr("devdash.rubrik").data();
  logoButton_.set_relief(Gtk::RELIEF_NONE);
  logoButton_.get_style_context()->add_class("rail-logo");
  logoButton_.set_tooltip_text(name);
  // Read as the product's logo; what it opens is its description.
  setAccessibleText(logoButton_, "Velmora", name);
  logoButton_.add(logo_);
  logoButton_.set_halign(Gtk::ALIGN_CENTER);
  logoButton_.signal_clicked().connect([this] { dashboard_.emit(); });
  column_.pack_start(logoButton_, Gtk::PACK_SHRINK);
  column_.pack_start(list_, Gtk::PACK_SHRINK);
  column_.set_margin_top(8);
  column_.set_margin_bottom(8);
  add(column_);
  show_all();
}

void NavRail::update(const std::vector<Destination>& destinations, int selected, bool pulse) {
  if (destinations != shown_) {
    for (Gtk::Button* item : items_)
      list_.remove(*item);  // managed: deleted with removal
    items_.clear();
    shown_ = destinations;
    for (std::size_t i = 0; i < shown_.size(); ++i) {
      Gtk::Button* item = destinationButton(shown_[i], Gtk::ORIENTATION_VERTICAL);
      item->signal_clicked().connect([this, i] { selected_.emit(static_cast<int>(i)); });
      list_.pack_start(*item, Gtk::PACK_SHRINK);
      items_.push_back(item);
    }
  }
  for (std::size_t i = 0; i < items_.size(); ++i) {
    setClass(*items_[i], "selected", static_cast<int>(i) == selected);
  }
  logo_.setState(selected < 0, pulse);
  setClass(logoButton_, "active", selected < 0);
}

// ---- NavDrawer ----------------------------------------------------------------------------

NavDrawer::NavDrawer()
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL),
      logo_(kLogoSize),
      title_(tr("main.title").data()),
      list_(Gtk::ORIENTATION_VERTICAL, 2) {
  installMainScreenStyle();
  get_style_context()->add_class("nav-drawer");
  set_size_request(kWidth, -1);

  const Glib::ustring name = tr("devdash.rubrik").data();
  auto* top = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
  top->pack_start(logo_, Gtk::PACK_SHRINK);
  title_.get_style_context()->add_class("brand-title");
  title_.set_xalign(0);
  top->pack_start(title_, Gtk::PACK_SHRINK);
  topRow_.add(*top);
  topRow_.set_relief(Gtk::RELIEF_NONE);
  topRow_.get_style_context()->add_class("drawer-top");
  topRow_.set_tooltip_text(name);
  setAccessibleText(topRow_, "Velmora", name);
  topRow_.signal_clicked().connect([this] { dashboard_.emit(); });
  pack_start(topRow_, Gtk::PACK_SHRINK);
  pack_start(*Gtk::make_managed<Gtk::Separator>(Gtk::ORIENTATION_HORIZONTAL), Gtk::PACK_SHRINK);

  scroller_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  list_.set_margin_top(6);
  list_.set_margin_bottom(6);
  scroller_.add(list_);
  pack_start(scroller_, Gtk::PACK_EXPAND_WIDGET);
  show_all();
}

void NavDrawer::update(const std::vector<Destination>& destinations, int selected) {
  if (destinations != shown_) {
    for (Gtk::Button* item : items_)
      list_.remove(*item);
    items_.clear();
    shown_ = destinations;
    for (std::size_t i = 0; i < shown_.size(); ++i) {
      Gtk::Button* item = destinationButton(shown_[i], Gtk::ORIENTATION_HORIZONTAL);
      item->signal_clicked().connect([this, i] { selected_.emit(static_cast<int>(i)); });
      list_.pack_start(*item, Gtk::PACK_SHRINK);
      items_.push_back(item);
    }
  }
  for (std::size_t i = 0; i < items_.size(); ++i) {
    setClass(*items_[i], "selected", static_cast<int>(i) == selected);
  }
  logo_.setState(selected < 0, false);
  setClass(title_, "accent-text", selected < 0);
}

}  // namespace velmora
