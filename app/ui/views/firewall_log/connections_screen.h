#pragma once
// The firewall log view: the appliance's packet log for a time window, polled every 4
// seconds, as a wide table with resizable columns; a filter panel (an expression in the
// log filter language, three text fields, four dropdowns and the DefaultDeny switch) whose
// settings are kept in the preferences store; and a menu on each cell that adds a ready
// filter term for its value.
//
// The table is a Gtk::TreeView in fixed-height mode over a list store whose row i stands
// for the i-th row shown: a new answer or a filter change only resizes the store and
// redraws, and only the rows on screen are ever drawn.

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
#include <gtkmm/flowbox.h>
#include <gtkmm/gesturelongpress.h>
#include <gtkmm/label.h>
#include <gtkmm/liststore.h>
#include <gtkmm/menu.h>
#include <gtkmm/overlay.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/spinner.h>
#include <gtkmm/treeview.h>

#include "app/core/base/async.h"
#include "app/core/i18n/localization.h"
#include "app/core/log_filter/log_filter_prefs.h"
#include "app/core/document/object_index.h"
#include "app/core/views/firewall_log/connections_rules.h"
#include "app/core/services/api_results.h"
#include "app/ui/widgets/view_helpers.h"

namespace velmora {

class ConfigProvider;
class TimerSource;

// Where the log comes from: the answer for a window, none on any failure (the agent
// client's firewall log operation).
using FirewallLogSource =
    std::function<Task<std::optional<FirewallLogResult>>(const std::string& window)>;

class ConnectionsScreen : public Gtk::Box {
 public:
  static constexpr Millis kPollPeriod{4000};
  // The filter panel folds away in windows lower than this.
  static constexpr int kCompactHeight = 560;
  // Narrower than this, the title line's switches show only their icons.
  static constexpr int kNarrowWidth = 720;

  // Without a source the agent client answers the polls.
  ConnectionsScreen(ConfigProvider& provider, TimerSource& timers, FirewallLogSource source = {});
  ~ConnectionsScreen() override;

  // --- Operations (public for the tests, which have no pointer device) ----------------
  // Polls now, also while paused; nothing while a poll is on its way.
  void refreshNow();
  void setPaused(bool paused);
  void setHideDefaultDeny(bool hide);
  // "Clear filter": the texts and dropdowns back to their defaults.
  void clearFilter();
  // Opens the menu of a cell (row as shown, column); null when the cell has no targets.
  Gtk::Menu* openCellMenu(std::size_t row, LogColumn column);
  void showFilterHelp();
  // Sets a column's width (limited to 40..800 pixels).
  void setColumnWidth(LogColumn column, int width);

  // --- What the view shows ----------------------------------------------------------------
  const LogFilterPrefs& settings() const { return settings_; }
  const std::vector<TrafficRow>& rows() const { return shown_.rows; }
  const std::optional<std::string>& filterError() const { return shown_.filterError; }
  bool paused() const { return paused_; }
  bool loading() const { return loading_; }
  bool truncated() const { return truncated_; }
  bool loadFailed() const { return loadFailed_; }
  Glib::ustring rowCountText() const { return rowCount_.get_text(); }
  // The text over an empty table ("No traffic matches the filter."), "" while rows show.
  Glib::ustring emptyText() const;
  bool filterPanelBodyShown() const { return panelBody_.get_visible(); }
  // The folded panel's count of active filters; "" while it is not shown.
  Glib::ustring filterBadgeText() const {
    return panelBadge_.get_visible() ? panelBadge_.get_text() : Glib::ustring();
  }

  Gtk::Entry& expressionEntry() { return expression_; }
  Gtk::Entry& ipEntry() { return ip_; }
  Gtk::Entry& macEntry() { return mac_; }
  Gtk::Entry& nameEntry() { return name_; }
  Gtk::ComboBoxText& fromToChoice() { return fromTo_; }
  Gtk::ComboBoxText& directionChoice() { return direction_; }
  Gtk::ComboBoxText& actionChoice() { return action_; }
  Gtk::ComboBoxText& windowChoice() { return window_; }
  Gtk::ComboBoxText& ipVersionChoice() { return ipVersion_; }
  Gtk::Button& panelHeader() { return panelHeader_; }
  Gtk::TreeView& table() { return table_; }
  Gtk::TreeViewColumn& column(LogColumn c) { return *columns_[static_cast<std::size_t>(c)]; }
  Gtk::Dialog* helpDialog() { return helpDialog_.get(); }
  // The line saying that the answer was capped, and its text.
  Gtk::Box& truncationNotice() { return truncation_; }
  Glib::ustring truncationText() const { return truncationText_.get_text(); }

 protected:
  void on_size_allocate(Gtk::Allocation& allocation) override;

 private:
  struct Columns : Gtk::TreeModelColumnRecord {
    Columns() { add(index); }
    Gtk::TreeModelColumn<unsigned> index;
  };

  void buildTitleLine();
  void buildFilterPanel();
  void buildTable();
  Gtk::TreeViewColumn* addColumn(LogColumn column);
  void renderCell(LogColumn column, Gtk::CellRenderer* cell, const Gtk::TreeModel::iterator& it);

  Task<void> tick();
  Task<void> poll();
  void rebuild();
  void refreshTexts();
  void refreshRows();
  void resizeStore(std::size_t rows);
  void showSettings();
  // A filter setting changed: rows afresh, then the settings saved.
  void settingsChanged();
  void updateTitleButtons();
  void updatePanel();
  void runCellAction(const CellAction& action);
  bool onTableButton(GdkEventButton* event);
  Gtk::Menu* openCellMenuAt(double x, double y, const GdkEvent* trigger);
  void copySelectedRows();

  ConfigProvider& provider_;
  TimerSource& timers_;
  FirewallLogSource source_;

  // State of the view.
  LogFilterPrefs settings_;
  std::shared_ptr<const std::vector<FirewallLogModel>> entries_;
  ShownRows shown_;  // points into *entries_
  bool truncated_ = false;
  bool loadFailed_ = false;
  bool loading_ = false;
  bool busy_ = false;
  bool paused_ = false;
  std::optional<bool> panelExpanded_;
  bool compact_ = false;
  bool narrow_ = false;
  std::optional<AppLanguage> textsLanguage_;  // the language the texts are in
  bool showingSettings_ = false;              // the fields are being filled from the settings
  ImmutableList<ObjectModel> indexedObjects_;
  ObjectNameIndex index_;
  ZoneByDevice zones_;

  // Title line.
  Gtk::Box titleLine_;
  Gtk::Label title_;
  Gtk::Spinner spinner_;
  Gtk::Label rowCount_;
  Gtk::Button hideDefaultDeny_;
  Gtk::Label* hideIcon_ = nullptr;
  Gtk::Label hideText_;
  Gtk::Button pause_;
  Gtk::Label* pauseIcon_ = nullptr;
  Gtk::Label pauseText_;

  // Filter panel.
  Gtk::Box panel_;
  Gtk::Button panelHeader_;
  Gtk::Label* panelArrow_ = nullptr;
  Gtk::Label panelTitle_;
  Gtk::Label panelBadge_;
  Gtk::Box panelBody_;
  Gtk::Label expressionCaption_;
  Gtk::Box expressionRow_;
  Gtk::Label* expressionIcon_ = nullptr;
  Gtk::Entry expression_;
  Gtk::Button* clearExpression_ = nullptr;
  Gtk::Label filterErrorText_;
  Gtk::FlowBox controls_;
  Gtk::Entry ip_;
  Gtk::Entry mac_;
  Gtk::Entry name_;
  Gtk::ComboBoxText fromTo_;
  Gtk::ComboBoxText direction_;
  Gtk::ComboBoxText action_;
  Gtk::ComboBoxText window_;
  Gtk::ComboBoxText ipVersion_;
  Gtk::Button clearFilter_;
  Gtk::Label clearFilterText_;

  // Truncation notice.
  Gtk::Box truncation_;
  Gtk::Label truncationText_;

  // Table.
  Gtk::Overlay tableArea_;
  Gtk::ScrolledWindow tableScroll_;
  Gtk::TreeView table_;
  Columns record_;
  Glib::RefPtr<Gtk::ListStore> store_;
  std::vector<Gtk::TreeViewColumn*> columns_;
  std::vector<Gtk::Label*> headers_;
  Gtk::Label empty_;
  Glib::RefPtr<Gtk::GestureLongPress> longPress_;

  std::unique_ptr<Gtk::Menu> cellMenu_;
  std::unique_ptr<Gtk::Dialog> helpDialog_;
  sigc::connection compactIdle_;
  ViewBinding binding_;
  Scope scope_;  // the polls run here; it must die before what they touch
  Poller poller_;
};

}  // namespace velmora
