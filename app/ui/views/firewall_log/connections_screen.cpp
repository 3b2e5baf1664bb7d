#include "app/ui/views/firewall_log/connections_screen.h"

#include <algorithm>

#include <gdk/gdkkeysyms.h>
#include <glibmm/main.h>
#include <glibmm/markup.h>
#include <gtkmm/cellrenderertext.h>
#include <gtkmm/clipboard.h>
#include <gtkmm/flowboxchild.h>
#include <gtkmm/menuitem.h>
#include <gtkmm/separatormenuitem.h>

#include "app/core/i18n/localization.h"
#include "app/core/providers/config_provider.h"
#include "app/ui/views/firewall_log/connections_filter_help.h"
#include "app/core/format/time_format.h"
#include "app/ui/widgets/icons.h"
#include "app/ui/widgets/notice.h"
#include "app/ui/widgets/view_style.h"

namespace velmora {

namespace {

Glib::ustring glyph(Icon icon) {
  return Glib::ustring(1, static_cast<gunichar>(icon));
}

std::string connectionsStyle(const Palette& p) {
  return ".conn-panel { border: 1px solid " + p.border.css() +
         "; border-radius: 8px; padding: 10px; background-color: " + p.surface.css() +
         "; }\n"
         ".conn-table { border: 1px solid " +
         p.border.css() +
         "; border-radius: 4px; }\n"
         "entry.conn-expression { font-family: monospace; }\n"
         "entry.conn-error, entry.conn-error:focus { border-color: " +
         p.caution.css() +
         "; }\n"
         ".conn-badge { background-color: " +
         p.accent.css() + "; color: " + p.onAccentBg.css() +
         "; border-radius: 9px; padding: 0 6px; font-size: 9pt; font-weight: bold; }\n"
         ".conn-tip { background-color: " +
         p.accent.withAlpha(0.10).css() +
         "; border-radius: 8px; padding: 10px; }\n"
         ".conn-caption { font-size: 9pt; }\n"
         // Compact fields: the panel sits above a table that wants the height.
         ".conn-panel entry { min-height: 30px; padding-top: 2px; padding-bottom: 2px; }\n"
         ".conn-panel combobox button { min-height: 30px; padding-top: 2px; padding-bottom: 2px; "
         "}\n"
         ".conn-empty { font-size: 11pt; }\n";
}

void setStateClass(Gtk::Widget& widget, const char* on, const char* off, bool state) {
  auto style = widget.get_style_context();
  style->remove_class(state ? off : on);
  style->add_class(state ? on : off);
}

// A text field with a small caption above it, for the panel's wrapping row.
Gtk::Box* captioned(Gtk::Entry& entry, Gtk::Label*& caption, int width) {
  caption = Gtk::make_managed<Gtk::Label>();
  caption->get_style_context()->add_class("conn-caption");
  return captionedControl(*caption, entry, width, 2);
}

}  // namespace

ConnectionsScreen::ConnectionsScreen(ConfigProvider& provider, TimerSource& timers,
                                     FirewallLogSource source)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 10),
      provider_(provider),
      timers_(timers),
      source_(source ? std::move(source) : FirewallLogSource([&provider](const std::string& w) {
        return provider.api.fetchFirewallLog(w);
      })),
      entries_(std::make_shared<const std::vector<FirewallLogModel>>()),
      titleLine_(Gtk::ORIENTATION_HORIZONTAL, 8),
      panel_(Gtk::ORIENTATION_VERTICAL, 6),
      panelBody_(Gtk::ORIENTATION_VERTICAL, 6),
      expressionRow_(Gtk::ORIENTATION_HORIZONTAL, 6),
      truncation_(Gtk::ORIENTATION_HORIZONTAL, 8),
      binding_(provider, [this] { rebuild(); }),
      poller_(scope_, timers) {
  installViewStyle(connectionsStyle);
  property_margin() = 16;
  buildTitleLine();
  buildFilterPanel();
  buildTable();
  show_all();
  settings_ = LogFilterPrefs::load(provider_.preferences());
  showSettings();
  rebuild();
  poller_.start(kPollPeriod, [this] { return tick(); });
}

ConnectionsScreen::~ConnectionsScreen() {
  compactIdle_.disconnect();
}

// --- Building --------------------------------------------------------------------------

void ConnectionsScreen::buildTitleLine() {
  titleLine_.pack_start(*iconLabel(Icon::list, 24), Gtk::PACK_SHRINK);
  title_.get_style_context()->add_class("heading");
  title_.set_xalign(0);
  title_.set_ellipsize(Pango::ELLIPSIZE_END);
  titleLine_.pack_start(title_, Gtk::PACK_SHRINK);
  Gtk::Button* help = iconButton(Icon::helpOutline, text("conn.filter_hjalp_titel"));
  help->signal_clicked().connect([this] { showFilterHelp(); });
  titleLine_.pack_start(*help, Gtk::PACK_SHRINK);
  titleLine_.pack_start(*Gtk::make_managed<Gtk::Box>(), Gtk::PACK_EXPAND_WIDGET);

  titleLine_.pack_start(spinner_, Gtk::PACK_SHRINK);
  spinner_.set_no_show_all(true);
  rowCount_.get_style_context()->add_class("muted");
  titleLine_.pack_start(rowCount_, Gtk::PACK_SHRINK);

  auto makeToggle = [](Gtk::Button& button, Gtk::Label*& icon, Gtk::Label& label, Icon start) {
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
    icon = iconLabel(start, 18);
    row->pack_start(*icon, Gtk::PACK_SHRINK);
    row->pack_start(label, Gtk::PACK_SHRINK);
    button.add(*row);
    button.set_relief(Gtk::RELIEF_NONE);
    button.set_valign(Gtk::ALIGN_CENTER);
  };
  makeToggle(hideDefaultDeny_, hideIcon_, hideText_, Icon::visibility);
  hideDefaultDeny_.signal_clicked().connect(
      [this] { setHideDefaultDeny(!settings_.hideDefaultDeny); });
  titleLine_.pack_start(hideDefaultDeny_, Gtk::PACK_SHRINK);
  makeToggle(pause_, pauseIcon_, pauseText_, Icon::pause);
  pause_.signal_clicked().connect([this] { setPaused(!paused_); });
  titleLine_.pack_start(pause_, Gtk::PACK_SHRINK);
  Gtk::Button* refresh = iconButton(Icon::refresh, text("conn.uppdatera_nu"));
  refresh->signal_clicked().connect([this] { refreshNow(); });
  titleLine_.pack_start(*refresh, Gtk::PACK_SHRINK);
  pack_start(titleLine_, Gtk::PACK_SHRINK);
}

void ConnectionsScreen::buildFilterPanel() {
  panel_.get_style_context()->add_class("conn-panel");
  auto* header = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
  panelArrow_ = iconLabel(Icon::expandMore, 20);
  header->pack_start(*panelArrow_, Gtk::PACK_SHRINK);
  panelTitle_.get_style_context()->add_class("heading");
  header->pack_start(panelTitle_, Gtk::PACK_SHRINK);
  panelBadge_.get_style_context()->add_class("conn-badge");
  panelBadge_.set_valign(Gtk::ALIGN_CENTER);
  panelBadge_.set_no_show_all(true);
  header->pack_start(panelBadge_, Gtk::PACK_SHRINK);
  panelHeader_.add(*header);
  panelHeader_.set_relief(Gtk::RELIEF_NONE);
  panelHeader_.set_no_show_all(true);
  panelHeader_.signal_clicked().connect([this] {
    panelExpanded_ = !panelBody_.get_visible();
    updatePanel();
  });
  header->show_all();
  panel_.pack_start(panelHeader_, Gtk::PACK_SHRINK);

  // The expression and its error.
  expressionCaption_.set_xalign(0);
  expressionCaption_.get_style_context()->add_class("muted");
  expressionCaption_.get_style_context()->add_class("conn-caption");
  panelBody_.pack_start(expressionCaption_, Gtk::PACK_SHRINK);
  expressionIcon_ = iconLabel(Icon::filterList, 20);
  expressionIcon_->get_style_context()->add_class("muted");
  expressionRow_.pack_start(*expressionIcon_, Gtk::PACK_SHRINK);
  expression_.get_style_context()->add_class("conn-expression");
  expression_.set_hexpand(true);
  expressionRow_.pack_start(expression_, Gtk::PACK_EXPAND_WIDGET);
  clearExpression_ = iconButton(Icon::clear, text("conn.rensa_filter"));
  clearExpression_->set_no_show_all(true);
  clearExpression_->signal_clicked().connect([this] { expression_.set_text(""); });
  expressionRow_.pack_start(*clearExpression_, Gtk::PACK_SHRINK);
  Gtk::Button* help = iconButton(Icon::helpOutline, text("conn.filter_hjalp_titel"));
  help->signal_clicked().connect([this] { showFilterHelp(); });
  expressionRow_.pack_start(*help, Gtk::PACK_SHRINK);
  panelBody_.pack_start(expressionRow_, Gtk::PACK_SHRINK);
  filterErrorText_.set_xalign(0);
  filterErrorText_.set_line_wrap(true);
  filterErrorText_.get_style_context()->add_class("caution-text");
  filterErrorText_.set_no_show_all(true);
  panelBody_.pack_start(filterErrorText_, Gtk::PACK_SHRINK);

  // The wrapping row of the other controls.
  setUpControlFlow(controls_, 16, 8, 6);
  Gtk::Label* ipCaption = nullptr;
  Gtk::Label* macCaption = nullptr;
  Gtk::Label* nameCaption = nullptr;
  controls_.add(*captioned(ip_, ipCaption, 160));
  controls_.add(*captioned(mac_, macCaption, 160));
  controls_.add(*captioned(name_, nameCaption, 180));
  ipCaption->set_mnemonic_widget(ip_);
  macCaption->set_mnemonic_widget(mac_);
  nameCaption->set_mnemonic_widget(name_);
  for (Gtk::ComboBoxText* choice : {&fromTo_, &direction_, &action_, &window_, &ipVersion_}) {
    choice->set_valign(Gtk::ALIGN_END);
    controls_.add(*choice);
  }
  auto* clearRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
  clearRow->pack_start(*iconLabel(Icon::clear, 18), Gtk::PACK_SHRINK);
  clearRow->pack_start(clearFilterText_, Gtk::PACK_SHRINK);
  clearFilter_.add(*clearRow);
  clearFilter_.set_relief(Gtk::RELIEF_NONE);
  clearFilter_.set_valign(Gtk::ALIGN_END);
  clearFilter_.signal_clicked().connect([this] { clearFilter(); });
  controls_.add(clearFilter_);
  for (Gtk::Widget* child : controls_.get_children()) {
    child->set_can_focus(false);  // the controls take the focus, not their slots
    child->set_valign(Gtk::ALIGN_END);
  }
  panelBody_.pack_start(controls_, Gtk::PACK_SHRINK);
  panel_.pack_start(panelBody_, Gtk::PACK_SHRINK);
  pack_start(panel_, Gtk::PACK_SHRINK);

  // Every field and choice is a filter setting.
  auto onText = [this](Gtk::Entry& entry, std::string LogFilterPrefs::*field) {
    entry.signal_changed().connect([this, &entry, field] {
      if (showingSettings_) return;
      settings_.*field = entry.get_text();
      settingsChanged();
    });
  };
  onText(expression_, &LogFilterPrefs::expression);
  onText(ip_, &LogFilterPrefs::ip);
  onText(mac_, &LogFilterPrefs::mac);
  onText(name_, &LogFilterPrefs::name);
  auto onChoice = [this](Gtk::ComboBoxText& choice, std::string LogFilterPrefs::*field) {
    choice.signal_changed().connect([this, &choice, field] {
      if (showingSettings_ || choice.get_active_id().empty()) return;
      settings_.*field = choice.get_active_id();
      settingsChanged();
      if (field == &LogFilterPrefs::window) scope_.spawn(poll());
    });
  };
  onChoice(fromTo_, &LogFilterPrefs::directionField);
  onChoice(direction_, &LogFilterPrefs::trafficDirection);
  onChoice(action_, &LogFilterPrefs::action);
  onChoice(window_, &LogFilterPrefs::window);
  onChoice(ipVersion_, &LogFilterPrefs::ipVersion);

  truncation_.pack_start(*iconLabel(Icon::infoOutline, 18), Gtk::PACK_SHRINK);
  truncationText_.set_xalign(0);
  truncationText_.set_line_wrap(true);
  truncation_.pack_start(truncationText_, Gtk::PACK_EXPAND_WIDGET);
  truncation_.get_style_context()->add_class("warn-text");
  truncationText_.get_style_context()->add_class("warn-text");
  truncation_.set_no_show_all(true);
  truncation_.get_children().front()->show();
  truncationText_.show();
  pack_start(truncation_, Gtk::PACK_SHRINK);
}

void ConnectionsScreen::buildTable() {
  store_ = Gtk::ListStore::create(record_);
  table_.set_model(store_);
  table_.set_fixed_height_mode(true);
  table_.set_grid_lines(Gtk::TREE_VIEW_GRID_LINES_HORIZONTAL);
  table_.set_enable_search(false);
  table_.get_selection()->set_mode(Gtk::SELECTION_MULTIPLE);
  for (std::size_t i = 0; i < kLogColumnCount; ++i) {
    columns_.push_back(addColumn(static_cast<LogColumn>(i)));
  }
  columns_.back()->set_expand(true);  // State/Chain fills a wider table

  table_.signal_button_press_event().connect(
      sigc::mem_fun(*this, &ConnectionsScreen::onTableButton), false);
  table_.signal_popup_menu().connect([this] {
    Gtk::TreeModel::Path path;
    Gtk::TreeViewColumn* focus = nullptr;
    table_.get_cursor(path, focus);
    if (path.empty()) return false;
    if (!focus) focus = columns_[static_cast<std::size_t>(LogColumn::source)];
    const auto at = std::find(columns_.begin(), columns_.end(), focus);
    if (at == columns_.end()) return false;
    Gtk::Menu* menu = openCellMenu(static_cast<std::size_t>(path[0]),
                                   static_cast<LogColumn>(at - columns_.begin()));
    if (!menu) return false;
    Gdk::Rectangle cell;
    table_.get_cell_area(path, *focus, cell);
    int x = 0;
    int y = 0;
    table_.convert_bin_window_to_widget_coords(cell.get_x(), cell.get_y(), x, y);
    menu->popup_at_rect(table_.get_window(),
                        Gdk::Rectangle(x, y, cell.get_width(), cell.get_height()),
                        Gdk::GRAVITY_SOUTH_WEST, Gdk::GRAVITY_NORTH_WEST, nullptr);
    return true;
  });
  table_.signal_key_press_event().connect(
      [this](GdkEventKey* key) {
        if ((key->state & GDK_CONTROL_MASK) &&
            (key->keyval == GDK_KEY_c || key->keyval == GDK_KEY_C)) {
          copySelectedRows();
          return true;
        }
        return false;
      },
      false);
  longPress_ = Gtk::GestureLongPress::create(table_);
  longPress_->set_touch_only(true);
  longPress_->signal_pressed().connect([this](double x, double y) {
    int bx = 0;
    int by = 0;
    table_.convert_widget_to_bin_window_coords(static_cast<int>(x), static_cast<int>(y), bx, by);
    const GdkEvent* trigger = longPress_->get_last_event(longPress_->get_last_updated_sequence());
    openCellMenuAt(bx, by, trigger);
  });

  tableScroll_.set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_AUTOMATIC);
  tableScroll_.add(table_);
  tableArea_.add(tableScroll_);
  empty_.set_halign(Gtk::ALIGN_CENTER);
  empty_.set_valign(Gtk::ALIGN_CENTER);
  empty_.set_line_wrap(true);
  empty_.set_justify(Gtk::JUSTIFY_CENTER);
  empty_.get_style_context()->add_class("muted");
  empty_.get_style_context()->add_class("conn-empty");
  empty_.set_no_show_all(true);
  tableArea_.add_overlay(empty_);
  tableArea_.set_overlay_pass_through(empty_, true);
  tableArea_.get_style_context()->add_class("conn-table");
  pack_start(tableArea_, Gtk::PACK_EXPAND_WIDGET);
}

Gtk::TreeViewColumn* ConnectionsScreen::addColumn(LogColumn c) {
  auto* column = Gtk::make_managed<Gtk::TreeViewColumn>();
  auto* cell = Gtk::make_managed<Gtk::CellRendererText>();
  cell->property_ellipsize() = Pango::ELLIPSIZE_END;
  cell->property_ypad() = 4;
  column->pack_start(*cell, true);
  column->set_cell_data_func(*cell,
                             [this, c](Gtk::CellRenderer* r, const Gtk::TreeModel::iterator& it) {
                               renderCell(c, r, it);
                             });
  column->set_sizing(Gtk::TREE_VIEW_COLUMN_FIXED);
  column->set_fixed_width(kLogColumnWidths[static_cast<std::size_t>(c)]);
  column->set_min_width(kLogMinColumnWidth);
  column->set_max_width(kLogMaxColumnWidth);
  column->set_resizable(true);
  auto* header = Gtk::make_managed<Gtk::Label>();
  header->show();
  column->set_widget(*header);
  headers_.push_back(header);
  table_.append_column(*column);
  return column;
}

// --- Cells -----------------------------------------------------------------------------

void ConnectionsScreen::renderCell(LogColumn c, Gtk::CellRenderer* renderer,
                                   const Gtk::TreeModel::iterator& it) {
  auto* cell = static_cast<Gtk::CellRendererText*>(renderer);
  const unsigned index = (*it)[record_.index];
  if (index >= shown_.rows.size()) {
    cell->property_markup() = "";
    return;
  }
  const TrafficRow& row = shown_.rows[index];
  const FirewallLogModel& e = *row.entry;
  const Palette& p = AppColors::current();
  auto orDash = [](const std::string& value) { return value.empty() ? std::string("—") : value; };
  auto address = [&](const std::string& ip, std::int64_t port, const std::string& object) {
    // Always two lines, so that every row has the height of the first.
    return escaped(addressText(ip, port)) + "\n<small><span foreground=\"" + hex(p.textMuted) +
           "\">" + (object.empty() ? " " : escaped(object)) + "</span></small>";
  };
  std::string markup;
  switch (c) {
    case LogColumn::action: {
      const Color color = row.accepted() ? p.ok : p.danger;
      markup = "<span background=\"" + hex(color) + "\" bgalpha=\"22%\" foreground=\"" +
               hex(color) + "\" weight=\"bold\" size=\"small\"> " +
               (row.accepted() ? "ACCEPT" : "DENY") + " </span>";
      break;
    }
    case LogColumn::time:
      markup = escaped(e.timestamp.empty() ? "—" : formatServerTime(e.timestamp));
      break;
    case LogColumn::direction: {
      const bool in = row.direction == "IN";
      const bool out = row.direction == "OUT";
      const Color color = in ? p.warn : out ? p.accent : p.textMuted;
      const Icon icon = in ? Icon::arrowDownward : out ? Icon::arrowUpward : Icon::swapHoriz;
      const char* key = in    ? "conn.inkommande_kort"
                        : out ? "conn.utgaende_kort"
                              : "conn.internt_kort";
      markup = "<span foreground=\"" + hex(color) + "\"><span font_family=\"" + kIconFontFamily +
               "\">" + glyph(icon).raw() + "</span> " + escaped(text(key)) + "</span>";
      break;
    }
    case LogColumn::rule:
      markup = escaped(orDash(e.policyName));
      break;
    case LogColumn::protocol: {
      Glib::ustring upper = Glib::ustring(e.protocol).uppercase();
      markup = escaped(upper);
      break;
    }
    case LogColumn::source:
      markup = address(e.srcIp, e.srcPort, row.srcObject);
      break;
    case LogColumn::sourceMac:
      markup = escaped(orDash(e.srcMac));
      break;
    case LogColumn::destination:
      markup = address(e.dstIp, e.dstPort, row.dstObject);
      break;
    case LogColumn::destinationMac:
      markup = escaped(orDash(e.dstMac));
      break;
    case LogColumn::chain:
      markup = escaped(e.chain);
      break;
  }
  cell->property_markup() = markup;
}

// --- Polling ---------------------------------------------------------------------------

Task<void> ConnectionsScreen::tick() {
  if (paused_) co_return;
  Task<void> polling = poll();
  co_await polling;
}

Task<void> ConnectionsScreen::poll() {
  if (busy_) co_return;
  busy_ = true;
  loading_ = true;
  updateTitleButtons();
  const std::string window = settings_.window;
  Task<std::optional<FirewallLogResult>> request = source_(window);
  std::optional<FirewallLogResult> answer = co_await request;
  // Only reached while the view is open: closing it destroys this coroutine.
  busy_ = false;
  loading_ = false;
  loadFailed_ = !answer;
  truncated_ = answer && answer->truncated;
  entries_ = std::make_shared<const std::vector<FirewallLogModel>>(
      answer ? std::move(answer->entries) : std::vector<FirewallLogModel>{});
  refreshRows();
  updateTitleButtons();
  // The window changed while this answer was on its way: that window's log, now.
  if (settings_.window != window) scope_.spawn(poll());
}

void ConnectionsScreen::refreshNow() {
  scope_.spawn(poll());
}

void ConnectionsScreen::setPaused(bool paused) {
  paused_ = paused;
  updateTitleButtons();
}

void ConnectionsScreen::setHideDefaultDeny(bool hide) {
  settings_.hideDefaultDeny = hide;
  settingsChanged();
}

// --- Settings and rows -----------------------------------------------------------------

void ConnectionsScreen::showSettings() {
  showingSettings_ = true;
  expression_.set_text(settings_.expression);
  ip_.set_text(settings_.ip);
  mac_.set_text(settings_.mac);
  name_.set_text(settings_.name);
  fromTo_.set_active_id(settings_.directionField);
  direction_.set_active_id(settings_.trafficDirection);
  action_.set_active_id(settings_.action);
  window_.set_active_id(settings_.window);
  ipVersion_.set_active_id(settings_.ipVersion);
  showingSettings_ = false;
}

void ConnectionsScreen::clearFilter() {
  settings_ = clearedFilter(settings_);
  showSettings();
  settingsChanged();
}

void ConnectionsScreen::settingsChanged() {
  refreshRows();
  updateTitleButtons();
  settings_.save(provider_.preferences());
}

void ConnectionsScreen::rebuild() {
  const auto& document = provider_.workingConfig();
  const ImmutableList<ObjectModel> objects =
      document ? document->objects : ImmutableList<ObjectModel>{};
  if (!objects.sharesStorageWith(indexedObjects_) || indexedObjects_.empty()) {
    indexedObjects_ = objects;
    index_ = ObjectNameIndex::build(objects);
  }
  zones_ = zonesByDevice(document);
  // The texts (and the dropdowns' entries) only when the language changed: refilling a
  // dropdown would close it under the user's pointer.
  if (!textsLanguage_ || *textsLanguage_ != currentLanguage) {
    textsLanguage_ = currentLanguage;
    refreshTexts();
  }
  refreshRows();
  updateTitleButtons();
}

void ConnectionsScreen::refreshTexts() {
  title_.set_text(text("conn.anslutningar_loggning"));
  table_.get_accessible()->set_name(text("conn.anslutningar_loggning"));
  panelTitle_.set_text(text("conn.filter_rubrik"));
  expressionCaption_.set_text(text("conn.filter_uttryck"));
  expressionCaption_.set_mnemonic_widget(expression_);
  expression_.set_placeholder_text(text("conn.filter_hint"));
  expression_.get_accessible()->set_name(text("conn.filter_uttryck"));
  clearFilterText_.set_text(text("conn.rensa_filter"));
  clearFilter_.get_accessible()->set_name(text("conn.rensa_filter"));
  struct Field {
    Gtk::Entry* entry;
    const char* key;
  };
  for (const Field& f : {Field{&ip_, "conn.ip_adress"}, Field{&mac_, "conn.mac_adress"},
                         Field{&name_, "conn.namn_regel"}}) {
    f.entry->get_accessible()->set_name(text(f.key));
    auto* caption = dynamic_cast<Gtk::Label*>(
        static_cast<Gtk::Box*>(f.entry->get_parent())->get_children().front());
    if (caption) caption->set_text(text(f.key));
  }
  name_.set_tooltip_text(text("conn.namn_regel_tooltip"));

  // The dropdowns: each entry as the dropdown's label, ": " and the entry's label.
  struct Choice {
    const char* value;
    std::string label;
  };
  auto fill = [this](Gtk::ComboBoxText& combo, const char* labelKey,
                     const std::vector<Choice>& choices) {
    showingSettings_ = true;
    const Glib::ustring active = combo.get_active_id();
    combo.remove_all();
    const Glib::ustring label = text(labelKey);
    for (const Choice& c : choices)
      combo.append(c.value, label + ": " + c.label);
    combo.set_active_id(active);
    combo.get_accessible()->set_name(label);
    showingSettings_ = false;
  };
  fill(fromTo_, "conn.fran_till",
       {{"ANY", text("conn.fran_till")},
        {"FROM", text("conn.fran_kalla")},
        {"TO", text("conn.till_mal")}});
  fill(direction_, "conn.riktning",
       {{"ALL", text("conn.alla")},
        {"IN", text("conn.inkommande")},
        {"OUT", text("conn.utgaende")},
        {"INTERNAL", text("conn.internt_lokalt")}});
  fill(action_, "conn.col_atgard",
       {{"ALL", text("conn.alla")},
        {"ACCEPT", text("conn.endast_accept")},
        {"DENY", text("conn.endast_deny")}});
  std::vector<Choice> windows;
  for (const TimeWindowChoice& w : kTimeWindows)
    windows.push_back({w.value, w.label});
  fill(window_, "conn.tidsfonster", windows);
  fill(ipVersion_, "conn.ip_version",
       {{"ALL", text("conn.alla")},
        {"IPV4", text("conn.endast_ipv4")},
        {"IPV6", text("conn.endast_ipv6")}});
  if (fromTo_.get_active_id().empty()) showSettings();

  static constexpr const char* kHeaders[kLogColumnCount] = {
      "conn.col_atgard",     "conn.col_tid",        "conn.col_riktning",    "conn.col_regel",
      "conn.col_protokoll",  "conn.col_kalla",      "conn.col_kallans_mac", "conn.col_mal",
      "conn.col_malets_mac", "conn.col_state_kedja"};
  for (std::size_t i = 0; i < kLogColumnCount; ++i) {
    const Glib::ustring label = text(kHeaders[i]);
    headers_[i]->set_markup("<small><b>" + Glib::Markup::escape_text(label) + "</b></small>");
    headers_[i]->get_style_context()->add_class("muted");
    columns_[i]->set_title(label);
  }
  truncationText_.set_text(trp("conn.klippt", {{"max", "3000"}}));
}

void ConnectionsScreen::refreshRows() {
  shown_ = rowsShown(*entries_, settings_, zones_, index_);
  resizeStore(shown_.rows.size());
  const std::size_t n = shown_.rows.size();
  rowCount_.set_text(trp("conn.rader_count", {{"n", std::to_string(n)}}));
  empty_.set_text(emptyListText(loadFailed_ ? ListState::loadFailed : ListState::loaded,
                                "conn.ingen_trafik_matchar_filtret"));
  empty_.set_visible(n == 0);
  truncation_.set_visible(truncated_);

  const bool error = shown_.filterError.has_value();
  filterErrorText_.set_text(error ? *shown_.filterError : "");
  filterErrorText_.set_visible(error);
  setStateClass(expression_, "conn-error", "conn-ok", error);
  setStateClass(*expressionIcon_, "caution-text", "muted", error);
  clearExpression_->set_visible(!expression_.get_text().empty());
  updatePanel();
}

void ConnectionsScreen::resizeStore(std::size_t rows) {
  // Row i of the store stands for row i shown: only the count changes.
  std::size_t have = store_->children().size();
  if (rows < have) {
    Gtk::TreeModel::iterator it = store_->children()[rows];
    while (it)
      it = store_->erase(it);
  }
  for (; have < rows; ++have) {
    (*store_->append())[record_.index] = static_cast<unsigned>(have);
  }
  // The rows on screen show other entries now: tell the table (and screen readers).
  Gtk::TreeModel::Path start;
  Gtk::TreeModel::Path end;
  if (table_.get_visible_range(start, end)) {
    for (Gtk::TreeModel::Path path = start; path <= end; path.next()) {
      if (auto it = store_->get_iter(path)) store_->row_changed(path, it);
    }
  }
  table_.queue_draw();
}

void ConnectionsScreen::updateTitleButtons() {
  spinner_.set_visible(loading_ && !paused_);
  if (loading_ && !paused_) {
    spinner_.start();
  } else {
    spinner_.stop();
  }
  const bool hide = settings_.hideDefaultDeny;
  hideIcon_->set_text(glyph(hide ? Icon::visibilityOff : Icon::visibility));
  hideText_.set_text(text(hide ? "conn.defaultdeny_dold" : "conn.dolj_defaultdeny"));
  setStateClass(*hideIcon_, "caution-text", "muted", hide);
  setStateClass(hideText_, "caution-text", "muted", hide);
  hideDefaultDeny_.get_accessible()->set_name(hideText_.get_text());
  hideDefaultDeny_.set_tooltip_text(hideText_.get_text());
  pauseIcon_->set_text(glyph(paused_ ? Icon::playArrow : Icon::pause));
  pauseText_.set_text(text(paused_ ? "conn.pausad" : "conn.pausa"));
  setStateClass(*pauseIcon_, "ok-text", "warn-text", paused_);
  setStateClass(pauseText_, "ok-text", "warn-text", paused_);
  pause_.get_accessible()->set_name(pauseText_.get_text());
  pause_.set_tooltip_text(pauseText_.get_text());
}

void ConnectionsScreen::updatePanel() {
  // The header shows in a low window, and wherever the panel is folded away (so that it
  // can always be unfolded again).
  const bool expanded = compact_ ? panelExpanded_.value_or(false) : panelExpanded_.value_or(true);
  panelHeader_.set_visible(compact_ || !expanded);
  panelBody_.set_visible(expanded);
  panelArrow_->set_text(glyph(expanded ? Icon::expandLess : Icon::expandMore));
  const int count = activeFilterCount(settings_);
  panelBadge_.set_text(std::to_string(count));
  panelBadge_.set_visible(!expanded && count > 0);
  panelHeader_.get_accessible()->set_name(text("conn.filter_rubrik"));
}

void ConnectionsScreen::on_size_allocate(Gtk::Allocation& allocation) {
  Gtk::Box::on_size_allocate(allocation);
  Gtk::Window* window = windowOf(*this);
  const bool compact = window && window->get_height() < kCompactHeight;
  const bool narrow = allocation.get_width() < kNarrowWidth;
  if ((compact == compact_ && narrow == narrow_) || compactIdle_.connected()) return;
  // Not during the allocation: showing or hiding the panel's parts asks for a new one.
  compactIdle_ = Glib::signal_idle().connect([this] {
    Gtk::Window* window = windowOf(*this);
    compact_ = window && window->get_height() < kCompactHeight;
    narrow_ = get_allocated_width() < kNarrowWidth;
    // In a narrow view the title line's switches show their icons only (their names and
    // tooltips stay).
    hideText_.set_visible(!narrow_);
    pauseText_.set_visible(!narrow_);
    updatePanel();
    return false;
  });
}

Glib::ustring ConnectionsScreen::emptyText() const {
  return empty_.get_visible() ? empty_.get_text() : Glib::ustring();
}

void ConnectionsScreen::setColumnWidth(LogColumn c, int width) {
  column(c).set_fixed_width(draggedColumnWidth(width, 0));
}

void ConnectionsScreen::showFilterHelp() {
  helpDialog_ = filterHelpDialog(*this);
}

}  // namespace velmora
