#pragma once
// The firewall rule table: the working document's rules in evaluation order with their
// hit counters, below them the agent's automatic rules and the built-in deny rules.
// Rules are moved (drag and drop, or up and down), switched on and off and deleted; each
// change becomes a new candidate through ConfigProvider::updateCandidate(). The table is
// a tree view on a list store, so thousands of rules cost one row of cells each, drawn
// only where visible.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/cellrenderertext.h>
#include <gtkmm/cellrenderertoggle.h>
#include <gtkmm/dialog.h>
#include <gtkmm/label.h>
#include <gtkmm/liststore.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/treeview.h>

#include "app/core/base/async.h"
#include "app/core/models/config_model.h"
#include "app/core/models/editor_models.h"
#include "app/core/views/policies/policies_rules.h"
#include "app/core/services/api_results.h"
#include "app/ui/widgets/view_helpers.h"

namespace velmora {

class ConfigProvider;
class PolicyEditors;
class TimerSource;

// The kinds of rows of the table.
enum class RuleRowKind { policy = 0, implicitHeader = 1, implicitRule = 2, builtIn = 3 };

// The action of one of the glyphs of the Actions column.
enum class RuleRowAction { none, moveUp, moveDown, edit, remove, toggle };

class PoliciesScreen : public Gtk::Box {
 public:
  PoliciesScreen(ConfigProvider& provider, TimerSource& timers);
  ~PoliciesScreen() override;

  // Opens the rule editor for the rule at `index` or a new rule. Until a rule editor is
  // set with setRuleEditor(), a notice says that editing is not available.
  using RuleEditor = std::function<void(std::optional<std::size_t> index)>;
  void setRuleEditor(RuleEditor editor) { ruleEditor_ = std::move(editor); }
  void setPortForwardEditor(std::function<void()> editor) {
    portForwardEditor_ = std::move(editor);
  }

  // The operations of the view (public for the tests, which have no pointer device).
  void showEditPolicyDialog(std::optional<std::size_t> index);
  void moveRule(std::size_t from, std::size_t to);
  void setRuleEnabled(std::size_t index, bool enabled);
  void deleteRule(std::size_t index);
  void showObjectContents(const std::string& objectId);
  // Reloads the hit counters.
  void refreshHitCounts();

  // The rule editor and the port-forwarding dialog of the table.
  PolicyEditors& editors() { return *editors_; }
  Gtk::Dialog* questionDialog() { return question_.get(); }
  Gtk::Dialog* contentsDialog() { return contents_.get(); }
  Gtk::TreeView& table() { return table_; }
  Gtk::Label& emptyText() { return empty_; }
  Gtk::Button& newPolicyButton() { return newPolicy_; }
  Gtk::Button& portForwardButton() { return portForward_; }
  const HitCounts& hitCounts() const { return hitCounts_; }
  const std::vector<ImplicitRuleModel>& implicitRules() const { return implicit_; }
  bool countsLoaded() const { return countsLoaded_; }
  bool implicitLoaded() const { return implicitLoaded_; }

  // The row's texts as shown (markup removed), for the tests: one per column.
  std::vector<std::string> rowTexts(int row);
  int rowCount() const;
  RuleRowKind rowKind(int row) const;

 private:
  // The store holds only what identifies a row; its cells are worked out when the row is
  // first drawn (rowCells), so opening thousands of rules costs a few rows of work.
  struct Columns : Gtk::TreeModelColumnRecord {
    Columns();
    Gtk::TreeModelColumn<int> kind, index, position;
    Gtk::TreeModelColumn<Glib::ustring> id;
  };
  struct RowCells {
    bool ready = false;
    std::string number, action, name, service, from, to, port, up, down, edit, remove;
    std::string fromRef, toRef;
    std::string tipNumber, tipName, tipFrom, tipTo, tipPort, tipActions;
    bool enabled = false, switchable = false, hasSwitch = false;
    Gdk::RGBA background;
  };

  void rebuild();
  // Works the cells out again after the hit counters or the automatic rules arrived.
  void refreshCells();
  const RowCells& rowCells(int position);
  int positionOf(const Gtk::TreeModel::iterator& iter) const;
  void fillPolicyRow(RowCells& row, const PolicyModel& policy, std::size_t index, std::size_t count,
                     const ImmutableList<ObjectModel>& objects);
  void fillBuiltInRows(const Glib::RefPtr<Gtk::ListStore>& store);
  void buildColumns();
  Gdk::RGBA rowBackground(int kind, int index, bool denying) const;
  RuleRowAction actionAt(const Gtk::TreeModel::Path& path, int cellX) const;
  bool onButtonPress(GdkEventButton* event);
  bool onButtonRelease(GdkEventButton* event);
  bool onKeyPress(GdkEventKey* event);
  bool onQueryTooltip(int x, int y, bool keyboard, const Glib::RefPtr<Gtk::Tooltip>& tooltip);
  void onDragEnd();
  void onSelectionChanged();
  std::optional<std::size_t> selectedPolicy();
  void runRowAction(int index, RuleRowAction action);
  void askCritical(const PolicyModel& policy, std::string_view verbKey,
                   std::function<void()> onYes);
  void showProtectedNotice(const PolicyModel& policy);
  void storePolicies(ImmutableList<PolicyModel> policies);
  Task<void> loadImplicitRules();
  Task<void> loadHitCounts();

  ConfigProvider& provider_;
  TimerSource& timers_;
  Columns columns_;
  Glib::RefPtr<Gtk::ListStore> store_;
  Gtk::Label title_;
  Gtk::Button newPolicy_;
  Gtk::Button portForward_;
  Gtk::Button* refresh_ = nullptr;
  Gtk::Label empty_;
  Gtk::ScrolledWindow scroller_;
  Gtk::TreeView table_;
  Gtk::TreeViewColumn* actionsColumn_ = nullptr;
  // Owned by the actions column.
  Gtk::CellRendererText* upCell_ = nullptr;
  Gtk::CellRendererText* downCell_ = nullptr;
  Gtk::CellRendererText* editCell_ = nullptr;
  Gtk::CellRendererText* removeCell_ = nullptr;
  Gtk::CellRendererToggle* switchCell_ = nullptr;
  std::vector<std::string> shownIds_;  // the rule ids as the table shows them
  std::vector<RowCells> rows_;         // by position in the store, filled when first drawn
  std::optional<std::string> selectedId_;
  std::optional<std::string> pendingSelection_;  // the rule to select after a move
  std::vector<ImplicitRuleModel> implicit_;
  HitCounts hitCounts_;
  bool implicitLoaded_ = false;
  bool countsLoaded_ = false;
  Glib::ustring clearOnRelease_;  // the selected row a press landed on
  bool dragging_ = false;
  RuleEditor ruleEditor_;
  std::function<void()> portForwardEditor_;
  std::unique_ptr<Gtk::Dialog> question_;
  std::unique_ptr<Gtk::Dialog> contents_;
  std::unique_ptr<PolicyEditors> editors_;
  ViewBinding binding_;
  Scope scope_;  // last: its coroutines die first
};

}  // namespace velmora
