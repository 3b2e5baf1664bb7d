#pragma once
// The zone dropdown of the editors: the document's zone menu (zone_rules.h), the custom
// entry last in the accent colour, and below it the field for a new zone name, shown
// while the custom entry is chosen.

#include <string>

#include <gtkmm/box.h>
#include <gtkmm/combobox.h>
#include <gtkmm/entrybuffer.h>
#include <gtkmm/liststore.h>

#include "app/core/models/config_model.h"

namespace velmora {

class OutlinedField;

class ZoneMenu : public Gtk::Box {
 public:
  // `label` names the dropdown; `customLabel` and `customHint` the new-name field.
  ZoneMenu(const Glib::ustring& label, const Glib::ustring& customLabel,
           const Glib::ustring& customHint);

  // Fills the menu from `document` and chooses `choice` (a menu value or the custom
  // entry); a value the menu does not hold chooses the custom entry.
  void fill(const ConfigModel& document, const std::string& choice);
  // The chosen value ("CUSTOM" for the custom entry; "" when the menu is empty).
  std::string choice() const;
  // Chooses `value`; false when the menu does not hold it.
  bool choose(const std::string& value);

  Glib::RefPtr<Gtk::EntryBuffer> customText = Gtk::EntryBuffer::create();
  Gtk::ComboBox& dropdown() { return combo_; }
  OutlinedField& customField() { return *customField_; }
  // After every change of the choice.
  sigc::signal<void()>& signalChanged() { return changed_; }

 private:
  struct Columns : Gtk::TreeModelColumnRecord {
    Columns() {
      add(value);
      add(markup);
      add(plain);
    }
    Gtk::TreeModelColumn<Glib::ustring> value;
    Gtk::TreeModelColumn<Glib::ustring> markup;
    Gtk::TreeModelColumn<Glib::ustring> plain;
  };
  void update();

  Columns columns_;
  Glib::RefPtr<Gtk::ListStore> store_;
  Gtk::ComboBox combo_;
  OutlinedField* customField_ = nullptr;
  sigc::signal<void()> changed_;
};

}  // namespace velmora
