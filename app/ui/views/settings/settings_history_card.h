#pragma once
// The settings page's configuration history: the agent keeps the most recently confirmed
// configurations; one of them is loaded back as the candidate and then goes through the
// ordinary apply with its confirmation.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/dialog.h>
#include <gtkmm/label.h>

#include "app/core/base/async.h"
#include "app/ui/views/settings/settings_card_parts.h"
#include "app/core/views/settings/settings_cards_rules.h"
#include "app/ui/widgets/view_helpers.h"

namespace velmora {

class ConfigProvider;

class ConfigHistoryCard : public Gtk::Box {
 public:
  explicit ConfigHistoryCard(ConfigProvider& provider);

  // Reads the history (the page does this when it opens, the refresh button again).
  void load();

  // --- For tests ---------------------------------------------------------------------
  const std::optional<ConfigHistory>& history() const { return history_; }
  bool loading() const { return loading_; }
  bool loadingEntry() const { return loadingEntry_.has_value(); }
  Gtk::Button& refreshButton() { return refresh_; }
  // The "Load" button of the entry with this id; null when there is none.
  Gtk::Button* loadButton(const std::string& id);
  Glib::ustring runningText() const { return running_.get_visible() ? running_.get_text() : ""; }
  Gtk::Dialog* openQuestion() { return question_.get(); }

 private:
  Task<void> read();
  Task<void> loadEntry(HistoryEntry entry);
  void refresh();
  void rebuildRows();

  ConfigProvider& provider_;
  std::optional<ConfigHistory> history_;
  bool loading_ = false;
  bool failed_ = false;
  std::optional<std::string> loadingEntry_;

  Gtk::Label title_;
  Gtk::Label running_;
  ProgressButton refresh_;
  Gtk::Label body_;
  Gtk::Box rows_;
  std::unique_ptr<Gtk::Dialog> question_;
  ViewBinding binding_;
  Scope scope_;  // last: its coroutines die first
};

}  // namespace velmora
