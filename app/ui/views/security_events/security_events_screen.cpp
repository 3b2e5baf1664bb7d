#include "app/ui/views/security_events/security_events_screen.h"

#include <chrono>

#include <gtkmm/cellrenderertext.h>
#include <gtkmm/flowbox.h>
#include <gtkmm/tooltip.h>

#include "app/core/providers/config_provider.h"
#include "app/core/views/ids_rules/ids_rules_rules.h"
#include "app/ui/views/security_events/security_events_dialogs.h"
#include "app/ui/views/security_events/security_events_settings.h"
#include "app/ui/widgets/icons.h"
#include "app/ui/widgets/notice.h"
#include "app/ui/widgets/view_style.h"

namespace velmora {

namespace {

std::string glyph(Icon icon) {
  return Glib::ustring(1, static_cast<gunichar>(icon)).raw();
}

Color severityColor(std::int64_t severity, const Palette& p) {
  if (severity == 1) return p.danger;
  if (severity == 2) return p.caution;
  return p.warn;
}

std::string securityStyle(const Palette& p) {
  return ".sec-box { border: 1px solid " + p.border.css() +
         "; border-radius: 8px; padding: 12px; background-color: " + p.surface.css() +
         "; }\n"
         "button.sec-tab { border: 1px solid " +
         p.border.css() +
         "; border-radius: 8px; padding: 6px 12px; }\n"
         "button.sec-tab.selected { border: 2px solid " +
         p.accent.css() +
         "; font-weight: bold; }\n"
         ".sec-table { border: 1px solid " +
         p.border.css() +
         "; border-radius: 4px; }\n"
         "button.sec-chip { border: 1px solid " +
         p.border.css() +
         "; border-radius: 16px; padding: 2px 10px; }\n"
         "button.sec-chip:checked { border-color: " +
         p.caution.css() + "; background-color: " + p.caution.withAlpha(0.12).css() +
         "; background-image: none; }\n"
         "button.sec-chip:checked label { color: " +
         p.caution.css() +
         "; font-weight: bold; }\n"
         ".sec-filter entry { min-height: 30px; padding-top: 2px; padding-bottom: 2px; }\n"
         ".sec-filter combobox button { min-height: 30px; padding-top: 2px; padding-bottom: 2px; "
         "}\n"
         "switch.sec-autoblock.on:checked { background-color: " +
         p.caution.css() +
         "; }\n"
         ".sec-note { background-color: " +
         p.accent.withAlpha(0.10).css() +
         "; border-radius: 8px; padding: 10px; }\n"
         "button.sec-silence { color: " +
         p.danger.css() + "; }\n";
}

enum Column { cTime, cSeverity, cSignature, cCategory, cSource, cDestination, cProtocol };
constexpr int kColumnCount = 7;
constexpr const char* kHeaders[kColumnCount] = {"sec.tid",      "sec.allvarlighet", "sec.signatur",
                                                "sec.kategori", "sec.kalla",        "sec.mal",
                                                "sec.protokoll"};
constexpr int kWidths[kColumnCount] = {270, 90, 320, 220, 170, 170, 80};

}  // namespace

SecurityEventsScreen::SecurityEventsScreen(ConfigProvider& provider, TimerSource& timers,
                                           AlertSource source)
    : provider_(provider),
      alerts_(source ? std::move(source)
                     : AlertSource(
                           [&provider](std::int64_t limit, std::string severity, std::string from) {
                             return provider.api.fetchSecurityEvents(limit, std::move(severity),
                                                                     std::move(from));
                           })),
      page_(Gtk::ORIENTATION_VERTICAL, 12),
      cardSlot_(Gtk::ORIENTATION_VERTICAL),
      alertBox_(Gtk::ORIENTATION_VERTICAL, 10),
      binding_(provider, [this] { rebuild(); }),
      poller_(scope_, timers) {
  installViewStyle(securityStyle);
  set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  page_.property_margin() = 16;
  buildHeader();
  page_.pack_start(cardSlot_, Gtk::PACK_SHRINK);
  buildTabs();
  buildAlertBox();
  add(page_);
  show_all();
  rebuild();
  poller_.start(kPollPeriod, [this] { return tick(); });
}

SecurityEventsScreen::~SecurityEventsScreen() = default;

// --- Building --------------------------------------------------------------------------

void SecurityEventsScreen::buildHeader() {
  auto* line = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
  Gtk::Label* icon = iconLabel(Icon::gppMaybe, 26);
  icon->get_style_context()->add_class("danger-text");
  line->pack_start(*icon, Gtk::PACK_SHRINK);
  title_.set_xalign(0);
  title_.set_line_wrap(true);
  title_.get_style_context()->add_class("heading");
  line->pack_start(title_, Gtk::PACK_EXPAND_WIDGET);
  auto* inside = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL);
  refreshIcon_ = iconLabel(Icon::refresh, 20);
  inside->pack_start(*refreshIcon_, Gtk::PACK_SHRINK);
  inside->pack_start(refreshSpinner_, Gtk::PACK_SHRINK);
  refreshSpinner_.set_no_show_all(true);
  refresh_.add(*inside);
  refresh_.set_relief(Gtk::RELIEF_NONE);
  refresh_.get_style_context()->add_class("icon-button");
  refresh_.set_valign(Gtk::ALIGN_CENTER);
  refresh_.signal_clicked().connect([this] { refreshNow(); });
  line->pack_start(refresh_, Gtk::PACK_SHRINK);
  page_.pack_start(*line, Gtk::PACK_SHRINK);
  intro_.set_xalign(0);
  intro_.set_line_wrap(true);
  intro_.set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  intro_.get_style_context()->add_class("muted");
  page_.pack_start(intro_, Gtk::PACK_SHRINK);
}

void SecurityEventsScreen::buildTabs() {
  auto* tabs = Gtk::make_managed<Gtk::FlowBox>();
  setUpControlFlow(*tabs, 2, 8, 8);
  auto make = [&](Gtk::Button& tab, Gtk::Label& label, Icon icon, const char* iconClass,
                  const char* value) {
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
    Gtk::Label* mark = iconLabel(icon, 16);
    mark->get_style_context()->add_class(iconClass);
    row->pack_start(*mark, Gtk::PACK_SHRINK);
    label.set_ellipsize(Pango::ELLIPSIZE_END);
    row->pack_start(label, Gtk::PACK_SHRINK);
    tab.add(*row);
    tab.set_relief(Gtk::RELIEF_NONE);
    tab.get_style_context()->add_class("sec-tab");
    tab.signal_clicked().connect([this, value] { setSource(value); });
    tabs->add(tab);
  };
  make(liveTab_, liveTabText_, Icon::circle, "danger-text", kLiveSource);
  make(historyTab_, historyTabText_, Icon::history, "accent-text", kHistorySource);
  for (Gtk::Widget* child : tabs->get_children())
    child->set_can_focus(false);
  page_.pack_start(*tabs, Gtk::PACK_SHRINK);
}

void SecurityEventsScreen::buildAlertBox() {
  alertBox_.get_style_context()->add_class("sec-box");
  alertBox_.get_style_context()->add_class("sec-filter");

  auto* head = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  badgeIcon_ = iconLabel(Icon::circle, 14);
  head->pack_start(*badgeIcon_, Gtk::PACK_SHRINK);
  badgeText_.set_ellipsize(Pango::ELLIPSIZE_END);
  head->pack_start(badgeText_, Gtk::PACK_SHRINK);
  count_.set_xalign(0);
  count_.set_ellipsize(Pango::ELLIPSIZE_END);
  count_.get_style_context()->add_class("muted");
  head->pack_start(count_, Gtk::PACK_EXPAND_WIDGET);
  help_ = iconButton(Icon::helpOutline, text("sec.vad_ar_ids_och_vad_betyder"));
  help_->signal_clicked().connect([this] { showInfo(); });
  head->pack_start(*help_, Gtk::PACK_SHRINK);
  alertBox_.pack_start(*head, Gtk::PACK_SHRINK);

  // First filter line: the window and the blocking chip.
  auto* first = Gtk::make_managed<Gtk::FlowBox>();
  setUpControlFlow(*first, 2, 12, 6);
  auto* windowRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
  windowCaption_.get_style_context()->add_class("muted");
  windowRow->pack_start(windowCaption_, Gtk::PACK_SHRINK);
  windowRow->pack_start(window_, Gtk::PACK_SHRINK);
  first->add(*windowRow);
  auto* chip = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
  chip->pack_start(*iconLabel(Icon::shield, 16), Gtk::PACK_SHRINK);
  blockingText_.set_ellipsize(Pango::ELLIPSIZE_END);
  chip->pack_start(blockingText_, Gtk::PACK_SHRINK);
  blocking_.add(*chip);
  blocking_.get_style_context()->add_class("sec-chip");
  blocking_.signal_toggled().connect([this] {
    if (!showingFilter_) setBlockingOnly(blocking_.get_active());
  });
  first->add(blocking_);
  for (Gtk::Widget* child : first->get_children()) {
    child->set_can_focus(false);
    child->set_halign(Gtk::ALIGN_START);  // a wider slot leaves its control as it is
  }
  alertBox_.pack_start(*first, Gtk::PACK_SHRINK);

  // Second line: the texts and the severity.
  auto* second = Gtk::make_managed<Gtk::FlowBox>();
  setUpControlFlow(*second, 8, 8, 6);
  auto addEntry = [&](Gtk::Entry& entry, int width, std::string AlertFilter::*field) {
    entry.set_size_request(width, -1);
    second->add(entry);
    entry.signal_changed().connect([this, &entry, field] {
      if (showingFilter_) return;
      filter_.*field = entry.get_text();
      refreshRows();
    });
  };
  addEntry(time_, 150, &AlertFilter::time);
  second->add(severity_);
  addEntry(signature_, 220, &AlertFilter::signature);
  addEntry(category_, 180, &AlertFilter::category);
  addEntry(sourceText_, 150, &AlertFilter::source);
  addEntry(destination_, 150, &AlertFilter::destination);
  addEntry(protocol_, 100, &AlertFilter::protocol);
  clear_.set_relief(Gtk::RELIEF_NONE);
  clear_.signal_clicked().connect([this] { clearFilter(); });
  second->add(clear_);
  for (Gtk::Widget* child : second->get_children()) {
    child->set_can_focus(false);
    child->set_halign(Gtk::ALIGN_START);
  }
  alertBox_.pack_start(*second, Gtk::PACK_SHRINK);

  window_.signal_changed().connect([this] {
    if (!showingFilter_ && !window_.get_active_id().empty()) setWindow(window_.get_active_id());
  });
  severity_.signal_changed().connect([this] {
    if (!showingFilter_ && !severity_.get_active_id().empty())
      setSeverity(severity_.get_active_id());
  });

  empty_.set_xalign(0.5);
  empty_.set_margin_top(24);
  empty_.set_margin_bottom(24);
  empty_.get_style_context()->add_class("muted");
  empty_.set_no_show_all(true);
  alertBox_.pack_start(empty_, Gtk::PACK_SHRINK);
  buildTable();
  page_.pack_start(alertBox_, Gtk::PACK_SHRINK);
}

void SecurityEventsScreen::buildTable() {
  store_ = Gtk::ListStore::create(record_);
  table_.set_model(store_);
  table_.set_fixed_height_mode(true);
  table_.set_grid_lines(Gtk::TREE_VIEW_GRID_LINES_HORIZONTAL);
  table_.set_enable_search(false);
  table_.set_activate_on_single_click(true);
  for (int c = 0; c < kColumnCount; ++c) {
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
    column->set_fixed_width(kWidths[c]);
    column->set_resizable(true);
    table_.append_column(*column);
    columns_.push_back(column);
  }
  columns_.back()->set_expand(true);
  table_.signal_row_activated().connect(
      [this](const Gtk::TreeModel::Path& path, Gtk::TreeViewColumn*) {
        if (!path.empty()) openDetails(static_cast<std::size_t>(path[0]));
      });
  table_.set_has_tooltip(true);
  table_.signal_query_tooltip().connect(
      [this](int x, int y, bool keyboard, const Glib::RefPtr<Gtk::Tooltip>& tooltip) {
        Gtk::TreeModel::Path path;
        Gtk::TreeModel::iterator iter;
        if (!table_.get_tooltip_context_iter(x, y, keyboard, iter) || !iter) return false;
        const unsigned index = (*iter)[record_.index];
        if (index >= shown_.size() || !blockingSeverity(events_[shown_[index]].severity)) {
          return false;
        }
        tooltip->set_text(text("sec.autoblock_candidate"));
        return true;
      });
  tableScroll_.set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_AUTOMATIC);
  tableScroll_.set_size_request(-1, 440);
  tableScroll_.add(table_);
  tableScroll_.get_style_context()->add_class("sec-table");
  alertBox_.pack_start(tableScroll_, Gtk::PACK_SHRINK);
}

void SecurityEventsScreen::renderCell(int c, Gtk::CellRenderer* renderer,
                                      const Gtk::TreeModel::iterator& it) {
  auto* cell = static_cast<Gtk::CellRendererText*>(renderer);
  const unsigned index = (*it)[record_.index];
  if (index >= shown_.size()) {
    cell->property_markup() = "";
    return;
  }
  const SecurityEventModel& a = events_[shown_[index]];
  const Palette& p = AppColors::current();
  std::string markup;
  switch (c) {
    case cTime:
      markup = escaped(a.timestamp);
      break;
    case cSeverity: {
      const Color color = severityColor(a.severity, p);
      markup = "<span background=\"" + hex(color) + "\" bgalpha=\"22%\" foreground=\"" +
               hex(color) + "\" weight=\"bold\"> " + std::to_string(a.severity) + " </span>";
      if (blockingSeverity(a.severity)) {
        markup += " <span font_family=\"" + std::string(kIconFontFamily) + "\" foreground=\"" +
                  hex(a.severity == 1 ? p.danger : p.caution) + "\">" + glyph(Icon::shield) +
                  "</span>";
      }
      break;
    }
    case cSignature:
      markup = escaped(a.signature);
      break;
    case cCategory:
      markup = escaped(a.category);
      break;
    case cSource:
      markup = escaped(endpointText(a.srcIp, a.srcPort));
      break;
    case cDestination:
      markup = escaped(endpointText(a.dstIp, a.dstPort));
      break;
    case cProtocol:
      markup = escaped(a.protocol);
      break;
  }
  cell->property_markup() = markup;
}

// --- Polling ---------------------------------------------------------------------------

Task<void> SecurityEventsScreen::tick() {
  if (source_ != kLiveSource) co_return;
  Task<void> polling = poll();
  co_await polling;
}

Task<void> SecurityEventsScreen::poll() {
  if (!provider_.isLoggedIn()) co_return;
  const std::string from = source_;
  ++loading_;
  refreshRows();
  Task<Fetched<std::vector<SecurityEventModel>>> request =
      alerts_(alertLimit(from), requestedSeverity(filter_), from);
  Fetched<std::vector<SecurityEventModel>> answer = co_await request;
  // Only reached while the view is open. An answer for the other source (the tab changed
  // while it was on its way) is not shown under this one.
  --loading_;
  // The selected alert, found while the rows still stand for the alerts shown so far.
  const std::optional<SecurityEventModel> selected = selectedAlert();
  if (from == source_) {
    answered_ = true;
    // A failed poll shows as such, never as "no alerts".
    if (answer.ok()) {
      events_ = displayOrder(std::move(*answer.value), from);
      failure_.reset();
    } else {
      events_.clear();
      failure_ = std::move(answer.failure);
    }
  }
  refreshRows(selected);
}

void SecurityEventsScreen::refreshNow() {
  scope_.spawn(poll());
}

void SecurityEventsScreen::setSource(const std::string& source) {
  if (source == source_) return;
  source_ = source;
  events_.clear();
  failure_.reset();
  answered_ = false;
  refreshRows();
  scope_.spawn(poll());
}

void SecurityEventsScreen::setWindow(const std::string& window) {
  filter_.window = window;
  showFilter();
  refreshRows();
}

void SecurityEventsScreen::setSeverity(const std::string& severity) {
  filter_.severity = severity;
  showFilter();
  refreshRows();
  scope_.spawn(poll());
}

void SecurityEventsScreen::setBlockingOnly(bool on) {
  filter_.blockingOnly = on;
  showFilter();
  refreshRows();
  scope_.spawn(poll());
}

void SecurityEventsScreen::clearFilter() {
  filter_ = AlertFilter{};
  showFilter();
  refreshRows();
  scope_.spawn(poll());
}

std::optional<SecurityEventModel> SecurityEventsScreen::selectedAlert() const {
  auto selection = const_cast<Gtk::TreeView&>(table_).get_selection();
  Gtk::TreeModel::iterator it = selection->get_selected();
  if (!it) return std::nullopt;
  const unsigned index = (*it)[record_.index];
  if (index >= shown_.size() || shown_[index] >= events_.size()) return std::nullopt;
  return events_[shown_[index]];
}

std::vector<SecurityEventModel> SecurityEventsScreen::shown() const {
  std::vector<SecurityEventModel> out;
  for (std::size_t i : shown_)
    out.push_back(events_[i]);
  return out;
}

// --- Details and silencing -------------------------------------------------------------

void SecurityEventsScreen::openDetails(std::size_t shownRow) {
  if (shownRow >= shown_.size()) return;
  const SecurityEventModel alert = events_[shown_[shownRow]];
  std::function<void()> onSilence;
  if (alert.sid > 0 && provider_.isAdmin()) {
    onSilence = [this, alert] { askSilence(alert); };
  }
  detailsDialog_ = alertDetailsDialog(*this, alert, std::move(onSilence));
}

void SecurityEventsScreen::askSilence(const SecurityEventModel& alert) {
  if (alert.sid <= 0 || !provider_.isAdmin()) return;
  if (detailsDialog_) detailsDialog_->hide();
  const std::int64_t sid = alert.sid;
  silenceDialog_ = confirmationDialog(*this, text("sec.tysta_signaturen"),
                                      alert.signature + "\nSID " + std::to_string(sid) + "\n\n" +
                                          text("sec.tysta_signaturen_forklaring").raw(),
                                      text("main.cancel"), text("sec.tysta"), true);
  silenceDialog_->signal_response().connect([this, sid](int response) {
    silenceDialog_->hide();
    if (response == Gtk::RESPONSE_OK) scope_.spawn(silence(sid));
  });
}

Task<void> SecurityEventsScreen::silence(std::int64_t sid) {
  Task<std::optional<std::string>> request = provider_.api.postIdsRuleChange(silenceChange(sid));
  std::optional<std::string> error = co_await request;
  if (!error) {
    showNotice(*this, text("sec.signaturen_tystas_regeluppdatering_pagar"), NoticeColor::success);
  } else {
    showNotice(*this, text("sec.kunde_inte_tysta") + ": " + *error, NoticeColor::error);
  }
}

void SecurityEventsScreen::showInfo() {
  infoDialog_ = idsInfoDialog(*this);
}

// --- Rebuilding ------------------------------------------------------------------------

void SecurityEventsScreen::rebuild() {
  if (!textsLanguage_ || *textsLanguage_ != currentLanguage) {
    textsLanguage_ = currentLanguage;
    refreshTexts();
  }
  // The settings card, for administrators only.
  const bool admin = provider_.isAdmin();
  if (admin && !card_) {
    card_ = Gtk::make_managed<IdsSettingsCard>(provider_);
    cardSlot_.pack_start(*card_, Gtk::PACK_SHRINK);
    card_->show();
  } else if (!admin && card_) {
    removeChildren(cardSlot_);
    card_ = nullptr;
  }
  if (card_) card_->rebuild();
  cardSlot_.set_visible(card_ != nullptr);
  refreshRows();
}

void SecurityEventsScreen::refreshTexts() {
  title_.set_text(text("sec.sakerhetshandelser_ids"));
  intro_.set_text(text("sec.passiv_overvakning_suricata_af_packet_lage"));
  refresh_.set_tooltip_text(text("conn.uppdatera_nu"));
  refresh_.get_accessible()->set_name(text("conn.uppdatera_nu"));
  help_->set_tooltip_text(text("sec.vad_ar_ids_och_vad_betyder"));
  help_->get_accessible()->set_name(text("sec.vad_ar_ids_och_vad_betyder"));
  liveTabText_.set_text(text("sec.mode_live"));
  historyTabText_.set_text(text("sec.mode_history"));
  liveTab_.get_accessible()->set_name(text("sec.mode_live"));
  historyTab_.get_accessible()->set_name(text("sec.mode_history"));
  windowCaption_.set_text(text("sec.time_window") + ":");
  blockingText_.set_text(text("sec.filter_autoblock_only"));
  blocking_.get_accessible()->set_name(text("sec.filter_autoblock_only"));
  clear_.set_label(text("sec.rensa_filter"));
  struct Field {
    Gtk::Entry* entry;
    const char* key;
  };
  for (const Field& f :
       {Field{&time_, "sec.tid"}, Field{&signature_, "sec.signatur"},
        Field{&category_, "sec.kategori"}, Field{&sourceText_, "sec.kalla_ip_port"},
        Field{&destination_, "sec.mal_ip_port"}, Field{&protocol_, "sec.protokoll"}}) {
    f.entry->set_placeholder_text(text(f.key));
    // Wide enough for its placeholder where the line has room.
    f.entry->set_width_chars(static_cast<int>(text(f.key).size()) + 2);
    f.entry->get_accessible()->set_name(text(f.key));
  }
  showingFilter_ = true;
  window_.remove_all();
  for (const auto& [value, key] :
       std::vector<std::pair<const char*, const char*>>{{"ALL", "sec.time_all"},
                                                        {"15m", "sec.time_15m"},
                                                        {"1h", "sec.time_1h"},
                                                        {"6h", "sec.time_6h"},
                                                        {"24h", "sec.time_24h"},
                                                        {"7d", "sec.time_7d"}}) {
    window_.append(value, text(key));
  }
  window_.get_accessible()->set_name(text("sec.time_window"));
  severity_.remove_all();
  for (const auto& [value, key] :
       std::vector<std::pair<const char*, const char*>>{{"ALL", "sec.allvarlighet_alla"},
                                                        {"1", "sec.allvarlighet_1_hog"},
                                                        {"2", "sec.allvarlighet_2_medel"},
                                                        {"3", "sec.allvarlighet_3_lag"}}) {
    severity_.append(value, text(key));
  }
  severity_.get_accessible()->set_name(text("sec.allvarlighet"));
  showingFilter_ = false;
  for (int c = 0; c < kColumnCount; ++c) {
    auto* header = Gtk::make_managed<Gtk::Label>();
    header->set_markup("<small><b>" + escaped(text(kHeaders[c])) + "</b></small>");
    header->get_style_context()->add_class("muted");
    header->show();
    columns_[c]->set_widget(*header);
    columns_[c]->set_title(text(kHeaders[c]));
  }
  table_.get_accessible()->set_name(text("sec.sakerhetshandelser_ids"));
  showFilter();
}

void SecurityEventsScreen::showFilter() {
  showingFilter_ = true;
  time_.set_text(filter_.time);
  signature_.set_text(filter_.signature);
  category_.set_text(filter_.category);
  sourceText_.set_text(filter_.source);
  destination_.set_text(filter_.destination);
  protocol_.set_text(filter_.protocol);
  window_.set_active_id(filter_.window);
  severity_.set_active_id(filter_.severity);
  blocking_.set_active(filter_.blockingOnly);
  showingFilter_ = false;
}

void SecurityEventsScreen::refreshRows() {
  refreshRows(selectedAlert());
}

void SecurityEventsScreen::refreshRows(const std::optional<SecurityEventModel>& selected) {
  const auto now =
      std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
  static const TimeZone zone = TimeZone::local();
  // Row i stands for the i-th alert shown: the selection is on the alert, not the row.
  shown_ = shownAlerts(events_, filter_, now, zone);

  const bool live = source_ == kLiveSource;
  for (auto [tab, current] : {std::pair{&liveTab_, live}, std::pair{&historyTab_, !live}}) {
    auto style = tab->get_style_context();
    if (current) {
      style->add_class("selected");
    } else {
      style->remove_class("selected");
    }
  }
  badgeIcon_->set_text(glyph(live ? Icon::circle : Icon::history));
  for (Gtk::Widget* w : std::vector<Gtk::Widget*>{badgeIcon_, &badgeText_}) {
    auto style = w->get_style_context();
    style->remove_class(live ? "accent-text" : "danger-text");
    style->add_class(live ? "danger-text" : "accent-text");
  }
  badgeText_.set_text(text(live ? "sec.mode_live" : "sec.mode_history"));
  const bool active = filterActive(filter_);
  // No count without an answer: "0 larm" would be a claim.
  count_.set_text(answered_ && !failure_
                      ? alertCountText(shown_.size(), events_.size(), active, source_)
                      : std::string());
  clear_.set_sensitive(active);

  refreshIcon_->set_visible(!loading());
  refreshSpinner_.set_visible(loading());
  if (loading()) {
    refreshSpinner_.start();
  } else {
    refreshSpinner_.stop();
  }
  refresh_.set_sensitive(!loading());

  const bool none = events_.empty();
  const bool hideTable = !loading() && (none || shown_.empty());
  if (failure_) {
    empty_.set_text(emptyListText(ListState::loadFailed, "", &*failure_));
  } else {
    empty_.set_text(text(none ? "sec.inga_larm_annu" : "sec.inga_larm_matchar_filtret"));
  }
  empty_.set_visible(hideTable);
  tableScroll_.set_visible(!hideTable);

  // Row i of the store stands for the i-th alert shown: only the count changes.
  const std::size_t rows = shown_.size();
  std::size_t have = store_->children().size();
  if (rows < have) {
    Gtk::TreeModel::iterator it = store_->children()[rows];
    while (it)
      it = store_->erase(it);
  }
  for (; have < rows; ++have)
    (*store_->append())[record_.index] = static_cast<unsigned>(have);
  Gtk::TreeModel::Path start;
  Gtk::TreeModel::Path end;
  if (table_.get_visible_range(start, end)) {
    for (Gtk::TreeModel::Path path = start; path <= end; path.next()) {
      if (auto it = store_->get_iter(path)) store_->row_changed(path, it);
    }
  }
  auto selection = table_.get_selection();
  const std::optional<std::size_t> row =
      selected ? shownRowOf(*selected, events_, shown_) : std::nullopt;
  if (row) {
    Gtk::TreeModel::Path path;
    path.push_back(static_cast<int>(*row));
    selection->select(path);
  } else if (selected) {
    selection->unselect_all();
  }
  table_.queue_draw();
}

}  // namespace velmora
