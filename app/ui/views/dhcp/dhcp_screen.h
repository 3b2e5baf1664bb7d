#pragma once
// The DHCP view: the devices that got an address from the appliance's DHCP server, polled
// from the agent every 10 seconds, and the static reservations stored in the DHCP scopes of
// the working document's interfaces. A lease can be released on the agent or turned into a
// reservation; reservations are added, edited and deleted, each change one new candidate.
// The scopes themselves are edited in the interfaces view.

#include <memory>
#include <optional>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/dialog.h>
#include <gtkmm/grid.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/searchentry.h>
#include <gtkmm/spinner.h>

#include "app/core/base/async.h"
#include "app/core/views/dhcp/dhcp_rules.h"
#include "app/ui/widgets/dialog_helpers.h"
#include "app/ui/widgets/dialog_saving.h"
#include "app/ui/widgets/editor_dialog.h"
#include "app/ui/widgets/view_helpers.h"

namespace velmora {

class ConfigProvider;
class TimerSource;

// The reservation dialog. "Save reservation" checks the two required fields and hands the
// draft to `onSave`, which stores it; the dialog stays open until the agent holds it.
class ReservationDialog : public EditorDialog {
 public:
  ReservationDialog(Gtk::Widget& owner, const ReservationDraft& start,
                    const std::vector<InterfaceModel>& scopes,
                    std::function<void(const ReservationDraft&)> onSave);
  ReservationDraft draft() const;
  // Runs "Save reservation": false (and the reason shown) when MAC or address is blank,
  // the address is none or outside the chosen interface's network, or a store still runs;
  // else the draft goes to the view, which stores it through saving() while the dialog
  // stays open.
  bool save();
  DialogSaving& saving() { return *saving_; }
  // The reason shown (the address field's, else the dialog's); empty when none.
  Glib::ustring errorText() const;

  Glib::RefPtr<Gtk::EntryBuffer> hostname = Gtk::EntryBuffer::create();
  Glib::RefPtr<Gtk::EntryBuffer> mac = Gtk::EntryBuffer::create();
  Glib::RefPtr<Gtk::EntryBuffer> ip = Gtk::EntryBuffer::create();
  Gtk::ComboBoxText scopeChoice;
  Gtk::Button* saveButton = nullptr;

 private:
  std::function<void(const ReservationDraft&)> onSave_;
  std::vector<InterfaceModel> scopes_;
  OutlinedField* ipField_ = nullptr;
  std::unique_ptr<DialogSaving> saving_;
};

class DhcpScreen : public Gtk::Box {
 public:
  static constexpr Millis kPollPeriod{10000};
  enum class Table { leases, reservations };

  DhcpScreen(ConfigProvider& provider, TimerSource& timers);
  ~DhcpScreen() override;

  // The operations of the view (public for the tests, which have no pointer device).
  // Fetches the leases now (nothing without a session).
  void refresh();
  void showTable(Table table);
  void setInterfaceFilter(const std::string& device);
  void clearFilter();
  void sortLeases(LeaseColumn column);
  void sortReservations(ReservationColumn column);
  // Opens the reservation dialog with these values; `original` is the entry being edited.
  void showReservationDialog(const ReservationDraft& start,
                             std::optional<ReservationEntry> original = std::nullopt);
  void deleteReservation(const ReservationEntry& entry);
  // Asks whether to release the lease; yes releases it on the agent.
  void confirmDeleteLease(const DhcpLeaseModel& lease);

  Table table() const { return table_; }
  bool loading() const { return loading_; }
  int pollsAnswered() const { return pollsAnswered_; }
  const std::vector<DhcpLeaseModel>& leases() const { return leases_; }
  // Why the last read of the leases failed; none after a good answer.
  const std::optional<ReadFailure>& leaseFailure() const { return leaseFailure_; }
  std::vector<DhcpLeaseModel> visible() const;
  std::vector<ReservationEntry> visibleReservationEntries() const;
  ReservationDialog* reservationDialog() { return reservationDialog_.get(); }
  Gtk::Dialog* releaseDialog() { return releaseDialog_.get(); }
  Gtk::SearchEntry& search() { return search_; }
  Gtk::ComboBoxText& interfaceChoice() { return interfaceChoice_; }
  Gtk::Label& countText() { return count_; }
  Gtk::Button& clearButton() { return clear_; }
  Gtk::Button& leasesButton() { return leasesButton_; }
  Gtk::Button& reservationsButton() { return reservationsButton_; }
  Gtk::Button& addReservationButton() { return addReservation_; }
  Gtk::Label& emptyText() { return empty_; }
  Gtk::Grid& tableGrid() { return grid_; }

 private:
  void rebuild();
  void rebuildTable();
  void buildLeaseTable();
  void buildReservationTable();
  Gtk::Widget* sortHeader(const Glib::ustring& title, int index, int sorted, bool ascending,
                          std::function<void()> onClick);
  Task<void> startPoll();
  Task<void> poll();
  Task<void> saveReservation(ReservationDraft draft, std::optional<ReservationEntry> original);
  Task<void> release(std::string ip);

  ConfigProvider& provider_;
  TimerSource& timers_;
  Gtk::Box header_;
  Gtk::Label title_;
  Gtk::Button refresh_;
  Gtk::Label* refreshIcon_ = nullptr;
  Gtk::Spinner refreshSpinner_;
  Gtk::Label intro_;
  Gtk::Box toggle_;
  Gtk::Button leasesButton_;
  Gtk::Button reservationsButton_;
  Gtk::Button addReservation_;
  Gtk::SearchEntry search_;
  Gtk::ComboBoxText interfaceChoice_;
  Gtk::Label count_;
  Gtk::Button clear_;
  Gtk::ScrolledWindow scroller_;
  Gtk::Grid grid_;
  Gtk::Label empty_;

  std::vector<DhcpLeaseModel> leases_;
  std::optional<ReadFailure> leaseFailure_;  // why the last read gave no leases
  Table table_ = Table::leases;
  bool loading_ = false;
  int pollsAnswered_ = 0;
  LeaseFilter filter_;
  LeaseColumn leaseSort_ = LeaseColumn::name;
  bool leaseAscending_ = true;
  ReservationColumn reservationSort_ = ReservationColumn::ip;
  bool reservationAscending_ = true;
  bool updating_ = false;  // set while rebuild() fills the interface dropdown
  std::unique_ptr<ReservationDialog> reservationDialog_;
  std::unique_ptr<Gtk::Dialog> releaseDialog_;
  ViewBinding binding_;
  Scope scope_;  // the polls, stores and releases run here; it dies before what they touch
  Poller poller_;
};

}  // namespace velmora
