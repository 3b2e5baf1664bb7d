#pragma once
// The static-route editor: lists the working document's routes and lets the administrator
// add, edit, switch on and off and delete them. Every change becomes a new candidate
// through ConfigProvider::updateCandidate(); the view itself keeps no copy of the
// document and rebuilds from the provider after each change notification.

#include <memory>
#include <optional>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/dialog.h>
#include <gtkmm/entrybuffer.h>
#include <gtkmm/label.h>
#include <gtkmm/listbox.h>

#include "app/core/base/async.h"
#include "app/core/models/config_model.h"
#include "app/core/views/static_routes/routes_rules.h"
#include "app/ui/widgets/dialog_helpers.h"
#include "app/ui/widgets/dialog_saving.h"
#include "app/ui/widgets/view_helpers.h"

namespace velmora {

class ConfigProvider;
class TimerSource;

// The route dialog: the draft's fields, the interface choice and the error of the last
// refused save. It does not store anything itself: a valid save hands the route to
// `onSave` and closes.
class RouteDialog : public Gtk::Dialog {
 public:
  RouteDialog(Gtk::Widget& owner, const StaticRouteModel* route,
              const std::vector<std::string>& devices,
              std::function<void(const RouteDraft&)> onSave);

  // The draft as the fields hold it now.
  RouteDraft draft() const;
  // Runs "Save": false (and the error shown beside its field) when the draft is refused,
  // or while a store is still running; else the draft goes to the view, which stores it
  // through saving() while the dialog stays open.
  bool save();
  // The error text shown (a field's or the agent's); empty when none.
  Glib::ustring errorText() const;
  DialogSaving& saving() { return *saving_; }

  Glib::RefPtr<Gtk::EntryBuffer> name = Gtk::EntryBuffer::create();
  Glib::RefPtr<Gtk::EntryBuffer> network = Gtk::EntryBuffer::create();
  Glib::RefPtr<Gtk::EntryBuffer> gateway = Gtk::EntryBuffer::create();
  Glib::RefPtr<Gtk::EntryBuffer> description = Gtk::EntryBuffer::create();
  Gtk::ComboBoxText interfaceChoice;
  Gtk::CheckButton enabled;

 private:
  std::function<void(const RouteDraft&)> onSave_;
  OutlinedField* networkField_ = nullptr;
  OutlinedField* gatewayField_ = nullptr;
  std::unique_ptr<DialogSaving> saving_;
};

class RoutesScreen : public Gtk::Box {
 public:
  RoutesScreen(ConfigProvider& provider, TimerSource& timers);
  ~RoutesScreen() override;

  // The operations of the view (public for the tests, which have no pointer device).
  // Opens the dialog for the route at `index`, or for a new route.
  void showEditRouteDialog(std::optional<std::size_t> index);
  // Asks whether to delete the route at `index`; yes removes it.
  void deleteRoute(std::size_t index);
  // Stores the list with the route at `index` switched on or off.
  void setRouteEnabled(std::size_t index, bool enabled);

  RouteDialog* routeDialog() { return routeDialog_.get(); }
  Gtk::Dialog* deleteDialog() { return deleteDialog_.get(); }
  Gtk::Button& newRouteButton() { return newRoute_; }
  Gtk::ListBox& routeList() { return list_; }
  Gtk::Label& emptyText() { return empty_; }

 private:
  void rebuild();
  Gtk::Widget* buildRouteRow(const StaticRouteModel& route, std::size_t index);
  void storeRoutes(ImmutableList<StaticRouteModel> routes);

  ConfigProvider& provider_;
  TimerSource& timers_;
  Gtk::Box header_;
  Gtk::Label title_;
  Gtk::Button newRoute_;
  Gtk::Label intro_;
  Gtk::ListBox list_;
  Gtk::Label empty_;
  std::unique_ptr<RouteDialog> routeDialog_;
  std::unique_ptr<Gtk::Dialog> deleteDialog_;
  ViewBinding binding_;
  Scope scope_;  // last: its coroutines die first
};

}  // namespace velmora
