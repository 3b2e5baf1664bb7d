#pragma once
// Network health: every 10 seconds one snapshot of the appliance's network counters
// (interfaces, TCP, kernel queues, connection tracking, the IDS engine's capture, an ARP
// watch for IP conflicts), shown as cards with totals since boot and the increase since
// the previous snapshot, under a summary that puts the increases into plain words.

#include <functional>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/spinner.h>

#include "app/core/base/async.h"
#include "app/core/views/network_health/network_health_rules.h"
#include "app/core/services/api_results.h"
#include "app/ui/widgets/icons.h"
#include "app/ui/widgets/view_helpers.h"

namespace velmora {

class ConfigProvider;

// Where the snapshots come from (the agent client's network-health operation).
using NetworkHealthSource = std::function<Task<NetworkHealthResult>()>;

class NetworkHealthScreen : public Gtk::ScrolledWindow {
 public:
  static constexpr Millis kPeriod{10000};

  NetworkHealthScreen(ConfigProvider& provider, TimerSource& timers,
                      NetworkHealthSource source = {});
  ~NetworkHealthScreen() override;

  // Polls now (the refresh button); nothing while a poll runs.
  void refresh();

  bool loading() const { return loading_; }
  bool unsupported() const { return unsupported_; }
  bool failed() const { return failed_; }
  const HealthSnapshots& snapshots() const { return snapshots_; }
  Gtk::Button& refreshButton() { return refresh_; }
  // What the view shows now: the one notice's text (unsupported, failed) or "".
  Glib::ustring noticeText() const;
  // The summary's lines (or its one "no problems" text).
  std::vector<std::string> summaryTexts() const { return summary_; }
  Glib::ustring sinceBootText() const { return sinceBoot_.get_text(); }
  // Every cell shown, as "label: value (sub)", card by card.
  std::vector<std::string> cellTexts() const { return cells_; }

 private:
  Task<void> poll();
  void rebuild();
  void buildSections(const Snapshot& current, const Snapshot* previous);
  Gtk::Widget* cellWidget(const HealthCell& cell);
  Gtk::Box* sideCard(Icon icon, const std::string& title, const std::vector<HealthCell>& cells,
                     const std::string& help);
  Gtk::Widget* interfaceCard(const nlohmann::json& iface, const Snapshot* previous,
                             std::optional<double> elapsed);
  Gtk::Widget* arpCard(const Snapshot& current);
  Gtk::Widget* notice(const std::string& text, const char* tone, Icon icon);

  ConfigProvider& provider_;
  NetworkHealthSource source_;
  HealthSnapshots snapshots_;
  bool loading_ = false;
  bool unsupported_ = false;
  bool failed_ = false;
  std::vector<std::string> summary_;
  std::vector<std::string> cells_;

  Gtk::Box page_;
  Gtk::Box header_;
  Gtk::Label title_;
  Gtk::Label sinceBoot_;
  Gtk::Button refresh_;
  Gtk::Spinner refreshSpinner_;
  Gtk::Box body_;
  ViewBinding binding_;
  Scope scope_;  // the polls run here; it must die before what they touch
  Poller poller_;
};

}  // namespace velmora
