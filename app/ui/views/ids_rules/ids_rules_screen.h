#pragma once
// The intrusion-detection engine's rule selection: its rule categories, each switched on
// or off as a whole, and the signatures silenced one by one, each re-enabled with a button.
// Changes go to the agent at once (not through the candidate document); the agent rewrites
// the rule selection and reloads the engine in the background, and the view reloads every
// 5 seconds while it reports that update as running.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include <string>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/spinner.h>
#include <gtkmm/switch.h>

#include "app/core/base/async.h"
#include "app/core/services/api_results.h"
#include "app/core/models/editor_models.h"
#include "app/ui/widgets/view_helpers.h"

namespace velmora {

class ConfigProvider;

class IdsRulesScreen : public Gtk::ScrolledWindow {
 public:
  static constexpr Millis kUpdatePoll{5000};

  IdsRulesScreen(ConfigProvider& provider, TimerSource& timers);
  ~IdsRulesScreen() override;

  // Loads the rules again (the refresh button).
  void reload();
  // Sends a change: a category on or off, or a silenced signature re-enabled.
  void setCategory(const std::string& name, bool on);
  void unsilence(std::int64_t sid);

  bool loading() const { return loading_; }
  bool busy() const { return pending_ > 0; }
  const std::optional<IdsRulesModel>& model() const { return model_; }
  // The texts each card shows in place of its rows ("" when it shows rows).
  std::vector<std::string> emptyTexts() const;
  Glib::ustring signaturesTitle() const { return signaturesTitle_.get_text(); }
  Glib::ustring categoriesTitle() const { return categoriesTitle_.get_text(); }
  bool updateShown() const { return updating_.get_visible(); }
  // The re-enable button of a silenced signature; null when none is shown.
  Gtk::Button* reenableButton(std::int64_t sid);
  // The switch of a category; null when none is shown.
  Gtk::Switch* categorySwitch(const std::string& name);

 private:
  Task<void> load();
  Task<void> send(nlohmann::ordered_json change);
  void rebuild();

  ConfigProvider& provider_;
  TimerSource& timers_;
  std::optional<IdsRulesModel> model_;
  std::optional<ReadFailure> failure_;  // why the last load gave no rules
  bool loading_ = true;
  int pending_ = 0;  // loads and changes on their way

  Gtk::Box page_;
  Gtk::Label title_;
  Gtk::Box updating_;
  Gtk::Spinner updatingSpinner_;
  Gtk::Label updatingText_;
  Gtk::Button refresh_;
  Gtk::Label description_;
  Gtk::Spinner firstLoad_;
  Gtk::Box signaturesCard_;
  Gtk::Label signaturesTitle_;
  Gtk::Box signatures_;
  Gtk::Box categoriesCard_;
  Gtk::Label categoriesTitle_;
  Gtk::Box categories_;
  std::map<std::int64_t, Gtk::Button*> reenable_;
  std::map<std::string, Gtk::Switch*> switches_;
  ViewBinding binding_;
  Scope scope_;  // loads and changes run here; it must die before what they touch
  Timer repoll_;
};

}  // namespace velmora
