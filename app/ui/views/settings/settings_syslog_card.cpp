#include "app/ui/views/settings/settings_syslog_card.h"

#include "app/core/providers/config_provider.h"
#include "app/core/views/settings/settings_cards_rules.h"
#include "app/ui/widgets/dialog_helpers.h"

namespace velmora {

SyslogCard::SyslogCard(ConfigProvider& provider)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 10),
      provider_(provider),
      fields_(Gtk::ORIENTATION_HORIZONTAL, 10),
      protocolBox_(Gtk::ORIENTATION_VERTICAL, 4),
      save_(Icon::save, ""),
      binding_(provider, [this] { refresh(); }) {
  installSettingsCardStyle();
  get_style_context()->add_class("card");
  Gtk::Box* header = settingsCardHeader(Icon::input, title_);
  switch_.get_style_context()->add_class("settings-switch");
  switch_.set_valign(Gtk::ALIGN_CENTER);
  switch_.property_active().signal_changed().connect([this] {
    // Only what the user changed: the switch also reports the document's own value.
    const std::optional<ConfigModel>& document = provider_.workingConfig();
    if (refreshing_ || !document || syslogOf(*document).enabled == switch_.get_active()) return;
    scope_.spawn(save(switch_.get_active()));
  });
  header->pack_end(switch_, Gtk::PACK_SHRINK);
  pack_start(*header, Gtk::PACK_SHRINK);
  styleCardText(body_, "settings-small", "muted");
  pack_start(body_, Gtk::PACK_SHRINK);
  hostField_ = dialogField(host, "");
  portField_ = dialogField(port, "", Glib::ustring("514"));
  portField_->entry().set_input_purpose(Gtk::INPUT_PURPOSE_DIGITS);
  portField_->entry().set_width_chars(6);
  fields_.pack_start(*hostField_, Gtk::PACK_EXPAND_WIDGET);
  auto* portAndProtocol = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
  portAndProtocol->pack_start(*portField_, Gtk::PACK_EXPAND_WIDGET);
  protocolLabel_.set_xalign(0);
  protocolLabel_.get_style_context()->add_class("field-label");
  protocolBox_.pack_start(protocolLabel_, Gtk::PACK_SHRINK);
  protocol_.append("udp", "UDP");
  protocol_.append("tcp", "TCP");
  protocol_.set_valign(Gtk::ALIGN_CENTER);
  protocol_.signal_changed().connect([this] {
    if (!refreshing_ && !protocol_.get_active_id().empty()) {
      chosenProtocol_ = protocol_.get_active_id().raw();
    }
  });
  protocolBox_.pack_start(protocol_, Gtk::PACK_EXPAND_WIDGET);
  portAndProtocol->pack_start(protocolBox_, Gtk::PACK_SHRINK);
  fields_.pack_start(*portAndProtocol, Gtk::PACK_SHRINK);
  pack_start(fields_, Gtk::PACK_SHRINK);
  save_.get_style_context()->add_class("accent");
  save_.set_halign(Gtk::ALIGN_START);
  save_.signal_clicked().connect([this] { scope_.spawn(save(std::nullopt)); });
  pack_start(save_, Gtk::PACK_SHRINK);
  show_all();
  refresh();
}

void SyslogCard::refresh() {
  refreshing_ = true;
  const std::optional<ConfigModel>& document = provider_.workingConfig();
  const SyslogConfigModel syslog = document ? syslogOf(*document) : SyslogConfigModel{};
  if (document) {
    if (host->get_text().empty() && !syslog.host.empty()) host->set_text(syslog.host);
    if (port->get_text().empty()) port->set_text(std::to_string(syslog.port));
    if (!chosenProtocol_) chosenProtocol_ = syslog.protocol;
  }
  title_.set_text(text("settings.centraliserad_syslog"));
  switch_.set_active(syslog.enabled);
  switch_.get_accessible()->set_name(text("settings.centraliserad_syslog"));
  body_.set_text(
      text("settings.vidarebefordra_brandvaggens_systemloggar_inklusive_tillaten_nekad"));
  hostField_->label().set_text(text("settings.mottagarens_ip_eller_hostnamn"));
  hostField_->entry().get_accessible()->set_name(text("settings.mottagarens_ip_eller_hostnamn"));
  portField_->label().set_text(text("settings.port"));
  portField_->entry().get_accessible()->set_name(text("settings.port"));
  protocolLabel_.set_text(text("settings.protocol"));
  protocol_.remove_all();
  protocol_.append("udp", text("settings.udp"));
  protocol_.append("tcp", text("settings.tcp"));
  if (!chosenProtocol_ || !protocol_.set_active_id(*chosenProtocol_)) protocol_.set_active(-1);
  protocol_.get_accessible()->set_name(text("settings.protocol"));
  save_.setText(text("settings.spara"));
  save_.setBusy(saving_);
  save_.set_sensitive(!saving_);
  refreshing_ = false;
}

Task<void> SyslogCard::save(std::optional<bool> enabled) {
  const std::optional<ConfigModel> document = provider_.workingConfig();
  if (!document) co_return;
  const bool on = enabled.value_or(syslogOf(*document).enabled);
  const SyslogConfigModel next = syslogToSave(on, host->get_text().raw(), port->get_text().raw(),
                                              chosenProtocol_.value_or("udp"));
  saving_ = true;
  refresh();
  Task<void> storing = storeCandidate(*this, provider_, withSyslog(*document, next));
  co_await storing;
  saving_ = false;
  refresh();
}

}  // namespace velmora
