#include "app/ui/views/device_dashboard/device_dashboard_screen.h"

#include "app/core/i18n/localization.h"
#include "app/ui/widgets/icons.h"
#include "app/ui/widgets/view_style.h"

namespace velmora {

namespace {

std::string tabStyle(const Palette& p) {
  return "button.view-tab { border-color: " + p.border.css() + "; color: " + p.textMuted.css() +
         "; font-weight: normal; padding: 6px 14px; }\n"
         "button.view-tab.selected { border-color: " +
         p.accent.css() + "; color: " + p.accent.css() +
         "; background-color: " + p.accent.withAlpha(0.12).css() + "; font-weight: bold; }\n";
}

}  // namespace

DeviceDashboardScreen::DeviceDashboardScreen(ConfigProvider& provider, TimerSource& timers,
                                             DeviceDataSource devices, TrafficTypesSource types)
    : provider_(provider),
      timers_(timers),
      devices_(std::move(devices)),
      types_(std::move(types)),
      page_(Gtk::ORIENTATION_VERTICAL, 12),
      tabRow_(Gtk::ORIENTATION_HORIZONTAL, 8),
      binding_(provider, [this] { rebuild(); }) {
  installViewStyle(tabStyle);
  set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  page_.property_margin() = 16;
  const Icon icons[2] = {Icon::devices, Icon::category};
  for (int i = 0; i < 2; ++i) {
    auto* button = Gtk::make_managed<Gtk::Button>();
    auto* inside = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
    inside->pack_start(*iconLabel(icons[i], 18), Gtk::PACK_SHRINK);
    tabLabels_[i] = Gtk::make_managed<Gtk::Label>();
    inside->pack_start(*tabLabels_[i], Gtk::PACK_SHRINK);
    button->add(*inside);
    button->get_style_context()->add_class("view-tab");
    button->signal_clicked().connect([this, i] { selectTab(i); });
    tabs_[i] = button;
    tabRow_.pack_start(*button, Gtk::PACK_SHRINK);
  }
  page_.pack_start(tabRow_, Gtk::PACK_SHRINK);
  subtitle_.set_xalign(0);
  subtitle_.set_line_wrap(true);
  subtitle_.get_style_context()->add_class("muted");
  page_.pack_start(subtitle_, Gtk::PACK_SHRINK);
  add(page_);
  show_all();
  selectTab(0);
}

DeviceDashboardScreen::~DeviceDashboardScreen() = default;

void DeviceDashboardScreen::selectTab(int tab) {
  if (tab == tab_) return;
  tab_ = tab;
  // The tab left ends here, its poll with it; the chosen one starts afresh.
  if (content_) page_.remove(*content_);
  content_.reset();
  if (tab == 0) {
    content_ = std::make_unique<DeviceDashboard>(provider_, timers_, devices_);
  } else {
    content_ = std::make_unique<TrafficTypesView>(provider_, timers_, types_);
  }
  page_.pack_start(*content_, Gtk::PACK_SHRINK);
  content_->show();
  rebuild();
}

void DeviceDashboardScreen::rebuild() {
  tabLabels_[0]->set_text(tr("devdash.rubrik").data());
  tabLabels_[1]->set_text(tr("traftype.rubrik").data());
  // A tab holds its glyph before its text: it is named by the text.
  for (int i = 0; i < 2; ++i)
    tabs_[i]->get_accessible()->set_name(tabLabels_[i]->get_text());
  for (int i = 0; i < 2; ++i) {
    auto style = tabs_[i]->get_style_context();
    if (i == tab_) {
      style->add_class("selected");
    } else {
      style->remove_class("selected");
    }
  }
  subtitle_.set_text(tr(tab_ == 0 ? "devdash.underrubrik" : "traftype.underrubrik").data());
}

}  // namespace velmora
