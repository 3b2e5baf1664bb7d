#include "app/ui/views/policies/policies_screen.h"

#include <algorithm>
#include <utility>

#include <gdk/gdkkeysyms.h>
#include <gtkmm/separator.h>
#include <gtkmm/tooltip.h>
#include <pangomm/attrlist.h>

#include "app/core/i18n/localization.h"
#include "app/core/providers/config_provider.h"
#include "app/core/views/policies/rule_analysis_rules.h"
#include "app/ui/views/policies/policies_contents.h"
#include "app/ui/views/policies/policy_editor_dialog.h"
#include "app/ui/widgets/adaptive_row.h"
#include "app/ui/widgets/icons.h"
#include "app/ui/widgets/notice.h"
#include "app/ui/widgets/view_style.h"

namespace velmora {

namespace {

Gdk::RGBA rgba(Color color) {
  Gdk::RGBA out;
  out.set_rgba(color.red() / 255.0, color.green() / 255.0, color.blue() / 255.0,
               color.alpha() / 255.0);
  return out;
}

std::string policiesStyle(const Palette& p) {
  return "treeview.rule-table { background-color: " + p.bg.css() + "; color: " + p.text.css() +
         "; }\n"
         // The toolkit draws no cell colour on a selected row: the selection's own colour
         // is the highlight the other rows' cells would carry.
         "treeview.rule-table:selected { background-color: rgba(0, 188, 212, 0.2); color: " +
         p.text.css() + "; }\n" + "button.policy-new { border-color: " + p.accent.css() +
         "; color: " + p.accent.css() + "; }\n" +
         "button.policy-dnat { border-color: " + p.info.css() + "; color: " + p.info.css() +
         "; }\n";
}

// The header texts of the eight columns.
std::string columnTitle(std::size_t column) {
  static constexpr std::string_view kKeys[] = {
      "",           "pol.col_action", "pol.col_policy_name", "pol.col_type_service", "pol.col_from",
      "pol.col_to", "pol.col_port",   "pol.col_atgarder"};
  return column == 0 ? std::string("#") : std::string(tr(kKeys[column]));
}

}  // namespace

PoliciesScreen::Columns::Columns() {
  add(kind);
  add(index);
  add(position);
  add(id);
}

PoliciesScreen::PoliciesScreen(ConfigProvider& provider, TimerSource& timers)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12),
      provider_(provider),
      timers_(timers),
      binding_(provider, [this] { rebuild(); }) {
  installViewStyle(policiesStyle);
  property_margin() = 16;
  // Title and buttons side by side, the buttons under the title where that is too narrow.
  auto* lead = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
  lead->pack_start(*iconLabel(Icon::shield, 24), Gtk::PACK_SHRINK);
  title_.get_style_context()->add_class("heading");
  title_.set_xalign(0);
  title_.set_line_wrap(true);
  lead->pack_start(title_, Gtk::PACK_EXPAND_WIDGET);
  auto* tail = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  newPolicy_.get_style_context()->add_class("policy-new");
  newPolicy_.signal_clicked().connect([this] { showEditPolicyDialog(std::nullopt); });
  portForward_.get_style_context()->add_class("policy-dnat");
  portForward_.signal_clicked().connect([this] {
    if (portForwardEditor_) {
      portForwardEditor_();
    } else {
      showNotice(*this, text("views.not_available"), NoticeColor::info);
    }
  });
  refresh_ = iconButton(Icon::refresh, text("pol.uppdatera_traffraknare_hit_counters"));
  refresh_->signal_clicked().connect([this] { refreshHitCounts(); });
  trace_.set_label(text("trace.action"));
  trace_.get_accessible()->set_name(text("trace.title"));
  trace_.set_tooltip_text(text("trace.title"));
  trace_.signal_clicked().connect([this] { showTracePanel(!tracePanel_.get_visible()); });
  tail->pack_start(trace_, Gtk::PACK_SHRINK);
  tail->pack_start(newPolicy_, Gtk::PACK_SHRINK);
  tail->pack_start(portForward_, Gtk::PACK_SHRINK);
  tail->pack_start(*refresh_, Gtk::PACK_SHRINK);
  pack_start(*Gtk::make_managed<AdaptiveRow>(*lead, *tail, 10), Gtk::PACK_SHRINK);

  tracePanel_.set_no_show_all(true);
  tracePanel_.hide();
  tracePanel_.setOnClose([this] { showTracePanel(false); });
  tracePanel_.setOnDecided([this](std::optional<std::size_t> index) { selectPolicyRow(index); });
  pack_start(tracePanel_, Gtk::PACK_SHRINK);
  lintSummary_.set_no_show_all(true);
  lintSummary_.set_halign(Gtk::ALIGN_START);
  lintSummary_.set_tooltip_text(text("lint.filter_tooltip"));
  lintSummary_.signal_toggled().connect([this] { rebuild(); });
  pack_start(lintSummary_, Gtk::PACK_SHRINK);

  empty_.set_xalign(0);
  empty_.set_line_wrap(true);
  empty_.get_style_context()->add_class("muted");
  pack_start(empty_, Gtk::PACK_SHRINK);

  buildColumns();
  table_.get_style_context()->add_class("rule-table");
  table_.set_enable_search(false);
  table_.set_has_tooltip(true);
  table_.set_reorderable(true);
  table_.get_accessible()->set_name(text("pol.firewall_policies_rules"));
  table_.signal_button_press_event().connect(sigc::mem_fun(*this, &PoliciesScreen::onButtonPress),
                                             false);
  table_.signal_key_press_event().connect(sigc::mem_fun(*this, &PoliciesScreen::onKeyPress), false);
  table_.signal_query_tooltip().connect(sigc::mem_fun(*this, &PoliciesScreen::onQueryTooltip));
  table_.signal_button_release_event().connect(
      sigc::mem_fun(*this, &PoliciesScreen::onButtonRelease), false);
  table_.signal_drag_begin().connect(
      [this](const Glib::RefPtr<Gdk::DragContext>&) { dragging_ = true; });
  table_.signal_drag_end().connect([this](const Glib::RefPtr<Gdk::DragContext>&) {
    dragging_ = false;
    onDragEnd();
  });
  table_.get_selection()->signal_changed().connect(
      sigc::mem_fun(*this, &PoliciesScreen::onSelectionChanged));
  table_.signal_row_activated().connect(
      [this](const Gtk::TreeModel::Path& path, Gtk::TreeViewColumn*) {
        const auto row = *store_->get_iter(path);
        if (row[columns_.kind] == static_cast<int>(RuleRowKind::policy)) {
          showEditPolicyDialog(static_cast<std::size_t>(row[columns_.index]));
        }
      });
  scroller_.set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_AUTOMATIC);
  scroller_.set_shadow_type(Gtk::SHADOW_IN);
  scroller_.add(table_);
  pack_start(scroller_, Gtk::PACK_EXPAND_WIDGET);
  show_all();
  editors_ = std::make_unique<PolicyEditors>(*this, provider_, timers_);
  rebuild();
  scope_.spawn(loadImplicitRules());
  scope_.spawn(loadHitCounts());
}

PoliciesScreen::~PoliciesScreen() = default;

void PoliciesScreen::buildColumns() {
  using Member = std::string RowCells::*;
  // A text cell shows its row's markup, worked out when the row is first drawn.
  const auto bindText = [this](Gtk::TreeViewColumn& column, Gtk::CellRendererText& cell,
                               Member member) {
    column.set_cell_data_func(
        cell, [this, &cell, member](Gtk::CellRenderer*, const Gtk::TreeModel::iterator& it) {
          const RowCells& cells = rowCells(positionOf(it));
          cell.property_markup() = cells.*member;
          cell.property_cell_background_rgba() = cells.background;
        });
  };
  const Member members[] = {&RowCells::number,  &RowCells::action, &RowCells::name,
                            &RowCells::service, &RowCells::from,   &RowCells::to,
                            &RowCells::port};
  for (std::size_t index = 0; index < 7; ++index) {
    auto* column = Gtk::make_managed<Gtk::TreeViewColumn>(columnTitle(index));
    auto* cell = Gtk::make_managed<Gtk::CellRendererText>();
    if (index > 0) cell->property_ellipsize() = Pango::ELLIPSIZE_END;
    column->pack_start(*cell, true);
    bindText(*column, *cell, members[index]);
    column->set_sizing(Gtk::TREE_VIEW_COLUMN_FIXED);
    column->set_fixed_width(kRuleColumnWidths[index] + kRuleColumnHandleWidth);
    column->set_min_width(kRuleMinColumnWidth);
    column->set_max_width(kRuleMaxColumnWidth + kRuleColumnHandleWidth);
    column->set_resizable(true);
    // The rule's name (with its badges) takes the width the table has beyond its columns,
    // rather than being cut short while the actions column stands half empty.
    column->set_expand(index == 2);
    table_.append_column(*column);
  }

  actionsColumn_ = Gtk::make_managed<Gtk::TreeViewColumn>(columnTitle(7));
  for (auto [cell, member] :
       {std::pair{&upCell_, &RowCells::up}, std::pair{&downCell_, &RowCells::down},
        std::pair{&editCell_, &RowCells::edit}, std::pair{&removeCell_, &RowCells::remove}}) {
    *cell = Gtk::make_managed<Gtk::CellRendererText>();
    Gtk::CellRendererText* renderer = *cell;
    renderer->set_fixed_size(28, -1);
    renderer->property_xalign() = 0.5;
    actionsColumn_->pack_start(*renderer, false);
    bindText(*actionsColumn_, *renderer, member);
  }
  switchCell_ = Gtk::make_managed<Gtk::CellRendererToggle>();
  switchCell_->property_xalign() = 0.0;
  actionsColumn_->pack_start(*switchCell_, true);
  actionsColumn_->set_cell_data_func(
      *switchCell_, [this](Gtk::CellRenderer*, const Gtk::TreeModel::iterator& it) {
        const RowCells& cells = rowCells(positionOf(it));
        switchCell_->property_active() = cells.enabled;
        switchCell_->property_activatable() = cells.switchable;
        switchCell_->property_sensitive() = cells.switchable;
        switchCell_->property_visible() = cells.hasSwitch;
        switchCell_->property_cell_background_rgba() = cells.background;
      });
  switchCell_->signal_toggled().connect([this](const Glib::ustring& path) {
    const auto iter = store_->get_iter(path);
    const auto row = *iter;
    if (row[columns_.kind] != static_cast<int>(RuleRowKind::policy)) return;
    const int index = row[columns_.index];
    const bool next = !rowCells(positionOf(iter)).enabled;
    // Rebuilding the store inside the cell's own signal is deferred to idle.
    whenIdle(*this, [this, index, next] { setRuleEnabled(static_cast<std::size_t>(index), next); });
  });
  actionsColumn_->set_sizing(Gtk::TREE_VIEW_COLUMN_FIXED);
  actionsColumn_->set_fixed_width(kRuleColumnWidths[7] + kRuleColumnHandleWidth);
  actionsColumn_->set_min_width(kRuleMinColumnWidth);
  actionsColumn_->set_resizable(true);
  table_.append_column(*actionsColumn_);
  table_.set_fixed_height_mode(true);
}

int PoliciesScreen::positionOf(const Gtk::TreeModel::iterator& iter) const {
  return (*iter)[columns_.position];
}

const PoliciesScreen::RowCells& PoliciesScreen::rowCells(int position) {
  static const RowCells kNone;
  if (position < 0 || static_cast<std::size_t>(position) >= rows_.size()) return kNone;
  RowCells& cells = rows_[static_cast<std::size_t>(position)];
  if (!cells.ready) {
    const auto& document = provider_.workingConfig();
    const std::size_t index = static_cast<std::size_t>(position) < shownIndex_.size()
                                  ? shownIndex_[static_cast<std::size_t>(position)]
                                  : static_cast<std::size_t>(position);
    if (document && index < document->policies.size()) {
      fillPolicyRow(cells, document->policies[index], index, document->policies.size(),
                    document->objects);
      if (selectedId_ && *selectedId_ == document->policies[index].id) {
        cells.background = rgba(Color{0xff00bcd4}.withAlpha(0.2));
      }
    }
    cells.ready = true;
  }
  return cells;
}

Gdk::RGBA PoliciesScreen::rowBackground(int kind, int index, bool denying) const {
  const Palette& colors = AppColors::current();
  if (kind == static_cast<int>(RuleRowKind::builtIn) ||
      (kind == static_cast<int>(RuleRowKind::implicitRule) && denying)) {
    return rgba(colors.dangerSurface);
  }
  if (kind != static_cast<int>(RuleRowKind::policy)) return rgba(colors.surfaceDeep);
  return rgba(index % 2 == 1 ? colors.bg : colors.surface);
}

void PoliciesScreen::rebuild() {
  title_.set_text(text("pol.firewall_policies_rules"));
  newPolicy_.set_label(text("pol.ny_policy"));
  portForward_.set_label(text("pol.port_forwarding_dnat"));
  for (std::size_t i = 0; i < kRuleColumns; ++i)
    table_.get_column(static_cast<int>(i))->set_title(columnTitle(i));

  const auto& document = provider_.workingConfig();
  const bool admin = provider_.isAdmin();
  newPolicy_.set_visible(admin);
  newPolicy_.set_sensitive(document.has_value());
  portForward_.set_visible(admin && document && !document->settings->isHostMode());
  actionsColumn_->set_visible(admin);

  const std::size_t total = document ? document->policies.size() : 0;
  if (document && (!analysed_ || !analysed_->policies.sharesStorageWith(document->policies) ||
                   !analysed_->objects.sharesStorageWith(document->objects) ||
                   !analysed_->interfaces.sharesStorageWith(document->interfaces))) {
    lint_.reset();  // findings of the earlier document would sit on the wrong rules
    scope_.spawn(analyse());
  }
  const std::string summary = lint_ ? lintSummaryText(*lint_) : std::string();
  lintSummary_.set_label(summary);
  lintSummary_.get_accessible()->set_name(summary);
  lintSummary_.set_visible(!summary.empty() && total > 0);
  const bool filtered = lintSummary_.get_active() && lint_ && !summary.empty();
  std::vector<std::size_t> shown;
  for (std::size_t i = 0; i < total; ++i) {
    if (!filtered || !lint_->findingsFor(i).empty()) shown.push_back(i);
  }
  table_.set_reorderable(admin && !filtered);
  const std::size_t count = shown.size();
  if (total == 0) {
    empty_.set_text(emptyListText(document ? ListState::loaded : ListState::noDocument,
                                  "pol.inga_brandvaggsregler_definierade_default_deny_galler"));
    empty_.show();
    scroller_.hide();
    shownIds_.clear();
    shownIndex_.clear();
    return;
  }
  empty_.hide();
  scroller_.show();

  // A new store, filled while no view watches it, is much cheaper than changing rows of
  // the shown one.
  auto store = Gtk::ListStore::create(columns_);
  shownIds_.clear();
  shownIds_.reserve(count);
  rows_.clear();
  rows_.resize(count);
  shownIndex_ = shown;
  for (std::size_t position = 0; position < count; ++position) {
    const std::size_t i = shown[position];
    Gtk::TreeRow row = *store->append();
    row[columns_.kind] = static_cast<int>(RuleRowKind::policy);
    row[columns_.index] = static_cast<int>(i);
    row[columns_.position] = static_cast<int>(position);
    row[columns_.id] = document->policies[i].id;
    shownIds_.push_back(document->policies[i].id);
  }
  fillBuiltInRows(store);
  // The selection goes with the old store: keep the selected (or just moved) rule.
  const std::optional<std::string> keep =
      pendingSelection_ ? std::exchange(pendingSelection_, std::nullopt) : selectedId_;
  const auto scroll = scroller_.get_vadjustment()->get_value();
  store_ = store;
  table_.set_model(store_);
  scroller_.get_vadjustment()->set_value(scroll);
  if (keep) {
    auto it = std::find(shownIds_.begin(), shownIds_.end(), *keep);
    if (it != shownIds_.end()) {
      table_.get_selection()->select(Gtk::TreeModel::Path(std::to_string(it - shownIds_.begin())));
    }
  }
}

void PoliciesScreen::refreshCells() {
  if (!store_ || !scroller_.get_visible()) return rebuild();
  // The rules stay; their cells are worked out again when drawn, and the rows below them
  // are made anew.
  const std::size_t count = shownIds_.size();
  auto it = store_->get_iter(Gtk::TreeModel::Path(std::to_string(count)));
  while (it)
    it = store_->erase(it);
  rows_.resize(count);
  for (RowCells& cells : rows_)
    cells.ready = false;
  fillBuiltInRows(store_);
  table_.queue_draw();
}

// --- Pointer, keys and tooltips -----------------------------------------------------------

RuleRowAction PoliciesScreen::actionAt(const Gtk::TreeModel::Path& path, int cellX) const {
  const auto row = *store_->get_iter(path);
  if (row[columns_.kind] != static_cast<int>(RuleRowKind::policy)) return RuleRowAction::none;
  actionsColumn_->cell_set_cell_data(store_, store_->get_iter(path), false, false);
  const std::pair<Gtk::CellRenderer*, RuleRowAction> cells[] = {
      {upCell_, RuleRowAction::moveUp},
      {downCell_, RuleRowAction::moveDown},
      {editCell_, RuleRowAction::edit},
      {removeCell_, RuleRowAction::remove},
      {switchCell_, RuleRowAction::toggle}};
  for (const auto& [cell, action] : cells) {
    int start = 0, width = 0;
    if (actionsColumn_->get_cell_position(*cell, start, width) && cellX >= start &&
        cellX < start + width) {
      return action;
    }
  }
  return RuleRowAction::none;
}

bool PoliciesScreen::onButtonPress(GdkEventButton* event) {
  if (event->type != GDK_BUTTON_PRESS || event->button != 1 || !store_) return false;
  Gtk::TreeModel::Path path;
  Gtk::TreeViewColumn* column = nullptr;
  int cellX = 0, cellY = 0;
  if (!table_.get_path_at_pos(static_cast<int>(event->x), static_cast<int>(event->y), path, column,
                              cellX, cellY)) {
    return false;
  }
  const auto row = *store_->get_iter(path);
  const int index = row[columns_.index];
  if (column == actionsColumn_) {
    const RuleRowAction action = actionAt(path, cellX);
    if (action == RuleRowAction::toggle) return false;  // the toggle cell's own signal
    if (action != RuleRowAction::none) {
      // Deferred: the action rebuilds the store this press is still walking.
      whenIdle(*this, [this, index, action] { runRowAction(index, action); });
      return true;
    }
  }
  const RowCells& cells = rowCells(positionOf(store_->get_iter(path)));
  for (auto [col, ref] : {std::pair{table_.get_column(4), &cells.fromRef},
                          std::pair{table_.get_column(5), &cells.toRef}}) {
    if (column != col) continue;
    const std::string id = *ref;
    if (id.empty()) break;
    whenIdle(*this, [this, id] { showObjectContents(id); });
    return true;
  }
  // Pressing the selected row clears the selection, unless the press starts a drag.
  clearOnRelease_ = table_.get_selection()->is_selected(path) ? path.to_string() : Glib::ustring();
  return false;
}

bool PoliciesScreen::onButtonRelease(GdkEventButton* event) {
  const Glib::ustring pressed = std::exchange(clearOnRelease_, Glib::ustring());
  if (pressed.empty() || dragging_ || !store_) return false;
  Gtk::TreeModel::Path path;
  Gtk::TreeViewColumn* column = nullptr;
  int cellX = 0, cellY = 0;
  if (table_.get_path_at_pos(static_cast<int>(event->x), static_cast<int>(event->y), path, column,
                             cellX, cellY) &&
      path.to_string() == pressed) {
    table_.get_selection()->unselect_all();
  }
  return false;
}

bool PoliciesScreen::onKeyPress(GdkEventKey* event) {
  const auto selected = selectedPolicy();
  if (!selected) return false;
  const bool alt = (event->state & GDK_MOD1_MASK) != 0;
  RuleRowAction action = RuleRowAction::none;
  if (event->keyval == GDK_KEY_Delete) action = RuleRowAction::remove;
  if (alt && event->keyval == GDK_KEY_Up) action = RuleRowAction::moveUp;
  if (alt && event->keyval == GDK_KEY_Down) action = RuleRowAction::moveDown;
  if (event->keyval == GDK_KEY_space) action = RuleRowAction::toggle;
  if (action == RuleRowAction::none || !provider_.isAdmin()) return false;
  const int index = static_cast<int>(*selected);
  whenIdle(*this, [this, index, action] { runRowAction(index, action); });
  return true;
}

bool PoliciesScreen::onQueryTooltip(int x, int y, bool keyboard,
                                    const Glib::RefPtr<Gtk::Tooltip>& tooltip) {
  if (!store_) return false;
  Gtk::TreeModel::Path path;
  Gtk::TreeViewColumn* column = nullptr;
  int cellX = 0, cellY = 0;
  if (keyboard) {
    Gtk::TreeModel::Path cursor;
    table_.get_cursor(cursor, column);
    if (cursor.empty()) return false;
    path = cursor;
    if (!column) column = table_.get_column(2);
  } else {
    int bx = 0, by = 0;
    table_.convert_widget_to_bin_window_coords(x, y, bx, by);
    if (!table_.get_path_at_pos(bx, by, path, column, cellX, cellY)) return false;
  }
  const auto row = *store_->get_iter(path);
  Glib::ustring tip;
  const RowCells& cells = rowCells(positionOf(store_->get_iter(path)));
  if (column == table_.get_column(0)) tip = cells.tipNumber;
  if (column == table_.get_column(2)) tip = cells.tipName;
  if (column == table_.get_column(4)) tip = cells.tipFrom;
  if (column == table_.get_column(5)) tip = cells.tipTo;
  if (column == table_.get_column(6)) tip = cells.tipPort;
  if (column == actionsColumn_) {
    tip = cells.tipActions;
    const bool isProtected = !cells.switchable && cells.enabled;
    switch (row[columns_.kind] == static_cast<int>(RuleRowKind::policy) ? actionAt(path, cellX)
                                                                        : RuleRowAction::none) {
      case RuleRowAction::moveUp:
        tip = text("pol.flytta_upp_hogre_prioritet");
        break;
      case RuleRowAction::moveDown:
        tip = text("pol.flytta_ner_lagre_prioritet");
        break;
      case RuleRowAction::edit:
        tip = text("pol.redigera_policy_properties");
        break;
      case RuleRowAction::remove:
        tip =
            isProtected ? text("pol.skyddad_policy_kan_inte_tas_bort") : text("pol.ta_bort_policy");
        break;
      case RuleRowAction::toggle:
        tip = isProtected ? text("pol.protected_policy_disable_tooltip") : text("pol.enable");
        break;
      case RuleRowAction::none:
        break;
    }
  }
  if (tip.empty()) return false;
  tooltip->set_text(tip);
  table_.set_tooltip_row(tooltip, path);
  return true;
}

void PoliciesScreen::onDragEnd() {
  // The tree view has moved the dragged row inside the store; read the new order of the
  // rules, turn it into one move of the document's list and let the rebuild redraw.
  std::vector<std::string> order;
  for (const auto& row : store_->children()) {
    if (row[columns_.kind] == static_cast<int>(RuleRowKind::policy)) {
      order.push_back(Glib::ustring(row[columns_.id]));
    }
  }
  const auto move = singleMove(shownIds_, order);
  whenIdle(*this, [this, move] {
    if (move) {
      moveRule(move->first, move->second);
    } else {
      rebuild();  // back to the document's order (a built-in row was dragged)
    }
  });
}

void PoliciesScreen::onSelectionChanged() {
  const auto previous = selectedId_;
  const auto index = selectedPolicy();
  selectedId_.reset();
  if (index) {
    const auto at = std::find(shownIndex_.begin(), shownIndex_.end(), *index);
    if (at != shownIndex_.end()) selectedId_ = shownIds_[static_cast<std::size_t>(at - shownIndex_.begin())];
  }
  // The selected rule's cells take the highlight colour; the previous one its stripe.
  const auto paint = [this](const std::optional<std::string>& id, bool selected) {
    if (!id) return;
    auto it = std::find(shownIds_.begin(), shownIds_.end(), *id);
    if (it == shownIds_.end()) return;
    const int position = static_cast<int>(it - shownIds_.begin());
    if (static_cast<std::size_t>(position) >= rows_.size()) return;
    rows_[static_cast<std::size_t>(position)].background =
        selected ? rgba(Color{0xff00bcd4}.withAlpha(0.2))
                 : rowBackground(static_cast<int>(RuleRowKind::policy), position, false);
    table_.queue_draw();
  };
  if (previous != selectedId_) paint(previous, false);
  paint(selectedId_, true);
}

std::optional<std::size_t> PoliciesScreen::selectedPolicy() {
  if (!store_) return std::nullopt;
  auto iter = table_.get_selection()->get_selected();
  if (!iter) return std::nullopt;
  const auto row = *iter;
  if (row[columns_.kind] != static_cast<int>(RuleRowKind::policy)) return std::nullopt;
  return static_cast<std::size_t>(static_cast<int>(row[columns_.index]));
}

void PoliciesScreen::runRowAction(int index, RuleRowAction action) {
  if (index < 0) return;
  const auto i = static_cast<std::size_t>(index);
  const auto& document = provider_.workingConfig();
  if (!document || i >= document->policies.size()) return;
  switch (action) {
    case RuleRowAction::moveUp:
      if (i > 0) moveRule(i, i - 1);
      break;
    case RuleRowAction::moveDown:
      moveRule(i, i + 1);
      break;
    case RuleRowAction::edit:
      showEditPolicyDialog(i);
      break;
    case RuleRowAction::remove:
      deleteRule(i);
      break;
    case RuleRowAction::toggle:
      setRuleEnabled(i, !document->policies[i].enabled);
      break;
    case RuleRowAction::none:
      break;
  }
}

// --- Operations ---------------------------------------------------------------------------

void PoliciesScreen::showEditPolicyDialog(std::optional<std::size_t> index) {
  if (!provider_.workingConfig()) return;
  if (ruleEditor_) {
    ruleEditor_(index);
  } else {
    showNotice(*this, text("views.not_available"), NoticeColor::info);
  }
}

void PoliciesScreen::moveRule(std::size_t from, std::size_t to) {
  const auto& document = provider_.workingConfig();
  if (!document || from >= document->policies.size() || to >= document->policies.size() ||
      from == to) {
    return;
  }
  pendingSelection_ = document->policies[from].id;
  storePolicies(movePolicy(document->policies, from, to));
}

void PoliciesScreen::setRuleEnabled(std::size_t index, bool enabled) {
  const auto& document = provider_.workingConfig();
  if (!document || index >= document->policies.size()) return;
  const PolicyModel& policy = document->policies[index];
  const std::string id = policy.id;
  const auto apply = [this, index, id, enabled] {
    const auto& current = provider_.workingConfig();
    if (!current || index >= current->policies.size() || current->policies[index].id != id) return;
    storePolicies(
        current->policies.with(index, current->policies[index].copyWith({.enabled = enabled})));
  };
  switch (switchChange(policy, enabled)) {
    case RuleChange::apply:
      apply();
      break;
    case RuleChange::protectedNotice:
      showProtectedNotice(policy);
      rebuild();  // the switch shows the stored state again
      break;
    case RuleChange::askCritical:
      askCritical(policy, "pol.verb_inaktiverar", apply);
      break;
    default:
      break;
  }
}

void PoliciesScreen::deleteRule(std::size_t index) {
  const auto& document = provider_.workingConfig();
  if (!document || index >= document->policies.size()) return;
  const PolicyModel& policy = document->policies[index];
  const std::string id = policy.id;
  const auto remove = [this, index, id] {
    const auto& current = provider_.workingConfig();
    // The list may have changed while the question was open: remove the same rule.
    if (!current || index >= current->policies.size() || current->policies[index].id != id) return;
    storePolicies(current->policies.removeAt(index));
  };
  switch (deleteChange(policy)) {
    case RuleChange::protectedNotice:
      showProtectedNotice(policy);
      return;
    case RuleChange::askCritical:
      askCritical(policy, "pol.verb_tar_bort", remove);
      return;
    default:
      break;
  }
  question_ = confirmationDialog(*this, text("pol.ta_bort_regeln"),
                                 trp("pol.delete_rule_body", {{"name", policy.name}}),
                                 text("pol.avbryt"), text("pol.ta_bort"), true);
  question_->signal_response().connect([this, remove](int response) {
    question_->hide();
    if (response == Gtk::RESPONSE_OK) remove();
  });
}

void PoliciesScreen::askCritical(const PolicyModel& policy, std::string_view verbKey,
                                 std::function<void()> onYes) {
  question_ = confirmationDialog(
      *this, text("pol.ar_du_saker"),
      trp("pol.critical_change_body", {{"name", policy.name}, {"verb", std::string(tr(verbKey))}}),
      text("pol.avbryt"), text("pol.ja_jag_ar_saker"), true);
  question_->signal_response().connect([this, onYes = std::move(onYes)](int response) {
    question_->hide();
    if (response == Gtk::RESPONSE_OK) {
      onYes();
    } else {
      rebuild();  // a switch turned off goes back on
    }
  });
}

void PoliciesScreen::showProtectedNotice(const PolicyModel& policy) {
  question_ = std::make_unique<Gtk::Dialog>(text("pol.skyddad_policy"), true);
  if (Gtk::Window* window = windowOf(*this)) question_->set_transient_for(*window);
  question_->get_style_context()->add_class("dialog-surface");
  question_->set_default_size(dialogWidthFor(*this, 420), -1);
  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
  row->property_margin() = 16;
  Gtk::Label* lock = iconLabel(Icon::lock, 28);
  lock->get_style_context()->add_class("warn-text");
  lock->set_valign(Gtk::ALIGN_START);
  row->pack_start(*lock, Gtk::PACK_SHRINK);
  auto* body =
      Gtk::make_managed<Gtk::Label>(trp("pol.protected_notice_body", {{"name", policy.name}}));
  body->set_line_wrap(true);
  body->set_xalign(0);
  body->set_max_width_chars(50);
  row->pack_start(*body, Gtk::PACK_EXPAND_WIDGET);
  question_->get_content_area()->pack_start(*row, Gtk::PACK_EXPAND_WIDGET);
  question_->add_button(text("pol.ok"), Gtk::RESPONSE_OK);
  question_->signal_response().connect([this](int) { question_->hide(); });
  row->show_all();
  presentDialog(*question_, *this);
}

void PoliciesScreen::showObjectContents(const std::string& objectId) {
  const auto& document = provider_.workingConfig();
  if (!document) return;
  const ObjectModel* object = objectFor(document->objects, objectId);
  if (!object) return;
  contents_ = objectContentsDialog(*this, *object, document->objects);
}

void PoliciesScreen::refreshHitCounts() {
  scope_.spawn(loadHitCounts());
}

void PoliciesScreen::storePolicies(ImmutableList<PolicyModel> policies) {
  const auto& document = provider_.workingConfig();
  if (!document) return;
  ConfigModel next = document->copyWith({.policies = std::move(policies)});
  // The provider finishes the store even if this view closes meanwhile.
  scope_.spawn(storeCandidate(*this, provider_, std::move(next)));
}

Task<void> PoliciesScreen::loadImplicitRules() {
  Task<std::vector<ImplicitRuleModel>> request = provider_.api.getImplicitRules();
  std::vector<ImplicitRuleModel> rules = co_await request;
  implicit_ = std::move(rules);
  implicitLoaded_ = true;
  refreshCells();
}

Task<void> PoliciesScreen::loadHitCounts() {
  Task<HitCounts> request = provider_.api.getHitCounts();
  HitCounts counts = co_await request;
  hitCounts_ = std::move(counts);
  countsLoaded_ = true;
  refreshCells();
  scope_.spawn(analyse());  // the counters judge which rules are without hits
}

// --- For the tests ------------------------------------------------------------------------

int PoliciesScreen::rowCount() const {
  return store_ && scroller_.get_visible() ? static_cast<int>(store_->children().size()) : 0;
}

RuleRowKind PoliciesScreen::rowKind(int row) const {
  const auto r = *store_->get_iter(Gtk::TreeModel::Path(std::to_string(row)));
  return static_cast<RuleRowKind>(static_cast<int>(r[columns_.kind]));
}

std::vector<std::string> PoliciesScreen::rowTexts(int row) {
  const RowCells& cells =
      rowCells(positionOf(store_->get_iter(Gtk::TreeModel::Path(std::to_string(row)))));
  std::vector<std::string> out;
  for (const std::string* markup : {&cells.number, &cells.action, &cells.name, &cells.service,
                                    &cells.from, &cells.to, &cells.port}) {
    Glib::ustring plainText;
    gunichar accel = 0;
    Pango::AttrList attrs(*markup, 0, plainText, accel);
    out.push_back(plainText);
  }
  return out;
}

}  // namespace velmora
