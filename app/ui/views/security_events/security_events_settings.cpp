#include "app/ui/views/security_events/security_events_settings.h"

#include <gtkmm/flowbox.h>
#include <gtkmm/separator.h>

#include "app/core/providers/config_provider.h"
#include "app/ui/widgets/icons.h"
#include "app/ui/widgets/view_helpers.h"

namespace velmora {

IdsSettingsCard::IdsSettingsCard(ConfigProvider& provider)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 10), provider_(provider) {
  get_style_context()->add_class("card");
  get_style_context()->add_class("sec-card");

  auto* header = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  Gtk::Label* radar = iconLabel(Icon::radar, 22);
  radar->get_style_context()->add_class("danger-text");
  header->pack_start(*radar, Gtk::PACK_SHRINK);
  title_.set_xalign(0);
  title_.set_ellipsize(Pango::ELLIPSIZE_END);
  title_.get_style_context()->add_class("heading");
  header->pack_start(title_, Gtk::PACK_EXPAND_WIDGET);
  enabledText_.get_style_context()->add_class("muted");
  header->pack_start(enabledText_, Gtk::PACK_SHRINK);
  enable_.set_valign(Gtk::ALIGN_CENTER);
  header->pack_start(enable_, Gtk::PACK_SHRINK);
  pack_start(*header, Gtk::PACK_SHRINK);

  interface_.signal_changed().connect([this] {
    if (showing_ || interface_.get_active_id().empty()) return;
    choices_.interfaceDevice = interface_.get_active_id();
    rebuild();  // the enable switch may become usable
  });
  Gtk::Box* interfaceBox = captionedControl(interfaceCaption_, interface_, 260);
  interfaceBox->set_halign(Gtk::ALIGN_START);
  pack_start(*interfaceBox, Gtk::PACK_SHRINK);
  pack_start(*Gtk::make_managed<Gtk::Separator>(), Gtk::PACK_SHRINK);

  auto* autoRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
  autoBlock_.set_valign(Gtk::ALIGN_START);
  autoBlock_.get_style_context()->add_class("sec-autoblock");
  autoRow->pack_start(autoBlock_, Gtk::PACK_SHRINK);
  autoBlockText_.set_xalign(0);
  autoBlockText_.set_line_wrap(true);
  autoBlockText_.set_line_wrap_mode(Pango::WRAP_WORD);
  autoRow->pack_start(autoBlockText_, Gtk::PACK_EXPAND_WIDGET);
  pack_start(*autoRow, Gtk::PACK_SHRINK);

  auto* controls = Gtk::make_managed<Gtk::FlowBox>();
  setUpControlFlow(*controls, 4, 12, 8);
  controls->add(*captionedControl(objectCaption_, object_, 260));
  controls->add(*captionedControl(severityCaption_, severity_, 190));
  auto* saveRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
  saveRow->pack_start(saveSpinner_, Gtk::PACK_SHRINK);
  saveIcon_ = iconLabel(Icon::save, 18);
  saveRow->pack_start(*saveIcon_, Gtk::PACK_SHRINK);
  saveRow->pack_start(saveText_, Gtk::PACK_SHRINK);
  save_.add(*saveRow);
  save_.set_valign(Gtk::ALIGN_END);
  save_.signal_clicked().connect([this] { save(); });
  controls->add(save_);
  for (Gtk::Widget* child : controls->get_children()) {
    child->set_can_focus(false);
    child->set_valign(Gtk::ALIGN_END);
    child->set_halign(Gtk::ALIGN_START);  // a wider slot leaves its control as it is
  }
  pack_start(*controls, Gtk::PACK_SHRINK);

  object_.signal_changed().connect([this] {
    if (showing_ || object_.get_active_id().empty()) return;
    choices_.objectId = object_.get_active_id();
  });
  for (const char* n : {"1", "2", "3"})
    severity_.append(n, n);
  severity_.signal_changed().connect([this] {
    if (showing_ || severity_.get_active_id().empty()) return;
    choices_.severity = std::stoll(severity_.get_active_id());
  });
  enable_.property_active().signal_changed().connect([this] {
    if (!showing_) setEnabled(enable_.get_active());
  });
  autoBlock_.property_active().signal_changed().connect([this] {
    if (!showing_) setAutoBlock(autoBlock_.get_active());
  });
  show_all();
  saveSpinner_.set_no_show_all(true);
  saveSpinner_.hide();
  rebuild();
}

void IdsSettingsCard::refreshTexts() {
  title_.set_text(text("sec.ids_installningar"));
  enabledText_.set_text("enabled");
  setAccessibleText(enable_, text("sec.ids_installningar") + ": enabled");
  interfaceCaption_.set_text(text("sec.granssnitt_att_overvaka"));
  interfaceCaption_.set_mnemonic_widget(interface_);
  interface_.get_accessible()->set_name(text("sec.granssnitt_att_overvaka"));
  autoBlockText_.set_text(text("sec.auto_block_kall_ip_n_fran"));
  setAccessibleText(autoBlock_, "Auto-block", text("sec.auto_block_kall_ip_n_fran"));
  objectCaption_.set_text(text("sec.objekt_att_blockera_ip_i"));
  object_.get_accessible()->set_name(text("sec.objekt_att_blockera_ip_i"));
  severityCaption_.set_text(text("sec.max_allvarlighetsgrad"));
  severity_.get_accessible()->set_name(text("sec.max_allvarlighetsgrad"));
  saveText_.set_text(text("sec.spara"));
  save_.get_accessible()->set_name(saveText_.get_text());  // not its glyph
}

void IdsSettingsCard::rebuild() {
  refreshTexts();
  const auto& document = provider_.workingConfig();
  if (!document) {
    set_sensitive(false);
    return;
  }
  set_sensitive(true);
  choices_ = settledChoices(*document, choices_);
  // The dropdowns are refilled only when their entries changed: refilling closes one
  // that is open under the pointer.
  auto interfaces = interfaceOptions(*document);
  auto objects = objectOptions(*document);
  showing_ = true;
  if (interfaces != interfaceOptions_) {
    interfaceOptions_ = std::move(interfaces);
    interface_.remove_all();
    for (const auto& [device, label] : interfaceOptions_)
      interface_.append(device, label);
  }
  if (objects != objectOptions_) {
    objectOptions_ = std::move(objects);
    object_.remove_all();
    for (const auto& [id, name] : objectOptions_)
      object_.append(id, name);
  }
  showing_ = false;
  showChoices();
}

void IdsSettingsCard::showChoices() {
  const auto& document = provider_.workingConfig();
  if (!document) return;
  const IDSConfigModel section = idsSectionOf(*document);
  showing_ = true;
  if (!interface_.set_active_id(choices_.interfaceDevice)) interface_.set_active(-1);
  if (!object_.set_active_id(choices_.objectId)) object_.set_active(-1);
  if (!severity_.set_active_id(std::to_string(choices_.severity.value_or(2))))
    severity_.set_active(-1);
  enable_.set_active(section.enabled);
  enable_.set_sensitive(!saving_ && enableSwitchUsable(*document, choices_));
  autoBlock_.set_active(section.autoBlock);
  autoBlock_.set_sensitive(!saving_);
  auto style = autoBlock_.get_style_context();
  if (section.autoBlock) {
    style->add_class("on");
  } else {
    style->remove_class("on");
  }
  showing_ = false;
  save_.set_sensitive(!saving_);
  saveSpinner_.set_visible(saving_);
  if (saving_) {
    saveSpinner_.start();
  } else {
    saveSpinner_.stop();
  }
  saveIcon_->set_visible(!saving_);
}

void IdsSettingsCard::setEnabled(bool enabled) {
  const auto& document = provider_.workingConfig();
  if (!document || saving_) return;
  if (!enableSwitchUsable(*document, choices_)) {
    showChoices();
    return;
  }
  scope_.spawn(store(withEnabled(idsSectionOf(*document), enabled, choices_)));
}

void IdsSettingsCard::setAutoBlock(bool autoBlock) {
  const auto& document = provider_.workingConfig();
  if (!document || saving_) return;
  scope_.spawn(store(withAutoBlock(idsSectionOf(*document), autoBlock, choices_)));
}

void IdsSettingsCard::save() {
  const auto& document = provider_.workingConfig();
  if (!document || saving_) return;
  scope_.spawn(store(withChoices(idsSectionOf(*document), choices_)));
}

Task<void> IdsSettingsCard::store(IDSConfigModel section) {
  const auto& document = provider_.workingConfig();
  if (!document) co_return;
  saving_ = true;
  showChoices();
  ConfigModel next = documentWithIds(*document, provider_.runningConfig(), section);
  Task<void> storing = storeCandidate(*this, provider_, std::move(next));
  co_await storing;
  // Only reached while the card is shown.
  saving_ = false;
  showChoices();
}

}  // namespace velmora
