#pragma once
// The interface editor: the working document's interfaces (cards and VLANs) as expandable
// cards, the network cards the appliance reports but the document does not hold, and the
// dialogs that create VLANs, edit an interface, its DHCP scope and the zones. Every change
// becomes a new candidate through ConfigProvider::updateCandidate(); the view keeps no
// copy of the document and rebuilds from the provider after each change notification
// (deferred to the main loop, so a switch never goes away inside its own signal).

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <nlohmann/json.hpp>

#include "app/core/base/async.h"
#include "app/core/i18n/localization.h"
#include "app/core/models/config_model.h"
#include "app/ui/views/interfaces/interfaces_dialogs.h"
#include "app/core/views/interfaces/interfaces_rules.h"
#include "app/ui/views/interfaces/interfaces_zones.h"
#include "app/ui/widgets/view_helpers.h"

namespace velmora {

class ConfigProvider;
class TimerSource;

// Where the appliance's card list comes from: an empty list on any failure (the agent
// client's discoverInterfaces()).
using DiscoverSource = std::function<Task<std::vector<nlohmann::json>>()>;

class InterfacesScreen : public Gtk::ScrolledWindow {
 public:
  static constexpr Millis kRenewNoticeDuration{2000};

  InterfacesScreen(ConfigProvider& provider, TimerSource& timers, DiscoverSource source = {});
  ~InterfacesScreen() override;

  // The operations of the view (public for the tests, which have no pointer device).
  void showEditInterfaceDialog(std::size_t index);
  void showAddVlanDialog();
  void showDhcpDialog(std::size_t index);
  void showManageZonesDialog();
  // Stores the interface at `index` switched on or off.
  void toggleInterface(std::size_t index, bool enabled);
  // Stores the interface's DHCP server switched on or off.
  void setDhcpEnabled(std::size_t index, bool enabled);
  // Asks whether to delete the interface at `index`; yes removes it.
  void deleteInterface(std::size_t index);
  // Asks the appliance to renew the interface's DHCP lease, then reloads the documents.
  void renewDhcp(std::size_t index);
  // Appends a reported card as a new, switched-off interface.
  void addDiscoveredCard(const DiscoveredCard& card);
  // Shows or hides the details of the interface with this id.
  void setExpanded(const std::string& id, bool expanded);

  InterfaceEditDialog* editDialog() { return editDialog_.get(); }
  VlanDialog* vlanDialog() { return vlanDialog_.get(); }
  DhcpScopeDialog* dhcpDialog() { return dhcpDialog_.get(); }
  ManageZonesDialog* zonesDialog() { return zonesDialog_.get(); }
  Gtk::Dialog* deleteDialog() { return deleteDialog_.get(); }
  Gtk::Button& manageZonesButton() { return manageZones_; }
  Gtk::Button& createVlanButton() { return createVlan_; }
  Gtk::Box& cardList() { return cards_; }
  Gtk::Label& stateText() { return state_; }
  Gtk::Box& discoveredSection() { return discovered_; }
  const std::vector<DiscoveredCard>& offered() const { return offered_; }
  // A rebuild is waiting for the main loop, or cards of a long list are still to come.
  bool rebuildPending() const { return rebuildIdle_.connected() || moreCards_.connected(); }
  // The card list is being fetched.
  bool discovering() const { return discoverScope_.active() > 0; }

 private:
  // What a shown card was built from: a rebuild keeps the card while these are the same.
  struct ShownCard {
    nlohmann::ordered_json source;
    bool admin = false;
    bool open = false;
    AppLanguage language = AppLanguage::sv;
    bool stale = false;  // its switch was flipped: rebuilt whatever the answer
    Gtk::Widget* widget = nullptr;
  };

  void scheduleRebuild();
  void rebuild();
  // Brings the card list in line with the document, building what differs: the first
  // cards at once, the rest a batch per turn of the main loop so a long list never
  // holds the window.
  void syncCards();
  void markStale(std::size_t index);
  Gtk::Widget* buildCard(const InterfaceModel& ifc, std::size_t index, bool admin);
  Gtk::Widget* buildDetails(const InterfaceModel& ifc, std::size_t index, bool admin);
  void buildDiscovered(const std::vector<nlohmann::json>& records);
  Task<void> fetchDiscovered();
  Task<void> runRenew(std::string id, std::string device);
  // The interface at `index` when it still has this id.
  const InterfaceModel* entryAt(std::size_t index, const std::string& id) const;
  void store(ConfigModel next);

  ConfigProvider& provider_;
  TimerSource& timers_;
  DiscoverSource source_;
  Gtk::Box content_;
  Gtk::Box header_;
  Gtk::Label title_;
  Gtk::Button manageZones_;
  Gtk::Button createVlan_;
  Gtk::Box cards_;
  Gtk::Label state_;
  Gtk::Box discovered_;
  std::vector<DiscoveredCard> offered_;
  std::set<std::string> expanded_;
  std::unique_ptr<InterfaceEditDialog> editDialog_;
  std::unique_ptr<VlanDialog> vlanDialog_;
  std::unique_ptr<DhcpScopeDialog> dhcpDialog_;
  std::unique_ptr<ManageZonesDialog> zonesDialog_;
  std::unique_ptr<Gtk::Dialog> deleteDialog_;
  std::vector<ShownCard> shown_;
  sigc::connection rebuildIdle_;
  sigc::connection moreCards_;
  ViewBinding binding_;
  Scope discoverScope_;  // the card list's fetch: cancelled by each rebuild
  Scope scope_;          // last: its coroutines die first
};

}  // namespace velmora
