#pragma once
// The intrusion-detection alerts: the engine's live stream (polled every 5 seconds) or its
// alert history, filtered in the view by time window, severity and six texts; an alert's
// details, from where an administrator silences its signature; and, for administrators,
// the IDS settings card.
//
// The table is a Gtk::TreeView in fixed-height mode over a list store whose row i stands
// for the i-th alert shown, so a poll of 2000 alerts only resizes the store.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/dialog.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/liststore.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/spinner.h>
#include <gtkmm/togglebutton.h>
#include <gtkmm/treeview.h>

#include "app/core/base/async.h"
#include "app/core/i18n/localization.h"
#include "app/core/services/api_results.h"
#include "app/core/views/security_events/security_events_rules.h"
#include "app/ui/widgets/view_helpers.h"

namespace velmora {

class ConfigProvider;
class IdsSettingsCard;

// Where the alerts come from (the agent client's operation by default): limit, severity
// ("" for all) and source; the alerts, or why they could not be read.
using AlertSource = std::function<Task<Fetched<std::vector<SecurityEventModel>>>(
    std::int64_t limit, std::string severity, std::string source)>;

class SecurityEventsScreen : public Gtk::ScrolledWindow {
 public:
  static constexpr Millis kPollPeriod{5000};

  SecurityEventsScreen(ConfigProvider& provider, TimerSource& timers, AlertSource source = {});
  ~SecurityEventsScreen() override;

  // --- Operations (public for the tests) ---------------------------------------------
  void refreshNow();
  // "live" or "history": the list empties and the source is polled at once.
  void setSource(const std::string& source);
  void setWindow(const std::string& window);
  void setSeverity(const std::string& severity);
  void setBlockingOnly(bool on);
  void clearFilter();
  // Opens the details of the i-th alert shown.
  void openDetails(std::size_t shownRow);
  // From the details: asks whether to silence the alert's signature.
  void askSilence(const SecurityEventModel& alert);
  void showInfo();

  // --- What the view shows ---------------------------------------------------------------
  const std::string& source() const { return source_; }
  const AlertFilter& filter() const { return filter_; }
  bool loading() const { return loading_ > 0; }
  const std::vector<SecurityEventModel>& events() const { return events_; }
  // The alert selected in the table; none when no row is.
  std::optional<SecurityEventModel> selectedAlert() const;
  // The alerts shown, in order.
  std::vector<SecurityEventModel> shown() const;
  Glib::ustring countText() const { return count_.get_text(); }
  // The text instead of the table; "" while the table shows.
  Glib::ustring emptyText() const { return empty_.get_visible() ? empty_.get_text() : ""; }
  IdsSettingsCard* settingsCard() { return card_; }
  Gtk::Dialog* detailsDialog() { return detailsDialog_.get(); }
  Gtk::Dialog* silenceDialog() { return silenceDialog_.get(); }
  Gtk::Dialog* infoDialog() { return infoDialog_.get(); }
  Gtk::Entry& signatureEntry() { return signature_; }
  Gtk::Entry& sourceEntry() { return sourceText_; }
  Gtk::Button& clearFilterButton() { return clear_; }
  Gtk::TreeView& table() { return table_; }

 private:
  struct Columns : Gtk::TreeModelColumnRecord {
    Columns() { add(index); }
    Gtk::TreeModelColumn<unsigned> index;
  };

  void buildHeader();
  void buildTabs();
  void buildAlertBox();
  void buildTable();
  void renderCell(int column, Gtk::CellRenderer* cell, const Gtk::TreeModel::iterator& it);
  Task<void> tick();
  Task<void> poll();
  Task<void> silence(std::int64_t sid);
  void rebuild();
  void refreshTexts();
  void refreshRows();
  // Keeps the selection on `selected` (the alert selected before the alerts changed).
  void refreshRows(const std::optional<SecurityEventModel>& selected);
  void showFilter();

  ConfigProvider& provider_;
  AlertSource alerts_;

  std::string source_ = kLiveSource;
  AlertFilter filter_;
  std::vector<SecurityEventModel> events_;
  std::optional<ReadFailure> failure_;  // why the last poll of this source gave nothing
  bool answered_ = false;               // this source has answered since it was chosen
  std::vector<std::size_t> shown_;
  int loading_ = 0;  // polls on their way
  bool showingFilter_ = false;
  std::optional<AppLanguage> textsLanguage_;

  Gtk::Box page_;
  Gtk::Label title_;
  Gtk::Button refresh_;
  Gtk::Spinner refreshSpinner_;
  Gtk::Label* refreshIcon_ = nullptr;
  Gtk::Label intro_;
  Gtk::Box cardSlot_;
  IdsSettingsCard* card_ = nullptr;
  Gtk::Button liveTab_;
  Gtk::Label liveTabText_;
  Gtk::Button historyTab_;
  Gtk::Label historyTabText_;
  Gtk::Box alertBox_;
  Gtk::Label* badgeIcon_ = nullptr;
  Gtk::Label badgeText_;
  Gtk::Label count_;
  Gtk::Button* help_ = nullptr;
  Gtk::Label windowCaption_;
  Gtk::ComboBoxText window_;
  Gtk::ToggleButton blocking_;
  Gtk::Label blockingText_;
  Gtk::Entry time_;
  Gtk::ComboBoxText severity_;
  Gtk::Entry signature_;
  Gtk::Entry category_;
  Gtk::Entry sourceText_;
  Gtk::Entry destination_;
  Gtk::Entry protocol_;
  Gtk::Button clear_;
  Gtk::Label empty_;
  Gtk::ScrolledWindow tableScroll_;
  Gtk::TreeView table_;
  Columns record_;
  Glib::RefPtr<Gtk::ListStore> store_;
  std::vector<Gtk::TreeViewColumn*> columns_;

  std::unique_ptr<Gtk::Dialog> detailsDialog_;
  std::unique_ptr<Gtk::Dialog> silenceDialog_;
  std::unique_ptr<Gtk::Dialog> infoDialog_;
  ViewBinding binding_;
  Scope scope_;  // the polls run here; it must die before what they touch
  Poller poller_;
};

}  // namespace velmora
