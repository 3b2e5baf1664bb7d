#pragma once
// The settings page's NTP card: the appliance's time service for its internal networks,
// switched on and off in the candidate, with the networks that may ask it.

#include <gtkmm/box.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/flowbox.h>
#include <gtkmm/label.h>
#include <gtkmm/switch.h>

#include "app/core/base/async.h"
#include "app/ui/widgets/view_helpers.h"

namespace velmora {

class ConfigProvider;

class NtpCard : public Gtk::Box {
 public:
  explicit NtpCard(ConfigProvider& provider);

  // --- For tests ---------------------------------------------------------------------
  Gtk::Switch& enabledSwitch() { return switch_; }
  Gtk::CheckButton& unsyncedBox() { return unsynced_; }
  bool detailsShown() const { return details_.get_visible(); }
  std::vector<std::string> chipTexts();
  Glib::ustring stateText() const { return state_.get_text(); }

 private:
  void refresh();
  void store(bool enabled, bool serveWhenUnsynced);

  ConfigProvider& provider_;
  bool refreshing_ = false;
  Gtk::Label title_;
  Gtk::Switch switch_;
  Gtk::Label state_;
  Gtk::Label body_;
  Gtk::Box details_;
  Gtk::CheckButton unsynced_;
  Gtk::Label networksHeading_;
  Gtk::FlowBox chips_;
  Gtk::Label wanNotice_;
  ViewBinding binding_;
  Scope scope_;  // last: its coroutines die first
};

}  // namespace velmora
