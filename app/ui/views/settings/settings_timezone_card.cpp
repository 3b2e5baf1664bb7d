#include "app/ui/views/settings/settings_timezone_card.h"

#include <gtkmm/scrolledwindow.h>

#include "app/core/i18n/localization.h"
#include "app/core/providers/config_provider.h"
#include "app/core/views/settings/settings_cards_rules.h"
#include "app/ui/widgets/dialog_await.h"

namespace velmora {

namespace {

constexpr int kPickerResponse = 1;

// A read-out: a label in capitals over a value. Managed.
Gtk::Box* readout(Gtk::Label& label, Gtk::Label& value) {
  auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
  label.set_xalign(0);
  label.get_style_context()->add_class("settings-readout-label");
  value.set_xalign(0);
  value.set_line_wrap(true);
  value.set_selectable(true);
  value.get_style_context()->add_class("settings-readout-value");
  box->pack_start(label, Gtk::PACK_SHRINK);
  box->pack_start(value, Gtk::PACK_SHRINK);
  return box;
}

}  // namespace

TimeZoneCard::TimeZoneCard(ConfigProvider& provider)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 10),
      provider_(provider),
      readouts_(Gtk::ORIENTATION_HORIZONTAL, 24),
      difference_(Gtk::ORIENTATION_HORIZONTAL, 6),
      search_(Icon::search, ""),
      binding_(provider, [this] { refresh(); }) {
  installSettingsCardStyle();
  get_style_context()->add_class("card");
  pack_start(*settingsCardHeader(Icon::schedule, title_), Gtk::PACK_SHRINK);
  styleCardText(body_, "settings-text-115", "muted");
  pack_start(body_, Gtk::PACK_SHRINK);
  readouts_.set_homogeneous(true);
  readouts_.pack_start(*readout(serverLabel_, server_), Gtk::PACK_EXPAND_WIDGET);
  readouts_.pack_start(*readout(configuredLabel_, configured_), Gtk::PACK_EXPAND_WIDGET);
  pack_start(readouts_, Gtk::PACK_SHRINK);
  Gtk::Label* info = iconLabel(Icon::infoOutline, 16);
  info->get_style_context()->add_class("settings-warn");
  difference_.pack_start(*info, Gtk::PACK_SHRINK);
  styleCardText(differenceText_, "settings-small", "settings-warn");
  difference_.pack_start(differenceText_, Gtk::PACK_EXPAND_WIDGET);
  pack_start(difference_, Gtk::PACK_SHRINK);
  search_.get_style_context()->add_class("accent");
  search_.set_halign(Gtk::ALIGN_START);
  search_.signal_clicked().connect([this] { scope_.spawn(pick()); });
  pack_start(search_, Gtk::PACK_SHRINK);
  auto* footer = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
  Gtk::Label* desktop = iconLabel(Icon::computer, 14);
  desktop->get_style_context()->add_class("faint");
  footer->pack_start(*desktop, Gtk::PACK_SHRINK);
  styleCardText(footer_, "settings-text-105", "faint");
  footer->pack_start(footer_, Gtk::PACK_EXPAND_WIDGET);
  pack_start(*footer, Gtk::PACK_SHRINK);
  show_all();
  difference_.set_no_show_all(true);
  refresh();
}

void TimeZoneCard::refresh() {
  title_.set_text(text("settings.tidszon"));
  body_.set_text(text("settings.tidszon_body"));
  serverLabel_.set_text(text("settings.tidszon_nuvarande").uppercase());
  configuredLabel_.set_text(text("settings.tidszon_vald").uppercase());
  server_.set_text(serverZone_.empty() ? Glib::ustring("—") : Glib::ustring(serverZone_));
  const std::optional<ConfigModel>& document = provider_.workingConfig();
  const std::string configured = document ? document->settings->timezone : std::string();
  configured_.set_text(configured.empty() ? text("settings.tidszon_ej_satt")
                                          : Glib::ustring(configured));
  const bool differ = timeZonesDiffer(configured, serverZone_);
  difference_.set_visible(differ);
  if (differ) difference_.show_all();
  differenceText_.set_text(text("settings.tidszon_avvikelse"));
  search_.setText(text("settings.tidszon_sok"));
  footer_.set_text(text("settings.tidszon_klientnotis"));
}

void TimeZoneCard::load() {
  scope_.spawn(read());
}

Task<void> TimeZoneCard::read() {
  Task<TimezonesResult> reading = provider_.api.getTimezones();
  TimezonesResult zones = co_await reading;
  available_ = std::move(zones.available);
  serverZone_ = std::move(zones.current);
  loaded_ = true;
  refresh();
}

void TimeZoneCard::fillPicker() {
  if (!pickerList_) return;
  removeChildren(*pickerList_);
  shownZones_ = filterTimeZones(available_, pickerSearch_->get_text().raw());
  const std::optional<ConfigModel>& document = provider_.workingConfig();
  const std::string selected = document ? document->settings->timezone : std::string();
  for (const std::string& zone : shownZones_) {
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    row->property_margin() = 6;
    const bool chosen = zone == selected;
    Gtk::Label* radio = iconLabel(chosen ? Icon::checkCircle : Icon::circle, 16);
    radio->get_style_context()->add_class(chosen ? "accent-text" : "muted");
    row->pack_start(*radio, Gtk::PACK_SHRINK);
    auto* name = Gtk::make_managed<Gtk::Label>(zone);
    name->set_xalign(0);
    name->get_style_context()->add_class("settings-text-12");
    if (chosen) name->get_style_context()->add_class("accent-text");
    row->pack_start(*name, Gtk::PACK_EXPAND_WIDGET);
    Gtk::ListBoxRow* listRow = namedListRow(*row, zone);
    listRow->set_name(zone);
    pickerList_->append(*listRow);
  }
  pickerList_->show_all();
}

void TimeZoneCard::pickZone(const std::string& zone) {
  if (!picker_) return;
  picked_ = zone;
  picker_->response(kPickerResponse);
}

Task<void> TimeZoneCard::pick() {
  picker_ = std::make_unique<Gtk::Dialog>(text("settings.tidszon"), true);
  Gtk::Dialog& dialog = *picker_;
  if (Gtk::Window* window = windowOf(*this)) dialog.set_transient_for(*window);
  dialog.get_style_context()->add_class("dialog-surface");
  dialog.set_default_size(dialogWidthFor(*this, 420), 420);
  auto* content = dialog.get_content_area();
  content->set_spacing(10);
  content->property_margin() = 16;
  auto* heading = Gtk::make_managed<Gtk::Label>(text("settings.tidszon"));
  heading->set_xalign(0);
  heading->get_style_context()->add_class("settings-question-title");
  content->pack_start(*heading, Gtk::PACK_SHRINK);
  pickerSearch_ = Gtk::make_managed<Gtk::SearchEntry>();
  pickerSearch_->set_placeholder_text(text("settings.tidszon_sok"));
  pickerSearch_->get_accessible()->set_name(text("settings.tidszon_sok"));
  content->pack_start(*pickerSearch_, Gtk::PACK_SHRINK);
  auto* scroll = Gtk::make_managed<Gtk::ScrolledWindow>();
  scroll->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  pickerList_ = Gtk::make_managed<Gtk::ListBox>();
  auto* none = Gtk::make_managed<Gtk::Label>(text("settings.tidszon_ej_satt"));
  styleCardText(*none, "settings-text-12", "faint");
  none->set_margin_top(12);
  none->set_xalign(0.5);
  none->show();
  pickerList_->set_placeholder(*none);
  scroll->add(*pickerList_);
  content->pack_start(*scroll, Gtk::PACK_EXPAND_WIDGET);
  pickerSearch_->signal_changed().connect([this] { fillPicker(); });
  pickerList_->signal_row_activated().connect(
      [this](Gtk::ListBoxRow* row) { pickZone(row->get_name()); });
  dialog.add_button(std::string(tr("main.cancel")), Gtk::RESPONSE_CANCEL);
  fillPicker();
  content->show_all();
  presentDialog(dialog, *this);
  pickerSearch_->grab_focus();
  Task<int> answering = awaitResponse(dialog);
  const int answer = co_await answering;
  pickerSearch_ = nullptr;
  pickerList_ = nullptr;
  picker_.reset();
  if (answer != kPickerResponse) co_return;
  const std::optional<ConfigModel>& document = provider_.workingConfig();
  if (!document) co_return;
  Task<void> storing = storeCandidate(*this, provider_, withTimeZone(*document, picked_));
  co_await storing;
}

}  // namespace velmora
