#include "app/ui/views/interfaces/zone_menu.h"

#include <glibmm/markup.h>
#include <gtkmm/cellrenderertext.h>
#include <gtkmm/label.h>

#include "app/core/theme/theme.h"
#include "app/ui/widgets/dialog_helpers.h"
#include "app/ui/widgets/view_helpers.h"
#include "app/core/views/interfaces/zone_rules.h"

namespace velmora {

ZoneMenu::ZoneMenu(const Glib::ustring& label, const Glib::ustring& customLabel,
                   const Glib::ustring& customHint)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8), store_(Gtk::ListStore::create(columns_)) {
  auto* caption = Gtk::make_managed<Gtk::Label>(label);
  caption->get_style_context()->add_class("field-label");
  caption->set_xalign(0);
  caption->set_mnemonic_widget(combo_);
  pack_start(*caption, Gtk::PACK_SHRINK);

  combo_.set_model(store_);
  auto* cell = Gtk::make_managed<Gtk::CellRendererText>();
  cell->property_ellipsize() = Pango::ELLIPSIZE_END;
  combo_.pack_start(*cell, true);
  combo_.add_attribute(cell->property_markup(), columns_.markup);
  combo_.get_accessible()->set_name(label);
  combo_.signal_changed().connect([this] {
    update();
    changed_.emit();
  });
  pack_start(combo_, Gtk::PACK_SHRINK);

  customField_ = dialogField(customText, customLabel, customHint);
  customField_->set_no_show_all(true);
  pack_start(*customField_, Gtk::PACK_SHRINK);
  show_all();
}

void ZoneMenu::fill(const ConfigModel& document, const std::string& choice) {
  store_->clear();
  const Palette& colors = AppColors::current();
  for (const ZoneMenuItem& item : zoneMenuItems(document)) {
    Gtk::TreeRow row = *store_->append();
    row[columns_.value] = item.value;
    row[columns_.plain] = item.label;
    row[columns_.markup] = item.custom ? coloredMarkup(item.label, colors.accent, true)
                                       : Glib::Markup::escape_text(item.label).raw();
  }
  if (!choose(choice)) choose(std::string(kCustomZoneValue));
  update();
}

std::string ZoneMenu::choice() const {
  auto active = combo_.get_active();
  if (!active) return {};
  return active->get_value(columns_.value).raw();
}

bool ZoneMenu::choose(const std::string& value) {
  for (const Gtk::TreeRow& row : store_->children()) {
    if (row.get_value(columns_.value).raw() == value) {
      combo_.set_active(row);
      return true;
    }
  }
  return false;
}

void ZoneMenu::update() {
  const bool custom = choice() == kCustomZoneValue;
  customField_->set_visible(custom);
  if (custom) customField_->show_all();
  if (auto active = combo_.get_active()) {
    combo_.get_accessible()->set_description(active->get_value(columns_.plain));
  }
}

}  // namespace velmora
