#pragma once
// The settings page's time-zone card: the zone the appliance uses now beside the one the
// configuration selects, and a searchable picker that stores a zone in the candidate.

#include <memory>
#include <string>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/dialog.h>
#include <gtkmm/label.h>
#include <gtkmm/listbox.h>
#include <gtkmm/searchentry.h>

#include "app/core/base/async.h"
#include "app/ui/views/settings/settings_card_parts.h"
#include "app/ui/widgets/view_helpers.h"

namespace velmora {

class ConfigProvider;

class TimeZoneCard : public Gtk::Box {
 public:
  explicit TimeZoneCard(ConfigProvider& provider);

  // Reads the zones the appliance offers (the page does this once).
  void load();

  // --- For tests ---------------------------------------------------------------------
  bool loaded() const { return loaded_; }
  Glib::ustring serverText() const { return server_.get_text(); }
  Glib::ustring configuredText() const { return configured_.get_text(); }
  bool differenceShown() const { return difference_.get_visible(); }
  Gtk::Button& searchButton() { return search_; }
  // The open picker, its search field and the zones it lists.
  Gtk::Dialog* picker() { return picker_.get(); }
  Gtk::SearchEntry& pickerSearch() { return *pickerSearch_; }
  std::vector<std::string> pickerZones() const { return shownZones_; }
  // Chooses a listed zone as a tap on its row does.
  void pickZone(const std::string& zone);

 private:
  Task<void> read();
  Task<void> pick();
  void refresh();
  void fillPicker();

  ConfigProvider& provider_;
  std::vector<std::string> available_;
  std::string serverZone_;
  bool loaded_ = false;
  std::vector<std::string> shownZones_;
  std::string picked_;

  Gtk::Label title_;
  Gtk::Label body_;
  Gtk::Box readouts_;
  Gtk::Label serverLabel_;
  Gtk::Label server_;
  Gtk::Label configuredLabel_;
  Gtk::Label configured_;
  Gtk::Box difference_;
  Gtk::Label differenceText_;
  ProgressButton search_;
  Gtk::Label footer_;
  std::unique_ptr<Gtk::Dialog> picker_;
  Gtk::SearchEntry* pickerSearch_ = nullptr;  // in the open picker
  Gtk::ListBox* pickerList_ = nullptr;
  ViewBinding binding_;
  Scope scope_;  // last: its coroutines die first
};

}  // namespace velmora
