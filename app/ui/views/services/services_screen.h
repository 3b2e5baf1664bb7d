#pragma once
// The appliance's system services with their state as the service manager reports it,
// read every 15 seconds; an administrator restarts a service after a question. The
// agent's own restart ends the session (its connection drops), so it is sent without
// waiting and the view logs out. Once another restart ends, the states and the system
// status are read again, so the banners of the main screen follow at once.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/dialog.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/spinner.h>

#include "app/core/base/async.h"
#include "app/core/models/monitoring_models.h"
#include "app/core/services/api_results.h"
#include "app/core/views/services/services_rules.h"
#include "app/ui/widgets/view_helpers.h"

namespace velmora {

class ConfigProvider;

// Where the states come from and where restarts go (the agent client's operations by
// default): the list or why it could not be read; none for a done restart, else its error
// text.
using ServicesSource = std::function<Task<Fetched<std::vector<ServiceStatusModel>>>()>;
using RestartSource = std::function<Task<std::optional<std::string>>(std::string id)>;

class ServicesScreen : public Gtk::ScrolledWindow {
 public:
  static constexpr Millis kPeriod{15000};
  // How long the agent's own restart request gets before the session is closed.
  static constexpr Millis kAgentRestartGrace{800};

  ServicesScreen(ConfigProvider& provider, TimerSource& timers, ServicesSource services = {},
                 RestartSource restart = {});
  ~ServicesScreen() override;

  // Polls now (the refresh button); nothing while a poll or a restart runs.
  void refresh();
  // Asks whether to restart the service with `id`; "Restart" restarts it.
  void askRestart(const std::string& id);

  bool loading() const { return loading_; }
  const std::vector<ServiceStatusModel>& services() const { return services_; }
  const std::optional<std::string>& restarting() const { return restarting_; }
  Gtk::Dialog* restartDialog() { return restartDialog_.get(); }
  Gtk::Button& refreshButton() { return refresh_; }
  // The restart button of the service with `id`; null when none is shown.
  Gtk::Button* restartButton(const std::string& id);
  // The badge text of the service with `id`.
  Glib::ustring badgeText(const std::string& id);
  Glib::ustring emptyText() const { return empty_.get_visible() ? empty_.get_text() : ""; }

 private:
  Task<void> poll();
  Task<void> restart(std::string id, std::string name);
  void rebuild();
  Gtk::Widget* serviceCard(const ServiceStatusModel& service);

  ConfigProvider& provider_;
  TimerSource& timers_;
  ServicesSource source_;
  RestartSource restartSource_;
  std::vector<ServiceStatusModel> services_;
  std::optional<ReadFailure> failure_;  // why the last read gave no states
  int answered_ = 0;                    // reads answered, well or not
  bool loading_ = false;
  std::optional<std::string> restarting_;

  Gtk::Box page_;
  Gtk::Box header_;
  Gtk::Label title_;
  Gtk::Button refresh_;
  Gtk::Label note_;
  Gtk::Spinner spinner_;
  Gtk::Label empty_;
  Gtk::Box list_;
  std::map<std::string, Gtk::Button*> restartButtons_;
  std::map<std::string, Gtk::Label*> badges_;
  std::unique_ptr<Gtk::Dialog> restartDialog_;
  ViewBinding binding_;
  Scope scope_;  // the polls and restarts run here; it must die before what they touch
  Poller poller_;
};

}  // namespace velmora
