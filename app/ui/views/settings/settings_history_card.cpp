#include "app/ui/views/settings/settings_history_card.h"

#include <nlohmann/json.hpp>

#include "app/core/i18n/localization.h"
#include "app/core/providers/config_provider.h"
#include "app/core/format/time_format.h"
#include "app/ui/widgets/notice.h"

namespace velmora {

namespace {

constexpr Millis kLoadedNoticeDuration{6000};

}  // namespace

ConfigHistoryCard::ConfigHistoryCard(ConfigProvider& provider)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 10),
      provider_(provider),
      refresh_(Icon::refresh, ""),
      rows_(Gtk::ORIENTATION_VERTICAL, 6),
      binding_(provider, [this] { refresh(); }) {
  installSettingsCardStyle();
  get_style_context()->add_class("card");
  Gtk::Box* header = settingsCardHeader(Icon::history, title_);
  running_.get_style_context()->add_class("settings-running");
  running_.set_no_show_all(true);
  refresh_.get_style_context()->add_class("flat");
  refresh_.set_valign(Gtk::ALIGN_CENTER);
  refresh_.signal_clicked().connect([this] { load(); });
  header->pack_end(refresh_, Gtk::PACK_SHRINK);
  header->pack_end(running_, Gtk::PACK_SHRINK);
  pack_start(*header, Gtk::PACK_SHRINK);
  styleCardText(body_, "settings-small", "muted");
  pack_start(body_, Gtk::PACK_SHRINK);
  pack_start(rows_, Gtk::PACK_SHRINK);
  show_all();
  refresh();
  rebuildRows();
}

void ConfigHistoryCard::refresh() {
  title_.set_text(text("settings.config_history.title"));
  body_.set_text(text("settings.config_history.body"));
  const bool known = history_ && history_->currentRevision;
  running_.set_visible(known);
  if (known) {
    running_.set_text(trp("settings.config_history.current_revision",
                          {{"revision", std::to_string(*history_->currentRevision)}}));
  }
  refresh_.setBusy(loading_);
  refresh_.set_sensitive(!loading_);
  refresh_.set_tooltip_text(text("settings.config_history.title"));
  refresh_.get_accessible()->set_name(text("settings.config_history.title"));
}

void ConfigHistoryCard::rebuildRows() {
  removeChildren(rows_);
  if (!history_ || history_->entries.empty()) {
    auto* none = Gtk::make_managed<Gtk::Label>(emptyListText(
        failed_ ? ListState::loadFailed : ListState::loaded, "settings.config_history.empty"));
    styleCardText(*none, "settings-small", "faint");
    rows_.pack_start(*none, Gtk::PACK_SHRINK);
    rows_.show_all();
    return;
  }
  for (const HistoryEntry& entry : history_->entries) {
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
    const std::string revision = historyRevisionText(entry);
    auto* name = Gtk::make_managed<Gtk::Label>(
        trp("settings.config_history.revision", {{"revision", revision}}));
    name->set_xalign(0);
    name->set_size_request(90, -1);
    name->get_style_context()->add_class("settings-row-name");
    row->pack_start(*name, Gtk::PACK_SHRINK);
    const std::string date =
        entry.archivedAt ? trp("settings.saved_at", {{"date", formatServerTime(*entry.archivedAt)}})
                         : std::string();
    auto* saved = Gtk::make_managed<Gtk::Label>(date);
    styleCardText(*saved, "settings-small", "muted");
    saved->set_line_wrap(false);
    saved->set_ellipsize(Pango::ELLIPSIZE_END);
    row->pack_start(*saved, Gtk::PACK_EXPAND_WIDGET);
    auto* button =
        Gtk::make_managed<ProgressButton>(Icon::restore, text("settings.config_history.load"));
    button->get_style_context()->add_class("settings-restore");
    button->set_name("load-" + entry.id.value_or(""));
    setAccessibleText(
        *button, itemActionName(text("settings.config_history.load"),
                                trp("settings.config_history.revision", {{"revision", revision}})));
    button->set_sensitive(!loadingEntry_);
    button->signal_clicked().connect([this, entry] { scope_.spawn(loadEntry(entry)); });
    row->pack_end(*button, Gtk::PACK_SHRINK);
    row->show_all();
    button->setBusy(loadingEntry_ && entry.id && *loadingEntry_ == *entry.id);
    rows_.pack_start(*row, Gtk::PACK_SHRINK);
  }
}

Gtk::Button* ConfigHistoryCard::loadButton(const std::string& id) {
  for (Gtk::Widget* row : rows_.get_children()) {
    auto* box = dynamic_cast<Gtk::Box*>(row);
    if (!box) continue;
    for (Gtk::Widget* child : box->get_children()) {
      if (child->get_name() == "load-" + id) return dynamic_cast<Gtk::Button*>(child);
    }
  }
  return nullptr;
}

void ConfigHistoryCard::load() {
  scope_.spawn(read());
}

Task<void> ConfigHistoryCard::read() {
  loading_ = true;
  refresh();
  Task<std::optional<nlohmann::json>> reading = provider_.api.listConfigHistory();
  std::optional<nlohmann::json> reply = co_await reading;
  loading_ = false;
  failed_ = !reply;
  if (reply) {
    history_ = readConfigHistory(*reply);
  } else {
    history_.reset();
  }
  refresh();
  rebuildRows();
}

Task<void> ConfigHistoryCard::loadEntry(HistoryEntry entry) {
  if (!entry.id || entry.id->empty()) co_return;
  const std::string revision = historyRevisionText(entry);
  Task<bool> asking = askSettingsQuestion(
      *this, question_,
      trp("settings.config_history.restore_confirm_title", {{"revision", revision}}),
      text("settings.config_history.restore_confirm_body"));
  const bool go = co_await asking;
  if (!go) co_return;
  loadingEntry_ = *entry.id;
  rebuildRows();
  Task<std::optional<std::string>> restoring = provider_.api.restoreConfigFromHistory(*entry.id);
  std::optional<std::string> failure = co_await restoring;
  loadingEntry_.reset();
  rebuildRows();
  if (failure) {
    showNotice(*this, *failure, NoticeColor::error);
    co_return;
  }
  Task<void> fetching = provider_.fetchAll();
  co_await fetching;
  showNotice(*this, trp("settings.config_history.restored", {{"revision", revision}}),
             NoticeColor::info, kLoadedNoticeDuration);
}

}  // namespace velmora
