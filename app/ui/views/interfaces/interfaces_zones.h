#pragma once
// The zone management dialog of the interface editor: every zone name in use with its
// interface count, renaming a zone and deleting an unused one, each together with every
// interface and rule that names it, in one candidate. "WAN" can be neither renamed nor
// deleted, nor chosen as a new name.

#include <memory>
#include <string>

#include <gtkmm/listbox.h>

#include "app/core/base/async.h"
#include "app/ui/views/interfaces/interfaces_dialogs.h"

namespace velmora {

class ConfigProvider;

// The rename dialog: the new name, "Cancel" and "Save".
class RenameZoneDialog : public EditorDialog {
 public:
  RenameZoneDialog(Gtk::Widget& owner, const std::string& zone,
                   std::function<void(const std::string&)> onSave);
  void save();
  Glib::RefPtr<Gtk::EntryBuffer> newName = Gtk::EntryBuffer::create();

 private:
  std::function<void(const std::string&)> onSave_;
};

class ManageZonesDialog : public EditorDialog {
 public:
  // `owner` is the view: notices show in its window.
  ManageZonesDialog(Gtk::Widget& owner, ConfigProvider& provider);
  ~ManageZonesDialog() override;

  // Redraws the list from the provider's working document.
  void refresh();
  // Opens the rename dialog of `zone`.
  void promptRenameZone(const std::string& zone);
  // Runs the rename dialog's "Save" with the typed text.
  void renameTo(const std::string& zone, const std::string& typed);
  // Asks whether to delete `zone`; yes removes it from the zones and the rules.
  void deleteZone(const std::string& zone);

  Gtk::ListBox& zoneList() { return list_; }
  RenameZoneDialog* renameDialog() { return renameDialog_.get(); }
  Gtk::Dialog* deleteDialog() { return deleteDialog_.get(); }

 private:
  Gtk::Widget* buildRow(const ConfigModel& document, const std::string& zone);
  void store(ConfigModel next);

  Gtk::Widget& owner_;
  ConfigProvider& provider_;
  Gtk::ListBox list_;
  std::unique_ptr<RenameZoneDialog> renameDialog_;
  std::unique_ptr<Gtk::Dialog> deleteDialog_;
  Scope scope_;  // last: its coroutines die first
};

}  // namespace velmora
