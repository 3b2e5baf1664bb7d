#include "app/ui/views/settings/settings_ntp_card.h"

#include "app/core/providers/config_provider.h"
#include "app/ui/views/settings/settings_card_parts.h"
#include "app/core/views/settings/settings_cards_rules.h"

namespace velmora {

NtpCard::NtpCard(ConfigProvider& provider)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 10),
      provider_(provider),
      details_(Gtk::ORIENTATION_VERTICAL, 8),
      binding_(provider, [this] { refresh(); }) {
  installSettingsCardStyle();
  get_style_context()->add_class("card");
  Gtk::Box* header = settingsCardHeader(Icon::schedule, title_);
  auto* end = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  switch_.get_style_context()->add_class("settings-switch");
  switch_.set_valign(Gtk::ALIGN_CENTER);
  switch_.property_active().signal_changed().connect([this] {
    if (!refreshing_) store(switch_.get_active(), unsynced_.get_active());
  });
  end->pack_start(switch_, Gtk::PACK_SHRINK);
  state_.set_xalign(0);
  state_.get_style_context()->add_class("settings-small");
  end->pack_start(state_, Gtk::PACK_SHRINK);
  auto* top = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 6);
  top->pack_start(*header, Gtk::PACK_SHRINK);
  top->pack_start(*end, Gtk::PACK_SHRINK);
  pack_start(*top, Gtk::PACK_SHRINK);
  styleCardText(body_, "settings-text-115", "muted");
  pack_start(body_, Gtk::PACK_SHRINK);

  unsynced_.get_style_context()->add_class("settings-text-12");
  unsynced_.signal_toggled().connect([this] {
    if (!refreshing_) store(switch_.get_active(), unsynced_.get_active());
  });
  details_.pack_start(unsynced_, Gtk::PACK_SHRINK);
  networksHeading_.set_xalign(0);
  networksHeading_.get_style_context()->add_class("settings-readout-label");
  networksHeading_.get_style_context()->add_class("faint");
  details_.pack_start(networksHeading_, Gtk::PACK_SHRINK);
  chips_.set_selection_mode(Gtk::SELECTION_NONE);
  chips_.set_column_spacing(6);
  chips_.set_row_spacing(6);
  chips_.set_max_children_per_line(12);
  chips_.set_homogeneous(false);
  details_.pack_start(chips_, Gtk::PACK_SHRINK);
  auto* wan = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
  Gtk::Label* shield = iconLabel(Icon::shield, 16);
  shield->get_style_context()->add_class("settings-warn");
  wan->pack_start(*shield, Gtk::PACK_SHRINK);
  styleCardText(wanNotice_, "settings-text-105", "settings-warn");
  wan->pack_start(wanNotice_, Gtk::PACK_EXPAND_WIDGET);
  details_.pack_start(*wan, Gtk::PACK_SHRINK);
  pack_start(details_, Gtk::PACK_SHRINK);
  show_all();
  details_.set_no_show_all(true);
  refresh();
}

std::vector<std::string> NtpCard::chipTexts() {
  std::vector<std::string> texts;
  for (Gtk::Widget* child : chips_.get_children()) {
    auto* flowChild = dynamic_cast<Gtk::FlowBoxChild*>(child);
    auto* label = flowChild ? dynamic_cast<Gtk::Label*>(flowChild->get_child()) : nullptr;
    if (label && flowChild->get_visible() && label->get_visible())
      texts.push_back(label->get_text());
  }
  return texts;
}

void NtpCard::refresh() {
  refreshing_ = true;
  const std::optional<ConfigModel>& document = provider_.workingConfig();
  const NTPConfigModel ntp = document ? ntpOf(*document) : NTPConfigModel{};
  title_.set_text(text("settings.ntp_titel"));
  switch_.set_active(ntp.enabled);
  switch_.get_accessible()->set_name(text("settings.ntp_titel"));
  state_.set_text(text(ntp.enabled ? "settings.ntp_aktiv" : "settings.ntp_av"));
  state_.get_style_context()->remove_class(ntp.enabled ? "faint" : "settings-ok");
  state_.get_style_context()->add_class(ntp.enabled ? "settings-ok" : "faint");
  body_.set_text(text("settings.ntp_body"));
  unsynced_.set_label(text("settings.ntp_unsynced"));
  if (auto* label = dynamic_cast<Gtk::Label*>(unsynced_.get_child())) label->set_line_wrap(true);
  unsynced_.set_active(ntp.serveWhenUnsynced);
  unsynced_.set_tooltip_text(text("settings.ntp_unsynced_hjalp"));
  networksHeading_.set_text(text("settings.ntp_nat").uppercase());
  wanNotice_.set_text(text("settings.ntp_wan_notis"));
  details_.set_visible(ntp.enabled);
  if (ntp.enabled) {
    removeChildren(chips_);
    for (const std::string& network : ntpNetworks(*document)) {
      auto* chip = Gtk::make_managed<Gtk::Label>(network);
      chip->get_style_context()->add_class("settings-chip");
      chip->set_halign(Gtk::ALIGN_START);
      chips_.add(*chip);
    }
    chips_.show_all();  // details_ itself is left out of show_all
  }
  refreshing_ = false;
}

void NtpCard::store(bool enabled, bool serveWhenUnsynced) {
  const std::optional<ConfigModel>& document = provider_.workingConfig();
  if (!document) return;
  NTPConfigModel ntp = ntpOf(*document);
  // Only what the user changed: the controls also report the document's own values.
  if (ntp.enabled == enabled && ntp.serveWhenUnsynced == serveWhenUnsynced) return;
  ntp.enabled = enabled;
  ntp.serveWhenUnsynced = serveWhenUnsynced;
  scope_.spawn(storeCandidate(*this, provider_, withNtp(*document, ntp)));
}

}  // namespace velmora
