#pragma once
// Name-based TLS forwarding (SNI routes): the appliance accepts TLS on a port and, without
// terminating it, forwards each connection to the internal server named in the client's
// handshake, or to a fallback target. The view lists the working document's rules as
// cards and adds, edits, switches and deletes them; every change becomes a new candidate
// through ConfigProvider::updateCandidate().

#include <memory>
#include <optional>
#include <set>
#include <string>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include "app/core/base/async.h"
#include "app/core/models/config_model.h"
#include "app/ui/views/sni_routes/sni_routes_dialog.h"
#include "app/ui/widgets/view_helpers.h"

namespace velmora {

class ConfigProvider;
class TimerSource;

class SniRoutesScreen : public Gtk::Box {
 public:
  SniRoutesScreen(ConfigProvider& provider, TimerSource& timers);
  ~SniRoutesScreen() override;

  // The operations of the view (public for the tests, which have no pointer device).
  // Opens the rule dialog for the rule at `index`, or for a new rule.
  void showEditDialog(std::optional<std::size_t> index);
  // Stores the list with the rule at `index` switched on or off.
  void setRouteEnabled(std::size_t index, bool enabled);
  // Removes the rule at `index` at once (the candidate can still be discarded).
  void deleteRoute(std::size_t index);
  // Shows or hides the targets of the rule at `index`.
  void setExpanded(std::size_t index, bool expanded);

  SniRouteDialog* routeDialog() { return dialog_.get(); }
  Gtk::Button& newRuleButton() { return newRule_; }
  Gtk::Box& cards() { return cards_; }
  Gtk::Label& stateText() { return state_; }

 private:
  void rebuild();
  Gtk::Widget* buildRouteCard(std::size_t index, const SNIRouteModel& route);
  void storeRoutes(ImmutableList<SNIRouteModel> routes);

  ConfigProvider& provider_;
  TimerSource& timers_;
  Gtk::Label title_;
  Gtk::Button newRule_;
  Gtk::Label intro_;
  Gtk::Label state_;  // loading, or no rules yet
  Gtk::Box cards_;
  std::set<std::string> expanded_;  // the rules whose targets are shown, by id
  std::unique_ptr<SniRouteDialog> dialog_;
  ViewBinding binding_;
  Scope scope_;  // last: its coroutines die first
};

}  // namespace velmora
