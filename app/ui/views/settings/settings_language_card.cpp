#include "app/ui/views/settings/settings_language_card.h"

#include "app/core/i18n/localization.h"
#include "app/core/providers/config_provider.h"
#include "app/ui/views/settings/settings_card_parts.h"

namespace velmora {

LanguageCard::LanguageCard(ConfigProvider& provider)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 10),
      provider_(provider),
      segments_(Gtk::ORIENTATION_HORIZONTAL, 0),
      binding_(provider, [this] { refresh(); }) {
  installSettingsCardStyle();
  get_style_context()->add_class("card");
  pack_start(*settingsCardHeader(Icon::language, title_), Gtk::PACK_SHRINK);
  styleCardText(body_, "settings-text-12", "muted");
  pack_start(body_, Gtk::PACK_SHRINK);
  segments_.get_style_context()->add_class("linked");
  segments_.set_halign(Gtk::ALIGN_START);
  for (auto [button, english] : {std::pair{&swedish_, false}, std::pair{&english_, true}}) {
    button->get_style_context()->add_class("settings-segment");
    button->set_size_request(120, -1);
    button->signal_toggled().connect([this, english = english] { choose(english); });
    segments_.pack_start(*button, Gtk::PACK_SHRINK);
  }
  pack_start(segments_, Gtk::PACK_SHRINK);
  show_all();
  refresh();
}

void LanguageCard::refresh() {
  refreshing_ = true;
  title_.set_text(text("settings.language.title"));
  body_.set_text(text("settings.language.body"));
  swedish_.set_label(text("settings.language.sv"));
  english_.set_label(text("settings.language.en"));
  swedish_.set_active(provider_.language() == AppLanguage::sv);
  english_.set_active(provider_.language() == AppLanguage::en);
  refreshing_ = false;
}

void LanguageCard::choose(bool english) {
  if (refreshing_) return;
  const AppLanguage chosen = english ? AppLanguage::en : AppLanguage::sv;
  if ((english ? english_ : swedish_).get_active() && chosen != provider_.language()) {
    provider_.setLanguage(chosen);
  }
  refresh();  // a segment is never left unchosen
}

}  // namespace velmora
