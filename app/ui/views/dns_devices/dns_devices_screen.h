#pragma once
// The DNS devices view: the names the appliance's resolver answers on the local network.
// Manual records live in the working document's `dns` section (the default section when
// the document has none) and are added and deleted here; the devices the resolver
// registers from their DHCP leases come from the agent's lease list and are shown
// read-only, loaded when the view opens and on "Refresh".

#include <memory>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/grid.h>
#include <gtkmm/label.h>
#include <gtkmm/listbox.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/searchentry.h>
#include <gtkmm/spinner.h>

#include "app/core/base/async.h"
#include "app/core/models/editor_models.h"
#include "app/core/models/config_model.h"
#include "app/ui/widgets/editor_dialog.h"
#include "app/ui/widgets/view_helpers.h"

namespace velmora {

class ConfigProvider;
class TimerSource;

// The add-record dialog: "Add" hands the trimmed name and address to `onAdd` and closes;
// with either blank nothing happens and it stays open.
class StaticRecordDialog : public EditorDialog {
 public:
  StaticRecordDialog(Gtk::Widget& owner, std::function<void(const DNSStaticRecordModel&)> onAdd);
  // Runs "Add"; false when a text is blank.
  bool add();

  Glib::RefPtr<Gtk::EntryBuffer> hostname = Gtk::EntryBuffer::create();
  Glib::RefPtr<Gtk::EntryBuffer> ip = Gtk::EntryBuffer::create();

 private:
  std::function<void(const DNSStaticRecordModel&)> onAdd_;
};

class DnsDevicesScreen : public Gtk::ScrolledWindow {
 public:
  DnsDevicesScreen(ConfigProvider& provider, TimerSource& timers);
  ~DnsDevicesScreen() override;

  // The operations of the view (public for the tests, which have no pointer device).
  void loadLeases();
  void showAddStaticRecordDialog();
  // Stores the records without the one at `index`.
  void deleteStaticRecord(std::size_t index);

  StaticRecordDialog* recordDialog() { return recordDialog_.get(); }
  bool loading() const { return loading_; }
  Gtk::Label& recordsHeading() { return recordsHeading_; }
  Gtk::ListBox& recordRows() { return records_; }
  Gtk::Label& recordsEmpty() { return recordsEmpty_; }
  Gtk::Label& devicesHeading() { return devicesHeading_; }
  Gtk::SearchEntry& search() { return search_; }
  Gtk::Label& registrationNote() { return registrationNote_; }
  Gtk::Label& devicesEmpty() { return devicesEmpty_; }
  // The DNS names of the device rows shown, top to bottom.
  std::vector<std::string> shownNames() const { return shownNames_; }

 private:
  void rebuild();
  void rebuildDevices();
  Task<void> fetchLeases();

  ConfigProvider& provider_;
  Gtk::Box content_;
  Gtk::Label title_;
  Gtk::Button refresh_;
  Gtk::Box recordsCard_;
  Gtk::Label recordsHeading_;
  Gtk::Button addRecord_;
  Gtk::ListBox records_;
  Gtk::Label recordsEmpty_;
  Gtk::Box devicesCard_;
  Gtk::Label devicesHeading_;
  Gtk::SearchEntry search_;
  Gtk::Label registrationNote_;
  Gtk::Spinner spinner_;
  Gtk::Grid devices_;
  Gtk::Label devicesEmpty_;

  std::vector<DhcpLeaseModel> leases_;
  bool loading_ = true;
  std::string searchText_;
  std::vector<std::string> shownNames_;
  std::unique_ptr<StaticRecordDialog> recordDialog_;
  ViewBinding binding_;
  Scope scope_;  // last: its coroutines die first
};

}  // namespace velmora
